#!/usr/bin/env bash
# with-display.sh tray|wm PROGRAM [ARGS...]
# Runs a test program on an X display of its own (Xvfb) with one desktop
# helper, both started here and stopped when the program ends:
#   tray  a system tray (trayer), for the tray icon and its menu;
#   wm    a window manager that frames windows (openbox): where a window's
#         frame goes depends on it.
# Listing the tests needs neither. Without Xvfb or the helper the program
# runs as it is and its tests skip, saying why.
set -u

kind="$1"
shift
case "$kind" in
  tray) helper=trayer ;;
  wm) helper=openbox ;;
  *) echo "with-display: unknown helper '$kind'" >&2; exit 2 ;;
esac

for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
if ! command -v Xvfb >/dev/null || ! command -v "$helper" >/dev/null; then
  echo "with-display: Xvfb or $helper is not installed" >&2
  exec "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
helper_pid=""
cleanup() {
  [ -n "$helper_pid" ] && kill "$helper_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "with-display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  cleanup
  trap - EXIT
  exec "$@"
fi
export DISPLAY=":$(head -n1 "$work/display")"

if [ "$kind" = tray ]; then
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true >"$work/trayer.log" 2>&1 &
  helper_pid=$!
else
  openbox >"$work/openbox.log" 2>&1 &
  helper_pid=$!
  # Windows shown before the window manager runs would be framed late, or
  # not; a machine busy starting a test run can keep it from running for long.
  wm_up=""
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && wm_up=1 && break
    sleep 0.1
  done
  [ -n "$wm_up" ] || echo "with-display: openbox did not take the display within a minute" >&2
fi

QT_QPA_PLATFORM=xcb "$@"
status=$?
# A failed test says what its helper said.
if [ "$status" -ne 0 ] && [ -s "$work/$helper.log" ]; then
  echo "with-display: $helper said:" >&2
  cat "$work/$helper.log" >&2
fi
exit "$status"

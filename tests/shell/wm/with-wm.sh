#!/usr/bin/env bash
# Runs a test program on an X display of its own with a window manager that
# frames windows (Xvfb and openbox, started here and stopped when the
# program ends): where a window's frame goes depends on it. Listing the tests
# needs neither. Without Xvfb or openbox the program runs as it is and its
# tests skip, saying why.
set -u

for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "with-wm: Xvfb or openbox is not installed" >&2
  exec "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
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
  echo "with-wm: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  cleanup
  trap - EXIT
  exec "$@"
fi
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# Windows shown before the window manager runs would be framed late, or not.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

QT_QPA_PLATFORM=xcb "$@"

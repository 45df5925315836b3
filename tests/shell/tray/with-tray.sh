#!/usr/bin/env bash
# The tray tests' launcher: an X display with a system tray.
exec "$(dirname "$0")/../with-display.sh" tray "$@"

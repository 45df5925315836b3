#!/usr/bin/env bash
# The window-manager tests' launcher: an X display whose windows are framed.
exec "$(dirname "$0")/../with-display.sh" wm "$@"

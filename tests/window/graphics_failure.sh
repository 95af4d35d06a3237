#!/usr/bin/env bash
# With no display to open a window on, zader prints the graphics error and
# "Program aborted...", waits for a line on standard input and exits with 1.
# Usage: graphics_failure.sh ZADER DATA_DIR
set -euo pipefail
zader="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$2"/* "$work"/
cd "$work"
status=0
output="$(echo | env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$zader" 2>/dev/null)" || status=$?
echo "$output"
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
[ "$(echo "$output" | sed -n 1p | cut -c1-16)" = "Graphics error: " ] || { echo "no graphics error line"; exit 1; }
[ "$(echo "$output" | sed -n 2p)" = "Program aborted..." ] || { echo "no abort line"; exit 1; }
[ -n "$(echo "$output" | sed -n 1p | cut -c17-)" ] || { echo "no reason given"; exit 1; }
echo "graphics failure: ok"

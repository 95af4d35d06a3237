#!/usr/bin/env bash
# The real game in a window under Xvfb: the window is called Zader and is 640 x 480
# on a small desktop (twice that where it fits), the title is drawn, the closing of
# the window ends the program with exit code 0, and looking for a sound device (there
# is none here) prints nothing. Usage: window_smoke.sh ZADER DATA_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/window_support.sh"
under_xvfb 1024x768x24 "$0" "$@"
zader="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$2"/* "$work"/
cd "$work"
"$zader" >"$work/stdout" 2>"$work/stderr" &
pid=$!
# On a failure, what the game printed says why (a graphics error, say).
failed() {
    echo "$1"
    cat "$work/stdout" "$work/stderr"
    kill "$pid" 2>/dev/null || true
    exit 1
}
window="$(find_zader_window 400)"
[ -n "$window" ] || failed "no window called Zader"
geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
[ "$geometry" = "640x480" ] || failed "window is $geometry, expected 640x480"
# The title: something white stands in the logo's cells (x 110..530, y 60..160).
lit="$(title_lit "$window")"
[ "$lit" -gt 100 ] || failed "the title is not on screen ($lit lit pixels)"
kill -TERM "$pid"  # SDL turns this into the same quit event as closing the window
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status after closing, expected 0"; exit 1; }
if grep -q '^ALSA lib' "$work/stderr"; then
    echo "the sound library printed while looking for a device:"
    cat "$work/stderr"
    exit 1
fi
echo "window: ok ($geometry, $lit lit pixels in the logo)"

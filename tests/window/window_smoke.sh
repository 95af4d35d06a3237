#!/usr/bin/env bash
# The real game in a window under Xvfb: the window is called Zader and is 640 x 480
# on a small desktop (twice that where it fits), the title is drawn, the closing of
# the window ends the program with exit code 0, and looking for a sound device (there
# is none here) prints nothing. Usage: window_smoke.sh ZADER DATA_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/window_support.sh"
if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
zader="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$2"/* "$work"/
cd "$work"
"$zader" >/dev/null 2>"$work/stderr" &
pid=$!
window="$(find_zader_window 400)"
[ -n "$window" ] || { echo "no window called Zader"; kill "$pid"; exit 1; }
geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
[ "$geometry" = "640x480" ] || { echo "window is $geometry, expected 640x480"; kill "$pid"; exit 1; }
# The title: something white stands in the logo's cells (x 110..530, y 60..160).
lit=0
for _ in $(seq 40); do
    lit="$(xwd -silent -id "$window" | convert xwd:- -crop 420x101+110+60 -threshold 50% \
            -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)"
    [ "$lit" -gt 100 ] && break
    sleep 0.1
done
[ "$lit" -gt 100 ] || { echo "the title is not on screen ($lit lit pixels)"; kill "$pid"; exit 1; }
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

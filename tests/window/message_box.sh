#!/usr/bin/env bash
# A run-time error with standard error not a terminal, under Xvfb: the report goes to
# standard error and into a message box with the same text; once the box is closed
# (here by xdotool) the program ends with the error's code. ZADER_MESSAGE_BOX=0
# leaves the box out. Usage: message_box.sh ZADER DATA_DIR
set -euo pipefail
if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi
zader="$(readlink -f "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$2/zaderdata" "$work/"  # Colision.tbl is missing
cd "$work"
fail() { echo "$*"; exit 1; }
report="Runtime error 2: cannot open Colision.tbl: file not found"

status=0
ZADER_MESSAGE_BOX=0 timeout 20 "$zader" 2>err.txt </dev/null || status=$?
[ "$status" -eq 2 ] || fail "without the box: exit status $status, expected 2"
[ "$(cat err.txt)" = "$report" ] || fail "without the box, standard error says: $(cat err.txt)"

"$zader" 2>err.txt </dev/null &
pid=$!
# Found through xwininfo: xdotool's search does not see the box's title.
box=""
for _ in $(seq 200); do
    box="$(xwininfo -root -tree | awk '$2 == "\"Zader\":" { print $1; exit }' || true)"
    [ -n "$box" ] && break
    sleep 0.05
done
[ -n "$box" ] || { kill "$pid"; fail "no message box"; }
# The box draws its text as pixels only: what shows that it is this error's box is
# that standard error has the report and the program waits for the box: it is still
# there once the box has been found, measured and focused.
[ "$(cat err.txt)" = "$report" ] || fail "standard error says: $(cat err.txt)"
geometry="$(xdotool getwindowgeometry "$box" | sed -n 's/.*Geometry: //p')"
[ "$geometry" != 640x480 ] || fail "a game window, not a box"
xdotool windowfocus --sync "$box"
kill -0 "$pid" 2>/dev/null || fail "the program did not wait for the box"
xdotool key Return
status=0
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the box did not close on Return"; }
wait "$pid" || status=$?
[ "$status" -eq 2 ] || fail "after the box: exit status $status, expected 2"
echo "message box: ok ($geometry)"

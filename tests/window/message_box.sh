#!/usr/bin/env bash
# A run-time error with standard error not a terminal, under Xvfb: the report goes to
# standard error and into a message box with the same text; once the box is closed
# (here by xdotool) the program ends with the error's code. ZADER_MESSAGE_BOX=0
# leaves the box out. Usage: message_box.sh ZADER DATA_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/window_support.sh"
under_xvfb 1024x768x24 "$0" "$@"
zader="$(readlink -f "$1")"
start_window_test
unset ZADER_MESSAGE_BOX
cp "$2/zaderdata" "$work/"  # Colision.tbl is missing
cd "$work"
report="Runtime error 2: cannot open Colision.tbl: file not found"

status=0
ZADER_MESSAGE_BOX=0 timeout 20 "$zader" 2>err.txt </dev/null || status=$?
[ "$status" -eq 2 ] || fail "without the box: exit status $status, expected 2"
[ "$(cat err.txt)" = "$report" ] || fail "without the box, standard error says: $(cat err.txt)"

"$zader" 2>err.txt </dev/null &
pid=$!
wait_message_box "the run-time error"
# The box draws its text as pixels only: what shows that it is this error's box is
# that standard error has the report and the program waits for the box: it is still
# there once the box has been found, measured and focused.
[ "$(cat err.txt)" = "$report" ] || fail "standard error says: $(cat err.txt)"
geometry="$(xdotool getwindowgeometry "$box" | sed -n 's/.*Geometry: //p')"
[ "$geometry" != 640x480 ] || fail "a game window, not a box"
close_message_box
[ "$status" -eq 2 ] || fail "after the box: exit status $status, expected 2"
echo "message box: ok ($geometry)"

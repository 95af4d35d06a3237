#!/usr/bin/env bash
# zader.exe under Wine in a window under Xvfb, with SDL's dummy audio: its title lights
# the same pixels as the native window's; a session it records with --record (a game
# with turns, shots and thrust, Escape to end it, then the program) replays in the
# native zader-sim to the same final dump, all but the wall clock's ms and lastTick,
# and carries its settings, so that it verifies natively beside Colision.tbl alone; a
# run-time error shows its report in a message box, and closing the box ends the program
# with the error's code.
#   wine_window.sh ZADER_EXE NATIVE_ZADER NATIVE_ZADER_SIM DATA_DIR
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
source "$here/../window/window_support.sh"
under_xvfb 1024x768x24 "$0" "$@"
source "$here/wine_support.sh"
exe="$(readlink -f "$1")" native="$(readlink -f "$2")" sim="$(readlink -f "$3")"
data="$(readlink -f "$4")"
start_window_test
fresh() {  # DIR: a new current directory with the data files
    rm -rf "$1" && mkdir -p "$1" && cd "$1" && cp "$data"/* .
}

# ---- the title, native then under Wine: the window's pixels as lit or not, once two
# pictures in a row agree and the logo is there
title() {  # NAME PROGRAM...
    local name="$1" window lit
    shift
    fresh "$work/$name"
    "$@" >/dev/null 2>"$work/$name.err" &
    pid=$!
    window="$(find_zader_window 400)"
    [ -n "$window" ] || fail "$name: no window called Zader"
    for _ in $(seq 50); do
        sleep 0.1
        xwd -silent -id "$window" | convert xwd:- -threshold 50% "$work/$name.png" 2>/dev/null ||
            continue
        lit="$(convert "$work/$name.png" -format '%[fx:round(mean*w*h)]' info:)"
        if [ "$lit" -gt 100 ] && [ -e "$work/$name.last.png" ] &&
            [ "$(compare -metric AE "$work/$name.png" "$work/$name.last.png" null: 2>&1)" = 0 ]; then
            break
        fi
        mv "$work/$name.png" "$work/$name.last.png"
    done
    [ -e "$work/$name.png" ] || fail "$name: no settled picture of the title"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    echo "$lit"
}
native_lit="$(title native "$native")"
wine_lit="$(title wine "$wine" "$exe")"
differ="$(compare -metric AE "$work/native.png" "$work/wine.png" null: 2>&1 || true)"
[ "$differ" = 0 ] ||
    fail "the title under Wine differs in $differ pixels ($wine_lit lit, natively $native_lit)"

# ---- a session recorded under Wine, replayed natively
fresh "$work/session"
export ZADER_STATUS_FILE="$work/status"
"$wine" "$exe" --record "$work/session.sim" >"$work/session.out" 2>"$work/session.err" &
pid=$!
focus_zader_window
wait_phase title
hold space  # lost: the title reads no keys
wait_phase play
hold Left 23; hold space; hold space; hold Up 15; hold Right 15; hold space
# Escape ends the game, then the game-over loop and the program.
hold_escape_to_quit
unset ZADER_STATUS_FILE
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the recorded session under Wine exited with $status: $(cat "$work/session.err")"
record="$work/session.sim"
final="$(tail -1 "$record")"
[ "${final:0:10}" = '# final {"' ] || fail "no final dump at the end of the record"
grep -q '^down ' "$record" || fail "the record holds no key"
same_state() {
    sed -E 's/^# final //; s/"ms":[0-9.]+,//; s/"lastTick":[0-9]+,//'
}
fresh "$work/replay"
status=0
"$sim" "$record" >"$work/replay.out" || status=$?
[ "$status" -eq 0 ] || fail "the native replay exited with $status"
[ "$(tail -2 "$work/replay.out" | head -1 | same_state)" = "$(echo "$final" | same_state)" ] ||
    fail "the native replay ends in another state than the window under Wine"
# The record carries the settings the session started with, so that it verifies
# natively where there is no zaderdata at all.
[ "$(sed -n 's/^# zaderdata-hex //p' "$record" | tr -d '\r\n')" = \
    "$(od -An -v -tx1 "$data/zaderdata" | tr -d ' \n')" ] ||
    fail "the record carries no zaderdata-hex of the settings"
rm -rf "$work/verify" && mkdir "$work/verify" && cp "$data/Colision.tbl" "$work/verify/"
status=0
(cd "$work/verify" && "$sim" --verify "$record" >"$work/verify.out") || status=$?
[ "$status" -eq 0 ] && grep -q '^{"verified":true,' "$work/verify.out" ||
    fail "the record does not verify natively beside Colision.tbl alone ($status):" \
        "$(cat "$work/verify.out")"
# ---- a run-time error in a message box (Colision.tbl is missing)
fresh "$work/box"
rm Colision.tbl
report="Runtime error 2: cannot open Colision.tbl: file not found"
(unset ZADER_MESSAGE_BOX && exec "$wine" "$exe" >/dev/null 2>"$work/box.err") &
pid=$!
wait_message_box "the run-time error"
[ "$(tr -d '\r' <"$work/box.err")" = "$report" ] || fail "standard error says: $(cat "$work/box.err")"
close_message_box
[ "$status" -eq 2 ] || fail "exit status $status after the box, expected 2"

echo "window under Wine: ok (title: $wine_lit lit pixels as natively; a record of" \
    "$(grep -c . "$record") lines replays natively; the run-time error's box)"

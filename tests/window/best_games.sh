#!/usr/bin/env bash
# The best games in the real window under Xvfb, each key sent when the window's status
# (window_support.sh) shows the game ready for it: a session of two games (one ship
# each, lost in hyperspace) keeps both in best/, each record proved by zader-sim
# --verify and carrying the session's zaderdata; zader --best lists them; zader
# --replay-best 1 shows the best to the state it was kept in; a best/ that cannot be
# written is said on standard error as the game ends, and the program goes on to a new
# game. That the committed records of tests/records replay as they claim, by zader-sim
# and by the window's replay driver, the unit tests show without a window
# (window_replay_test.cpp).
# Usage: best_games.sh ZADER ZADER_SIM DATA_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/window_support.sh"
under_xvfb 1024x768x24 "$0" "$@"
zader="$(readlink -f "$1")"
sim="$(readlink -f "$2")"
data="$(readlink -f "$3")"
start_window_test
export ZADER_STATUS_FILE="$work/status"

# Starts the game in the current directory, its window focused.
start() {
    rm -f "$ZADER_STATUS_FILE"
    "$zader" >"$work/window.out" 2>"$work/window.err" &
    pid=$!
    focus_zader_window
}
# The first game lost in hyperspace, a new game lost in hyperspace too, then Escape.
two_games() {
    wait_phase play
    hold space
    jump_until_lost
    hold Return
    wait_phase play
    hold space; hold space
    jump_until_lost
    hold_escape_to_quit
}
# Waits for the game's end: its status in `status`.
ended() {
    status=0
    wait "$pid" || status=$?
    pid=""
}

# ---- a session keeps its games
fresh "$work/player"
start
two_games
ended
[ "$status" -eq 0 ] || { cat "$work/window.err"; fail "the window exited with $status"; }
[ ! -s "$work/window.err" ] || { cat "$work/window.err"; fail "the window complained"; }
kept=(best/*.rec)
[ "${#kept[@]}" -eq 2 ] || fail "kept: ${kept[*]}"
for record in "${kept[@]}"; do
    grep -q '^# zaderdata-hex 3230330d0a' "$record" || fail "$record carries no settings"
    out="$("$sim" --verify "$record")" || fail "$record: $out"
done
"$zader" --best >"$work/best.txt"
[ "$(wc -l <"$work/best.txt")" -eq 3 ] || { cat "$work/best.txt"; fail "not two games in the table"; }
grep -qE '^   1  [0-9]{7}      1    0:[0-9]{2}  20[0-9-]{8} [0-9:]{8} UTC best/[0-9]{8}-[0-9]{6}-game[12]\.rec$' \
    "$work/best.txt" || { cat "$work/best.txt"; fail "the table's first row"; }

# ---- the best replays in the window to the state it was kept in
best="$(sed -n 2p "$work/best.txt" | awk '{print $NF}')"
cp zaderdata settings.before
"$zader" --replay-best 1 >"$work/replay.out" 2>"$work/replay.err" ||
    { cat "$work/replay.err"; fail "--replay-best 1 failed"; }
[ "$(tail -2 "$work/replay.out" | head -1 | same_state)" = "$(tail -1 "$best" | same_state)" ] ||
    fail "--replay-best 1 did not end where the game was kept"
cmp -s zaderdata settings.before || fail "the replay wrote the player's zaderdata"
[ "$(ls best | wc -l)" -eq 2 ] || fail "the replay was recorded"

# ---- a best/ that cannot be written: said as the game ends, and the program goes on
# to a new game
fresh "$work/unwritable"
echo "not a folder" >best
start
wait_phase play
hold space
jump_until_lost
wait_until 'grep -q "cannot be kept" "$work/window.err"'
hold Return
wait_phase play
hold_escape_to_quit
ended
[ "$status" -eq 0 ] || fail "the window exited with $status when best/ could not be written"
grep -q 'cannot be kept' "$work/window.err" || { cat "$work/window.err"; fail "no word of it"; }
echo "best games: ok"

#!/usr/bin/env bash
# A session played in the window under Xvfb with xdotool and recorded with --record,
# each key sent when the window's status (window_support.sh) shows the game ready for
# it: a key during the title, a game with turns, shots and thrust, the help screen
# with a change of ships, hyperspace until a jump ends in an explosion and the one ship
# of the game is lost, the game over, a new game, Escape held to quit. The record
# replayed by zader-sim, and by zader --replay --game (the last game shown, what comes
# before it at full speed), ends in the window's own final state (all but the clock's
# ms and lastTick, which follow the wall clock); on its way it passes through every
# phase; Escape held for a second stops the window's replay early. A second session,
# ended by closing the window, ends its record with quit.
# A record that does not parse or does not fit the hit tables here is refused.
# Usage: record_replay.sh ZADER ZADER_SIM DATA_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/window_support.sh"
under_xvfb 1024x768x24 "$0" "$@"
zader="$(readlink -f "$1")"
sim="$(readlink -f "$2")"
data="$(readlink -f "$3")"
start_window_test

export ZADER_STATUS_FILE="$work/status"
fresh "$work/session"

# ---- the session
"$zader" --record "$work/session.sim" >"$work/window.out" 2>"$work/window.err" &
pid=$!
focus_zader_window
hold space  # lost: the title reads no keys
wait_phase play
hold Left 20; hold space; hold space; hold Up 14; hold Right 14; hold space
wait_beats 70
hold F1; wait_phase help
hold equal; hold minus; hold Escape  # ships per game 1 -> 2 -> 1
wait_phase play
jump_until_lost
hold Return; wait_phase play; wait_beats 70; hold space
hold_escape_to_quit
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$work/window.err"; fail "the recorded window exited with $status"; }
record="$work/session.sim"
head -1 "$record" | grep -qE '^#! zader-sim --time-of-day [0-9]+ --dump-at-exit --check-crc32 Colision.tbl=[0-9a-f]{8} --made-by zader-[0-9A-Za-z.+_-]+$' ||
    fail "first line: $(head -1 "$record")"
final="$(tail -1 "$record")"
[ "${final:0:10}" = '# final {"' ] || fail "no final dump at the end of the record"

# ---- zader-sim replays it to the same state, through every phase
fresh "$work/sim"
status=0
"$sim" "$record" >"$work/sim.out" || status=$?
[ "$status" -eq 0 ] || fail "zader-sim's replay exited with $status"
tail -1 "$work/sim.out" | grep -q '^{"end":"exit","code":0,' || fail "the replay did not end with the program"
[ "$(tail -2 "$work/sim.out" | head -1 | same_state)" = "$(echo "$final" | same_state)" ] ||
    fail "zader-sim's replay ends in another state than the window"
# The same record with a dump after every step: the phases it went through. A record
# holds only what the recorder writes, so the copy's first line leaves out --made-by and
# makes it a script (replayed on the folder's zaderdata, the one the session began with).
fresh "$work/sim"
awk 'NR == 1 { sub(/ --made-by [^ ]*/, "") }
     NR == 2 { print "dump shipsLeft" } { print } /^(frames|polls) / { print "dump shipsLeft" }' \
    "$record" >"$work/dumps.sim"
"$sim" "$work/dumps.sim" | sed -n 's/.*"phase":"\([a-z]*\)".*/\1/p' | uniq | tr '\n' ' ' >"$work/phases"
grep -q '^title play help play gameover play gameover $' "$work/phases" ||
    fail "the session's phases were: $(cat "$work/phases")"

# ---- and so does the window, everything before the session's last game at full speed
games="$(grep -c '^# game ' "$record")"
fresh "$work/replay"
status=0
"$zader" --replay "$record" --game "$games" >"$work/replay.out" 2>"$work/replay.err" ||
    status=$?
[ "$status" -eq 0 ] || { cat "$work/replay.err"; fail "the window's replay exited with $status"; }
[ "$(tail -2 "$work/replay.out" | head -1 | same_state)" = "$(echo "$final" | same_state)" ] ||
    fail "the window's replay ends in another state than the recorded window"

# ---- Escape held for a second ends a replay, before the record's end; a tap does not
fresh "$work/replay"
rm -f "$ZADER_STATUS_FILE"
"$zader" --replay "$record" >"$work/stopped.out" 2>/dev/null &
pid=$!
focus_zader_window
wait_until '[ "$(field replay)" = true ]'
hold Escape 0
wait_beats 35
kill -0 "$pid" 2>/dev/null || fail "a tap of Escape ended the replay"
hold_escape_to_quit
wait "$pid" || fail "the replay stopped by Escape exited with $?"
pid=""
stopped="$(tail -1 "$work/stopped.out")"
[[ $stopped =~ ^\{\"end\":\"quit\",\"frame\":([0-9]+), ]] ||
    fail "the replay stopped by Escape ended with $stopped"
[ "${BASH_REMATCH[1]}" -lt "$(tail -1 "$work/sim.out" | sed -E 's/.*"frame":([0-9]+).*/\1/')" ] ||
    fail "the replay stopped by Escape ran to the record's end: $stopped"

# ---- a session ended by closing the window
fresh "$work/closed"
rm -f "$ZADER_STATUS_FILE"
"$zader" --record "$work/closed.sim" >/dev/null 2>&1 &
pid=$!
focus_zader_window
wait_phase play
hold Left 20; hold space
kill -TERM "$pid"  # SDL takes it as the closing of the window
wait "$pid" || fail "the closed window did not exit with 0"
pid=""
[ "$(tail -2 "$work/closed.sim" | head -1)" = quit ] || fail "the closed session's record does not end in quit"
fresh "$work/closed"
"$sim" "$work/closed.sim" >"$work/closed.out" || fail "zader-sim's replay of the closed session failed"
tail -1 "$work/closed.out" | grep -q '^{"end":"quit",' || fail "the replay did not end with quit"
[ "$(tail -2 "$work/closed.out" | head -1 | same_state)" = "$(tail -1 "$work/closed.sim" | same_state)" ] ||
    fail "the replay of the closed session ends in another state"

# ---- records that are refused, by the window too, before anything runs
fresh "$work/refused"
sed '3s/.*/jump 3/' "$record" >"$work/bad.sim"
status=0
"$zader" --replay "$work/bad.sim" >"$work/bad.out" 2>"$work/bad.err" || status=$?
[ "$status" -eq 64 ] && grep -q "bad.sim: line 3: jump 3: a record holds only frames, polls, down, up and quit" "$work/bad.err" ||
    fail "a bad line: status $status, $(cat "$work/bad.err")"
# The record carries its settings; the hit tables it must find as they were.
printf 'x' >>Colision.tbl
status=0
"$zader" --replay "$record" >"$work/bad.out" 2>"$work/bad.err" || status=$?
[ "$status" -eq 64 ] && grep -q "Colision.tbl is not the file the record was made with" "$work/bad.err" ||
    fail "other hit tables: status $status, $(cat "$work/bad.err")"
[ ! -s "$work/bad.out" ] || fail "a refused replay printed $(cat "$work/bad.out")"
echo "record and replay: ok ($(grep -c . "$record") lines, phases: $(cat "$work/phases"))"

#!/usr/bin/env bash
# A session played in the window under Xvfb with xdotool and recorded with --record:
# a key during the title, a game with turns, shots and thrust, the help screen with a
# change of ships, hyperspace until a jump ends in an explosion and the one ship of
# the game is lost, the game over, a new game, Escape held to quit. The record replayed by zader-sim
# and by zader --replay ends in the window's own final state (all but the clock's ms
# and lastTick, which follow the wall clock); on its way it passes through every
# phase; Escape held for a second stops the window's replay early. A second session,
# ended by closing the window, ends its record with quit.
# A record that does not parse or does not fit the hit tables here is refused.
# Usage: record_replay.sh ZADER ZADER_SIM DATA_DIR
set -euo pipefail
if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi
zader="$(readlink -f "$1")"
sim="$(readlink -f "$2")"
data="$(readlink -f "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy ZADER_MESSAGE_BOX=0
fail() { echo "$*"; exit 1; }
source "$(dirname "$(readlink -f "$0")")/window_support.sh"

# One ship a game, so that a hyperspace jump that ends in an explosion ends the game.
fresh() {  # DIR: a new current directory with the data files as the session starts
    rm -rf "$1" && mkdir -p "$1" && cd "$1"
    cp "$data/Colision.tbl" .
    printf '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n1\r\n1\r\n' >zaderdata
}
fresh "$work/session"

find_window() {
    local window
    window="$(find_zader_window)"
    [ -n "$window" ] || fail "no window called Zader"
    xdotool windowfocus --sync "$window"
    echo "$window"
}
# Held long enough to be seen by a frame or a poll of the key wait.
hold() {
    xdotool keydown "$1"
    sleep "${2:-0.1}"
    xdotool keyup "$1"
    sleep 0.15
}
# The final dump without what follows the wall clock.
same_state() {
    sed -E 's/^# final //; s/"ms":[0-9.]+,//; s/"lastTick":[0-9]+,//'
}

# ---- the session
"$zader" --record "$work/session.sim" >"$work/window.out" 2>"$work/window.err" &
pid=$!
find_window >/dev/null
hold space  # lost: the title reads no keys
sleep 4.8
hold Left 0.3; hold space; hold space; hold Up 0.2; hold Right 0.2; hold space
sleep 1
hold F1; hold equal; hold minus; hold Escape  # ships per game 1 -> 2 -> 1
# One jump in three ends in an explosion: twenty leave the ship alive once in 3,000.
for _ in $(seq 20); do hold Down; sleep 0.6; done
hold Return; sleep 1; hold space
xdotool keydown Escape; sleep 0.5; xdotool keyup Escape
status=0
wait "$pid" || status=$?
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
# The same record with a dump after every step: the phases it went through.
fresh "$work/sim"
awk 'NR == 2 { print "dump shipsLeft" } { print } /^(frames|polls) / { print "dump shipsLeft" }' \
    "$record" >"$work/dumps.sim"
"$sim" "$work/dumps.sim" | sed -n 's/.*"phase":"\([a-z]*\)".*/\1/p' | uniq | tr '\n' ' ' >"$work/phases"
grep -q '^title play help play gameover play gameover $' "$work/phases" ||
    fail "the session's phases were: $(cat "$work/phases")"

# ---- and so does the window
fresh "$work/replay"
status=0
"$zader" --replay "$record" >"$work/replay.out" 2>"$work/replay.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/replay.err"; fail "the window's replay exited with $status"; }
[ "$(tail -2 "$work/replay.out" | head -1 | same_state)" = "$(echo "$final" | same_state)" ] ||
    fail "the window's replay ends in another state than the recorded window"

# ---- Escape held for a second ends a replay; a tap does not
fresh "$work/replay"
"$zader" --replay "$record" >"$work/stopped.out" 2>/dev/null &
pid=$!
find_window >/dev/null
hold Escape 0.2
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "a tap of Escape ended the replay"
xdotool keydown Escape
sleep 1.5
xdotool keyup Escape
wait "$pid" || fail "the replay stopped by Escape exited with $?"
tail -1 "$work/stopped.out" | grep -q '^{"end":"quit","frame":0,' ||
    fail "the replay stopped by Escape ended with $(tail -1 "$work/stopped.out")"

# ---- a session ended by closing the window
fresh "$work/closed"
"$zader" --record "$work/closed.sim" >/dev/null 2>&1 &
pid=$!
find_window >/dev/null
sleep 4.8
hold Left 0.3; hold space
kill -TERM "$pid"  # SDL takes it as the closing of the window
wait "$pid" || fail "the closed window did not exit with 0"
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

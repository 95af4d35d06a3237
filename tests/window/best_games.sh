#!/usr/bin/env bash
# The best games in the real window under Xvfb: a session of two games (one ship each,
# lost in hyperspace) keeps both in best/, each record proved by zader-sim --verify and
# carrying the session's zaderdata; zader --best lists them; zader --replay-best 1 shows
# the best to the state it was kept in; a best/ that cannot be written is said on
# standard error and the game plays on. Then each committed record of tests/records
# (but the hour-long extra ship) replays in the window, everything before its last game
# at full speed, to the final state its zader-sim replay ends in.
# Usage: best_games.sh ZADER ZADER_SIM DATA_DIR RECORDS_DIR
set -euo pipefail
if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi
zader="$(readlink -f "$1")"
sim="$(readlink -f "$2")"
data="$(readlink -f "$3")"
records="$(readlink -f "$4")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy ZADER_MESSAGE_BOX=0
fail() { echo "$*"; exit 1; }
source "$(dirname "$(readlink -f "$0")")/window_support.sh"

fresh() {  # DIR: a new data directory, one ship a game
    rm -rf "$1" && mkdir -p "$1" && cd "$1"
    cp "$data/Colision.tbl" .
    printf '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n1\r\n1\r\n' >zaderdata
}
hold() {
    xdotool keydown "$1"
    sleep "${2:-0.1}"
    xdotool keyup "$1"
    sleep 0.15
}
same_state() {
    sed -E 's/^# final //; s/"ms":[0-9.]+,//; s/"lastTick":[0-9]+,//'
}
# Two games, each lost in hyperspace (one jump in three ends in an explosion), then Escape.
two_games() {
    local window
    window="$(find_zader_window)"
    [ -n "$window" ] || fail "no window called Zader"
    xdotool windowfocus --sync "$window"
    sleep 5
    hold space
    for _ in $(seq 20); do hold Down; sleep 0.5; done
    hold Return
    sleep 1
    hold space; hold space
    for _ in $(seq 20); do hold Down; sleep 0.5; done
    xdotool keydown Escape; sleep 0.5; xdotool keyup Escape
}

# ---- a session keeps its games
fresh "$work/player"
"$zader" >"$work/window.out" 2>"$work/window.err" &
pid=$!
two_games
status=0
wait "$pid" || status=$?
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

# ---- a best/ that cannot be written: said, and the game goes on
fresh "$work/unwritable"
echo "not a folder" >best
"$zader" >"$work/window.out" 2>"$work/window.err" &
pid=$!
two_games
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the window exited with $status when best/ could not be written"
grep -q 'cannot be kept' "$work/window.err" || { cat "$work/window.err"; fail "no word of it"; }

# ---- the committed records replay in the window as in zader-sim
for record in "$records"/*.rec; do
    case "$record" in *extra_ship.rec) continue ;; esac
    fresh "$work/replay"
    cp "$data/zaderdata" .
    games="$(grep -c '^# game ' "$record")"
    "$sim" "$record" >"$work/sim.out" 2>/dev/null || true
    "$zader" --replay "$record" --game "$games" >"$work/window.out" 2>"$work/window.err" ||
        { cat "$work/window.err"; fail "$record: the window's replay failed"; }
    [ "$(tail -2 "$work/window.out" | head -1 | same_state)" = \
      "$(tail -2 "$work/sim.out" | head -1 | same_state)" ] || fail "$record: another final state"
    [ "$(tail -2 "$work/window.out" | head -1 | same_state)" = "$(tail -1 "$record" | same_state)" ] ||
        fail "$record: not the record's final dump"
done
echo "best games: ok"

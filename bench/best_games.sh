#!/usr/bin/env bash
# The best games' figures on an hour of scripted play (tools/record_player.cpp, plan
# "hour": games one after another for 3,600 seconds of game time): the record's size a
# minute, zader-sim --verify of the hour, the recorder's cost a frame (the hour replayed
# by zader-sim with and without recording it, the fastest of RUNS each), the keeping of
# a game at its end (the record written into best/ with the safe save), and, under Xvfb,
# how soon zader --replay shows the hour's last game (the run's time less the game's
# own length at 77.68 frames a second).
# Usage: bench/best_games.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="$(readlink -f "${1:-build}")"
runs="${2:-5}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/data/Colision.tbl" "$here/data/zaderdata" .
"$build/zader-record-player" hour hour.rec 2>/dev/null
total="$(tail -1 hour.rec | grep -o '"frame":[0-9]*' | head -1 | cut -d: -f2)"
bytes="$(wc -c <hour.rec)"
minutes="$(echo "$total / 77.68 / 60" | bc -l)"
printf 'record: %d frames (%.1f min), %d games, %d bytes: %.2f KB a minute\n' "$total" "$minutes" \
    "$(grep -c '^# game ' hour.rec)" "$bytes" "$(echo "$bytes / 1000 / $minutes" | bc -l)"

fastest() {  # COMMAND...: the fastest of $runs runs, in seconds
    local best=999999 t start
    for _ in $(seq "$runs"); do
        start="$(date +%s.%N)"
        "$@" >/dev/null 2>&1 || true
        t="$(echo "$(date +%s.%N) - $start" | bc -l)"
        best="$(echo "if ($t < $best) $t else $best" | bc -l)"
    done
    echo "$best"
}
printf 'zader-sim --verify of the hour: %.2f s\n' "$(fastest "$build/zader-sim" --verify hour.rec)"
plain="$(fastest "$build/zader-sim" hour.rec)"
recorded="$(fastest "$build/zader-sim" --record again.rec hour.rec)"
printf 'replay %.2f s, replay recording it %.2f s: %.3f us a frame, %.4f %% of a 12.873 ms frame\n' \
    "$plain" "$recorded" "$(echo "($recorded - $plain) * 1000000 / $total" | bc -l)" \
    "$(echo "($recorded - $plain) * 1000000 / $total / 12873 * 100" | bc -l)"

# Keeping a game: the whole hour's record written into best/, as at a game's end.
keep="$(fastest "$build/zader_tests" --gtest_filter='BestGames.KeepsTheTenBestAndRemovesTheRest')"
printf 'thirteen games offered to best/ (ten kept, the rest removed), with the test around them: %.3f s\n' "$keep"


if command -v xvfb-run >/dev/null; then
    last="$(grep -c '^# game ' hour.rec)"
    export SDL_AUDIODRIVER=dummy ZADER_MESSAGE_BOX=0
    start="$(date +%s.%N)"
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/zader" --replay hour.rec --game "$last" \
        >/dev/null 2>&1 || true
    end="$(date +%s.%N)"
    # The replay runs on after the game to the record's end: the frames from the last game's
    # start to the end are shown in real time.
    start_frame="$(grep '^# game ' hour.rec | tail -1 | awk '{print $9 - $11}')"
    realtime="$(echo "($total - $start_frame) / 77.68" | bc -l)"
    printf 'zader --replay --game %d: %.2f s in all, %.2f s of it the last game shown in real time: %.2f s to show it\n' \
        "$last" "$(echo "$end - $start" | bc -l)" "$realtime" "$(echo "$end - $start - $realtime" | bc -l)"
fi

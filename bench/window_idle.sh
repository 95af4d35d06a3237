#!/usr/bin/env bash
# Measures the real game in a window under Xvfb: CPU use of the zader process in the
# game-over loop over SECONDS (default 10) of real time, and the frame intervals
# over the same span. Usage: bench/window_idle.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-10}"
if [ "${ZADER_INSIDE_XVFB:-}" = 1 ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    cp "$here"/data/* "$work"/ 2>/dev/null || true
    # No ships per game: the first spawn ends the game, and the game-over loop
    # (boulders, saucer, display) runs from then on.
    awk 'NR == 8 { print "0\r"; next } { print }' "$here/data/zaderdata" >"$work/zaderdata"
    export ZADER_FRAME_LOG="$work/frames.log"
fi

measure() {
    cd "$work"
    "$build/zader" >/dev/null 2>&1 &
    local pid=$!
    local window=""
    for _ in $(seq 50); do
        window="$(xdotool search --name '^Zader$' 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$window"
    sleep 8                      # the title, then the first wave drifting
    local hz ticks0 ticks1 start end
    hz="$(getconf CLK_TCK)"
    ticks0="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
    start="$(date +%s%N)"
    sleep "$seconds"
    ticks1="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
    end="$(date +%s%N)"
    xdotool keydown Escape       # Escape in the game-over loop ends the program
    wait "$pid"
    echo "cpu: $(awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v ns=$((end - start)) \
        'BEGIN { printf "%.2f%% of one core over %.1f s", 100 * t / hz / (ns / 1e9), ns / 1e9 }')"
    # Frame intervals of the last SECONDS before the exit key.
    awk -v span="$seconds" '
        { t[NR] = $1 }
        END {
            last = NR - 5; first = last
            while (first > 1 && t[last] - t[first - 1] <= span * 1e9) first--
            n = 0; sum = 0; within = 0
            for (i = first + 1; i <= last; i++) {
                d = (t[i] - t[i - 1]) / 1e6; n++; sum += d
                if (d - 12.8732 < 1 && 12.8732 - d < 1) within++
            }
            mean = sum / n
            printf "frames: %d intervals, mean %.4f ms (%.3f%% from 12.8732), %.2f%% within 1 ms\n",
                   n, mean, 100 * (mean - 12.8732) / 12.8732, 100 * within / n
        }' "$ZADER_FRAME_LOG"
}

if [ "${ZADER_INSIDE_XVFB:-}" = 1 ]; then
    measure
else
    ZADER_INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 ${ZADER_XVFB_SCREEN:-1024x768x24}" "$0" "$build" "$seconds"
fi

#!/usr/bin/env bash
# zader-sim throughput: virtual frames per second of a long scripted game (FRAMES,
# default 200000), timed around the whole zader-sim process, RUNS times (default 3).
# The script turns, thrusts, fires in bursts, jumps now and then and presses the
# new-game key, so that games end and start again.
# Usage: bench/sim_throughput.sh [BUILD_DIR] [FRAMES] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build-bench}" && pwd)"
frames="${2:-200000}"
runs="${3:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/data/Colision.tbl" "$here/data/zaderdata" "$work/"

# Blocks of 100 frames; the shipped keys: 203/205 turn, 200 thrust, 57 fire,
# 208 hyperspace, 28 new game.
awk -v frames="$frames" 'BEGIN {
    srand(1)
    print "# seed 1"
    for (done = 0; done < frames; done += 100) {
        turn = rand() < 0.5 ? 203 : 205
        print "down " turn
        for (i = 0; i < 8; i++) {
            print "down 57"; print "frames 3"; print "up 57"; print "frames 3"
        }
        print "up " turn
        print "down 200"; print "frames 20"; print "up 200"
        if (rand() < 0.05) {
            print "down 208"; print "frames 1"; print "up 208"
        } else {
            print "frames 1"
        }
        print "down 28"; print "frames 31"; print "up 28"
    }
    print "dump score highScore level shipsLeft"
    print "quit"
}' >"$work/long.sim"

cd "$work"
results=()
for run in $(seq "$runs"); do
    start="$(date +%s%N)"
    "$build/zader-sim" --seed 1 long.sim >out.jsonl
    end="$(date +%s%N)"
    ran="$(sed -n 's/.*"end":"quit","frame":\([0-9]*\).*/\1/p' out.jsonl)"
    rate="$(awk -v f="$ran" -v ns=$((end - start)) 'BEGIN { printf "%.0f", f / (ns / 1e9) }')"
    took="$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')"
    echo "run $run: $ran frames in $took s: $rate frames/s"
    results+=("$rate")
done
echo "last state: $(grep '"fields"' out.jsonl | tail -1)"
printf '%s\n' "${results[@]}" | sort -n | awk '{ v[NR] = $1 } END {
    printf "median: %d frames/s over %d runs (target 20000)\n", v[int((NR + 1) / 2)], NR }'

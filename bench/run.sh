#!/usr/bin/env bash
# Every measurement of bench/RESULTS.md, in one go: the frame cost, the line
# rasteriser and the speaker's buffer (Google Benchmark), zader-sim throughput, the
# speaker through the disk audio driver, and the real window under Xvfb at 1x and 2x
# scale in play, and at 2x at rest against the floor program. Builds what it needs in
# BUILD_DIR (default build-bench, the default optimised configuration, no sanitizers).
# Never part of ./test.
# Usage: bench/run.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
cmake -S "$here" -B "$build" -DZADER_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zader zader-sim zader_bench zader_title_wait zader_key_sender zader_floor \
    >/dev/null
build="$(cd "$build" && pwd)"

model="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "== machine: $(nproc) cores, $model"
echo "== load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== frame cost and line rasteriser"
"$build/zader_bench" --benchmark_counters_tabular=true 2>&1 |
    grep -E '^(Benchmark|-{10}|BM_.*(median|mean|cv))' || true
echo "== zader-sim throughput"
"$here/bench/sim_throughput.sh" "$build" 200000 3
echo "== ./play, up to date, to the exec of the game"
"$here/bench/play_start.sh" 7
echo "== the speaker (disk audio driver, 100 shots)"
"$here/bench/speaker.sh" "$build" 100
echo "== window under Xvfb, 1x"
"$here/bench/window_play.sh" "$build" 1 30
echo "== window under Xvfb, 2x"
"$here/bench/window_play.sh" "$build" 2 30
echo "== window under Xvfb at rest, 2x, against the floor program"
"$here/bench/window_idle.sh" "$build" 10 2 3

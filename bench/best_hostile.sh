#!/usr/bin/env bash
# A hostile record in best/: 64 MiB of `up 1` lines under a record's first line, with a
# game note at its end, beside one ordinary kept game. Times `zader --best` (the listing
# a window reads at its session's first game's end) with and without it, and its peak
# resident memory, RUNS times each (default 5); the file is read once first, so that
# it comes from the page cache as a game's end would find it.
# Usage: bench/best_hostile.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/best"
cp "$here/tests/records/hyperspace_death.rec" "$work/best/20261224-180000-game1.rec"
{
    echo '#! zader-sim --made-by zader-1.0.0'
    head -c $((64 * 1024 * 1024 - 200)) < <(yes 'up 1')
    echo '# game 1 score 0099990 level 9 end 99 frames 99 at 2026-12-24T18:00:00Z'
} >"$work/hostile.rec"
cd "$work"
measure() {  # LABEL
    local seconds kilobytes best_seconds="" best_kb=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o time.txt "$build/zader" --best >/dev/null 2>&1 || true
        read -r seconds kilobytes <time.txt
        if [ -z "$best_seconds" ] || awk -v a="$seconds" -v b="$best_seconds" 'BEGIN { exit !(a < b) }'; then
            best_seconds="$seconds"
            best_kb="$kilobytes"
        fi
    done
    printf '%-28s best of %s: %5.2f s, peak %7d kB resident\n' "$1" "$runs" "$best_seconds" "$best_kb"
}
measure "one kept game"
cp hostile.rec best/hostile.rec
cat best/hostile.rec >/dev/null
measure "with the 64 MiB record"

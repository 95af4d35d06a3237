#!/usr/bin/env bash
# zader-sim --verify against its targets: the time and the peak memory of proving a
# one-hour session (made by the scripted player's `hour` plan), and the peak memory of
# a record of 64 MiB that holds nothing but `up 1` lines. The targets: under 2 s, and
# under 4 times the record's size plus 16 MB. Each is run RUNS times (default 3); the
# median is given.
# Usage: bench/verify_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/data/Colision.tbl" "$here/data/zaderdata" "$work/"
cd "$work"
"$build/zader-record-player" hour hour.rec >/dev/null 2>&1

# The hour's record, its keys cut away: its first line and its settings, then `up 1`
# lines to 64 MiB.
grep -E '^(#!|# zaderdata-hex)' hour.rec >keys.rec
awk -v lines=$((((64 << 20) - $(stat -c %s keys.rec)) / 5)) \
    'BEGIN { for (n = 0; n < lines; n++) print "up 1" }' >>keys.rec

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
    local record="$1" target="$2" seconds=() cpus=() peaks=()
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %U %S %M' -o time.txt "$build/zader-sim" --verify "$record" \
            >verdict.txt 2>&1 || true
        read -r took user system peak <time.txt
        seconds+=("$took") peaks+=("$peak")
        cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')")
    done
    local size took cpu peak
    size="$(stat -c %s "$record")"
    took="$(printf '%s\n' "${seconds[@]}" | median)"
    cpu="$(printf '%s\n' "${cpus[@]}" | median)"
    peak="$(printf '%s\n' "${peaks[@]}" | median)"
    awk -v name="$record" -v size="$size" -v lines="$(wc -l <"$record")" -v took="$took" \
        -v peak="$peak" -v target="$target" -v cpu="$cpu" 'BEGIN {
        printf "%s: %.1f MB, %d lines; verify %.2f s (%.2f s of CPU)%s; peak %.1f MB (target %.1f MB)\n",
            name, size / 1e6, lines, took, cpu, target, peak * 1024 / 1e6, 4 * size / 1e6 + 16 }'
    echo "  verdict: $(cut -c1-100 verdict.txt)"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
measure hour.rec " (target 2 s)"
measure keys.rec ""

#!/usr/bin/env bash
# How long ./play takes, with its build up to date, from its start to the exec of
# the game: strace notes the time of every exec (filtered by seccomp, so that the
# other system calls are not slowed). The game itself then starts without a display
# and stops at once. Needs strace. Usage: bench/play_start.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-7}"
trace="$(mktemp)"
export XDG_DATA_HOME="$(mktemp -d)"  # not the player's own data directory
trap 'rm -rf "$trace" "$XDG_DATA_HOME"' EXIT
"$here/play" </dev/null >/dev/null 2>&1 || true  # build first
for _ in $(seq "$runs"); do
    strace -f --seccomp-bpf -qq -e trace=execve -ttt -o "$trace" \
        env -u DISPLAY -u WAYLAND_DISPLAY "$here/play" </dev/null >/dev/null 2>&1 || true
    awk '/execve\(/ {
            if (!start) start = $2
            if ($0 ~ /build-play\/zader"/) { printf "%.1f\n", ($2 - start) * 1000; exit }
        }' "$trace"
done | sort -g | awk '{ v[NR] = $1 }
    END { printf "./play to the exec of the game: median %.1f ms (%.1f to %.1f, %d runs; target 200)\n",
                 v[int((NR + 1) / 2)], v[1], v[NR], NR }'

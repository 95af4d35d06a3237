#!/usr/bin/env bash
# Fuzzes the readers of Colision.tbl and zaderdata, and zader-sim's scripts (read and
# run for a bounded time), with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, each for SECONDS (default 600), starting from the kept
# corpus (for scripts also the scenarios and the strangers' scripts of tests/). A crash,
# a hang (5 s; 30 s for a script), a sanitizer report, a failed bounds check of the
# game's tables or a difference from the reference reader stops the run and leaves the
# input in ARTIFACTS (printed). With --update-corpus the kept corpus becomes the
# minimised set of the run (for scripts, with the strangers' scripts kept by name).
# Usage: fuzz/run.sh [--update-corpus] [SECONDS] [TARGET...]
#        (targets: hit_tables settings script)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
update=0
if [ "${1:-}" = "--update-corpus" ]; then
    update=1
    shift
fi
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(hit_tables settings script)

build="$here/build-fuzz"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DZADER_SANITIZE=ON -DZADER_FUZZ=ON \
    -DZADER_SANITIZE_SIGN_CHANGE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(printf 'zader_fuzz_%s ' "${targets[@]}") >/dev/null

artifacts="$(mktemp -d)"
echo "artifacts: $artifacts"
status=0
for target in "${targets[@]}"; do
    kept="$here/fuzz/corpus/$target"
    work="$(mktemp -d)"
    mkdir -p "$kept"
    cp "$kept"/* "$work"/ 2>/dev/null || true
    timeout=5 max_len=4096
    case "$target" in
        hit_tables) cp "$here/data/Colision.tbl" "$work/shipped" ;;
        settings) cp "$here/data/zaderdata" "$work/shipped" ;;
        script)
            for seed in "$here"/tests/scenarios/*.sim "$here"/tests/strangers/*.sim; do
                cp "$seed" "$work/seed-$(basename "$seed")"
            done
            timeout=30 max_len=16384
            ;;
    esac
    echo "== $target: $seconds s"
    if ! "$build/zader_fuzz_$target" "$work" -max_total_time="$seconds" -timeout="$timeout" \
            -max_len="$max_len" -dict="$here/fuzz/$target.dict" -print_final_stats=1 \
            -artifact_prefix="$artifacts/$target-" >"$artifacts/$target.log" 2>&1; then
        status=1
        echo "$target: FOUND SOMETHING, see $artifacts/$target.log"
    fi
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb|Done)' \
        "$artifacts/$target.log" || true
    if [ "$update" = 1 ]; then
        minimal="$(mktemp -d)"
        # Edges only, not hit counts: a few dozen inputs, not hundreds.
        "$build/zader_fuzz_$target" -merge=1 -use_counters=0 "$minimal" "$work" >/dev/null 2>&1
        rm -f "$kept"/*
        for file in "$minimal"/*; do
            cp "$file" "$kept/"
        done
        if [ "$target" = script ]; then
            for repro in "$here"/tests/strangers/*.sim; do
                cp "$repro" "$kept/stranger-$(basename "$repro" .sim)"
            done
        fi
        echo "$target: kept corpus now $(ls "$kept" | wc -l) files"
        rm -rf "$minimal"
    fi
    rm -rf "$work"
done
exit "$status"

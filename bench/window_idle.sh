#!/usr/bin/env bash
# The real game at rest in a window under Xvfb, held against a floor: the game-over
# loop (boulders and saucer drifting, nothing pressed) and zader_floor (bench/floor.cpp:
# one wake a tick, one event pump, ten 32 x 32 tiles shown a frame), run one after the
# other ROUNDS times (default 3, the order swapped every round) on the same display, so
# that both see the same machine. For each run: the CPU use over SECONDS (default 10)
# of real time (the threads' time on a CPU, from /proc/PID/task/*/schedstat) and the
# wakes a second of each thread (its voluntary and involuntary context switches); for
# the game also its frame intervals. At the end the medians and
# the game's CPU as a multiple of the floor's. DOSBox at its idle prompt joins each
# round when it is installed. SCALE 1 runs on a 1024 x 768 screen, 2 (the default) on
# 1600 x 1200 (ZADER_XVFB_SCREEN overrides it). The game's sound goes to SDL's dummy
# driver (ZADER_IDLE_AUDIO=disk for the disk driver, none for no device); its sound
# stays off, as it starts.
# Usage: bench/window_idle.sh [BUILD_DIR] [SECONDS] [SCALE] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build-bench}" && pwd)"
seconds="${2:-10}"
scale="${3:-2}"
rounds="${4:-3}"

if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    cmake --build "$build" --target zader zader_floor >/dev/null
    case "$scale" in
        1) screen=1024x768x24 ;;
        2) screen=1600x1200x24 ;;
        *) echo "SCALE is 1 or 2" >&2; exit 64 ;;
    esac
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 ${ZADER_XVFB_SCREEN:-$screen} -noreset" "$0" \
        "$build" "$seconds" "$scale" "$rounds"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here"/data/* "$work"/ 2>/dev/null || true
# No ships per game: the first spawn ends the game, and the game-over loop
# (boulders, saucer, display) runs from then on.
awk 'NR == 8 { print "0\r"; next } { print }' "$here/data/zaderdata" >"$work/zaderdata"
case "${ZADER_IDLE_AUDIO:-dummy}" in
    dummy) audio=(SDL_AUDIODRIVER=dummy) ;;
    disk) audio=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw") ;;
    none) audio=(SDL_AUDIODRIVER=none) ;;
    *) echo "ZADER_IDLE_AUDIO is dummy, disk or none" >&2; exit 64 ;;
esac

# Each thread of PID: its id, its name, its context switches and its time on a CPU
# (ns) so far.
threads() {
    local task
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s %s\n' "${task##*/}" "$(tr -c '[:alnum:]\n' _ <"$task/comm")" \
            "$(awk '/ctxt_switches/ { s += $2 } END { print s }' "$task/status")" \
            "$(cut -d' ' -f1 "$task/schedstat")"
    done 2>/dev/null || true
}

# Runs one program until its window is up, lets it settle for SETTLE seconds, and
# measures it over SECONDS; ends it with Escape (or SIGTERM). Prints one line
# "NAME cpu PERCENT wakes TOTAL (thread N, ...)" to "$work/results" and to stdout.
measure() {
    local name="$1" title="$2" settle="$3"
    shift 3
    cd "$work"
    env "$@" >/dev/null 2>&1 &
    local pid=$!
    local window=""
    for _ in $(seq 100); do
        window="$(xdotool search --name "$title" 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] && xdotool windowfocus --sync "$window"
    sleep "$settle"
    local start end
    threads "$pid" >"$work/threads0"
    start="$(date +%s%N)"
    sleep "$seconds"
    end="$(date +%s%N)"
    threads "$pid" >"$work/threads1"
    xdotool keydown Escape  # Escape in the game-over loop ends the program
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    xdotool keyup Escape
    kill -0 "$pid" 2>/dev/null && kill -TERM "$pid"
    wait "$pid" || true
    # A thread that started within the span counts from nothing.
    awk -v name="$name" -v ns=$((end - start)) '
        FNR == NR { switches[$1] = $3; ran[$1] = $4; next }
        {
            rate = ($3 - switches[$1]) / (ns / 1e9)
            total += rate
            cpu += $4 - ran[$1]
            list = list sprintf("%s%s %.0f", n++ ? ", " : "", $2, rate)
        }
        END {
            printf "%s cpu %.3f wakes %.0f (%s)\n", name, 100 * cpu / ns, total, list
        }' "$work/threads0" "$work/threads1" | tee -a "$work/results"
    if [ "$name" = game ]; then
        frame_intervals
    fi
}

# The game's frame intervals over the last SECONDS before its exit key.
frame_intervals() {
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
            printf "     frames: %d intervals, mean %.4f ms (%.3f%% from 12.8732), %.2f%% within 1 ms\n",
                   n, mean, 100 * (mean - 12.8732) / 12.8732, 100 * within / n
        }' "$work/frames.log"
}

game() {
    # The title, then the first wave drifting, before the measurement starts.
    measure game '^Zader$' 8 "${audio[@]}" ZADER_FRAME_LOG="$work/frames.log" "$build/zader"
}
floor() {
    measure floor '^Zader floor$' 2 "$build/zader_floor" "$scale"
}
dosbox_prompt() {
    if command -v dosbox >/dev/null; then
        measure dosbox '^DOSBox' 4 SDL_AUDIODRIVER=dummy dosbox
    fi
}

: >"$work/results"
echo "== at rest, ${scale}x, ${seconds} s a run, $rounds rounds; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
        game; floor
    else
        floor; game
    fi
    dosbox_prompt
done
awk '
    { cpu[$1, ++n[$1]] = $3; wakes[$1, n[$1]] = $5 }
    function median(a, name, k, v, i, j, t) {
        k = n[name]
        for (i = 1; i <= k; i++) v[i] = a[name, i]
        for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    END {
        split("game floor dosbox", names, " ")
        for (i = 1; i <= 3; i++) {
            name = names[i]
            if (!n[name]) continue
            printf "%s: median cpu %.2f%% of one core, %.0f wakes/s (%d runs)\n",
                   name, median(cpu, name), median(wakes, name), n[name]
        }
        if (n["game"] && n["floor"]) {
            printf "game / floor: %.2f times the cpu (round by round:", median(cpu, "game") / median(cpu, "floor")
            for (i = 1; i <= n["game"] && i <= n["floor"]; i++) printf " %.2f", cpu["game", i] / cpu["floor", i]
            printf "; target at most 1.5); game %.0f wakes/s (target at most 90)\n", median(wakes, "game")
        }
        if (n["dosbox"]) {
            printf "dosbox / floor: %.2f times the cpu\n", median(cpu, "dosbox") / median(cpu, "floor")
        }
    }' "$work/results"

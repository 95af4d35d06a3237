#!/usr/bin/env bash
# The real game in a window under Xvfb, played for SECONDS (default 30) with key
# presses sent by zader_key_sender (XTest): time from start until the title is on
# screen, CPU use of the zader process over the play, the frame intervals against the
# 12.8732 ms tick, the time from each press to the first picture showing it, and the
# peak memory. SCALE 1 runs on a 1024 x 768 screen (a 640 x 480 window), 2 on
# 1600 x 1200 (the window opens at 1280 x 960). Sound goes to SDL's disk driver
# (ZADER_BENCH_AUDIO=dummy: its dummy driver, none: no sound device). The game's sound stays off, as it starts,
# unless ZADER_BENCH_SOUND=on, which presses S as the play begins.
# Usage: bench/window_play.sh [BUILD_DIR] [SCALE] [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build-bench}" && pwd)"
scale="${2:-1}"
seconds="${3:-30}"

if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    # The helper that sees the title come up is built only on request.
    cmake --build "$build" --target zader zader_title_wait zader_key_sender >/dev/null
    case "$scale" in
        1) screen=1024x768x24 ;;
        2) screen=1600x1200x24 ;;
        *) echo "SCALE is 1 or 2" >&2; exit 64 ;;
    esac
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 $screen -noreset" "$0" "$build" "$scale" "$seconds"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/data/Colision.tbl" "$here/data/zaderdata" "$work/"
# ZADER_BENCH_AUDIO=none leaves the sound device out, to tell its share of the CPU;
# dummy plays into SDL's dummy driver, which writes nothing.
case "${ZADER_BENCH_AUDIO:-disk}" in
    disk)
        export SDL_AUDIODRIVER=disk
        export SDL_DISKAUDIOFILE="$work/audio.raw"
        ;;
    dummy) export SDL_AUDIODRIVER=dummy ;;
esac
export ZADER_FRAME_LOG="$work/frames.log"
# Read only if the backend writes it (see RESULTS.md): a line per key press, the
# realtime clock in ns when the backend took the press in and when the first present
# after the frame that read it returned. While it is written each present waits for
# the display server; ZADER_BENCH_LATENCY=off measures the CPU without it.
if [ "${ZADER_BENCH_LATENCY:-on}" = on ]; then
    export ZADER_LATENCY_LOG="$work/latency.log"
fi
now() { date +%s%N; }

# ---- start-up: the logo's cells are x 110..530, y 60..160 of the picture
cd "$work"
start="$(now)"
"$build/zader" >"$work/zader.out" 2>&1 &
pid=$!
if ! read -r shown dark window < <("$build/zader_title_wait" "$start" $((110 * scale)) \
        $((60 * scale)) $((421 * scale)) $((101 * scale)) 5000); then
    echo "the title never appeared"
    kill "$pid"
    exit 1
fi
geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
echo "scale ${scale}x: window $geometry"
echo "title on screen: $shown ms after start (not yet at $dark ms; target 200)"

# ---- play: the title lasts 80 ticks of 18.2 Hz (4.39 s), then the first game runs
while [ $(($(now) - start)) -lt 5000000000 ]; do sleep 0.05; done
xdotool windowfocus --sync "$window"
if [ "${ZADER_BENCH_SOUND:-off}" = on ]; then
    xdotool keydown s
    sleep 0.1
    xdotool keyup s
fi
hz="$(getconf CLK_TCK)"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# The context switches of all the process's threads: its wakes.
wakes() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
wakes0="$(wakes)"
ticks0="$(ticks)"
play0="$(now)"
# The presses come from one X connection kept open, each timed right before it is
# sent: a new xdotool process for each would add its own start-up to every press.
presses="$("$build/zader_key_sender" "$seconds" "$work/presses")"
ticks1="$(ticks)"
play1="$(now)"
wakes1="$(wakes)"
hwm="$(awk '/^VmHWM/ { print $2 " " $3 }' "/proc/$pid/status")"
xdotool keydown Escape  # ends the game; held, it also ends the game-over loop
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
xdotool keyup Escape
kill -0 "$pid" 2>/dev/null && kill -TERM "$pid"
wait "$pid" || true

awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v ns=$((play1 - play0)) -v p="$presses" \
    -v target=$((scale * 3)) 'BEGIN {
    printf "cpu: %.2f%% of one core over %.1f s of play, %d key presses (target %d%%)\n",
           100 * t / hz / (ns / 1e9), ns / 1e9, p, target }'
awk -v w=$((wakes1 - wakes0)) -v ns=$((play1 - play0)) \
    'BEGIN { printf "wakes: %.0f a second, all threads\n", w / (ns / 1e9) }'
echo "peak memory: VmHWM $hwm"
# The frames that ended within the play, their clock taken from the program's start:
# each interval's deviation from the tick, sorted for the 99th percentile.
awk -v lo=$((play0 - start)) -v hi=$((play1 - start)) '$1 >= lo && $1 <= hi' \
    "$ZADER_FRAME_LOG" >"$work/play_frames.log"
awk -v tick=12.8732 'NR > 1 { d = ($1 - last) / 1e6; print d, (d > tick ? d - tick : tick - d) }
    { last = $1 }' "$work/play_frames.log" | sort -k2,2g >"$work/deviations"
awk -v tick=12.8732 '{ sum += $1; dev[NR] = $2 }
    END {
        if (NR < 1) { print "frames: none logged"; exit 1 }
        mean = sum / NR
        k = int(0.99 * NR + 0.999999)
        printf "frames: %d intervals, mean %.4f ms (%+.4f%% from %.4f; target 0.1%%), " \
               "p99 deviation %.3f ms (target 1), worst %.3f ms\n",
               NR, mean, 100 * (mean - tick) / tick, tick, dev[k], dev[NR]
    }' "$work/deviations"
if [ -s "${ZADER_LATENCY_LOG:-}" ]; then
    # Each press goes with the first log line taken in after it; a line serves one
    # press only.
    sort -n "$ZADER_LATENCY_LOG" >"$work/latency.sorted"
    sort -n "$work/presses" | awk -v file="$work/latency.sorted" '
        BEGIN {
            while ((getline line < file) > 0) {
                split(line, f, " "); n++; takenIn[n] = f[1]; shown[n] = f[2]
            }
            at = 1
        }
        {
            while (at <= n && takenIn[at] < $1) at++
            if (at <= n) { print (shown[at] - $1) / 1e6; at++ }
        }' | sort -g | awk '{ v[NR] = $1 }
        END {
            if (NR == 0) { print "key to present: no press matched"; exit }
            k = int(0.99 * NR + 0.999999)
            printf "key to present: %d presses, median %.2f ms, p99 %.2f ms (target 14), " \
                   "worst %.2f ms\n", NR, v[int((NR + 1) / 2)], v[k], v[NR]
        }'
else
    echo "key to present: not measured (ZADER_BENCH_LATENCY=off, or no ZADER_LATENCY_LOG written)"
fi

#!/usr/bin/env bash
# The window ends when its X server goes away: in the game-over loop, with the audio
# thread resting on its condition variable, the server is ended under it, and the game
# must be gone within 30 s, with a non-zero exit code and a line saying the display
# went away. Run without a sound device, with the dummy driver and with the disk
# driver (the last two keep a device, asked for by name, so the audio thread runs).
# Usage: lost_display.sh ZADER DATA_DIR
set -euo pipefail
zader="$(readlink -f "$1")"
data="$(readlink -f "$2")"
work="$(mktemp -d)"
xvfb=""
pid=""
cleanup() {
    [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$*"
    [ ! -f "$work/err" ] || cat "$work/err"
    exit 1
}
source "$(dirname "$(readlink -f "$0")")/window_support.sh"

# The audio thread (SDL's "SDLAudioP...") of `pid` sleeps on a futex: the schedule's
# rest, since the dummy and disk drivers sleep between buffers in a timed wait.
audio_rests() {
    local task
    for task in /proc/"$pid"/task/*; do
        case "$(cat "$task/comm" 2>/dev/null)" in
            SDLAudio*) grep -q futex "$task/wchan" 2>/dev/null && return 0 ;;
        esac
    done
    return 1
}

# MODE: none (no sound device), dummy or disk.
run() {
    local mode="$1" display window
    rm -rf "$work/game" && mkdir "$work/game" && cd "$work/game"
    cp "$data/Colision.tbl" .
    # One ship a game, so that a hyperspace jump that ends in an explosion ends it.
    printf '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n1\r\n1\r\n' >zaderdata
    exec 3>"$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 2>/dev/null &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 200); do
        display="$(cat "$work/display")"
        [ -n "$display" ] && break
        sleep 0.05
    done
    [ -n "$display" ] || fail "$mode: Xvfb gave no display"
    export DISPLAY=":$display"
    local driver="$mode"
    [ "$mode" != none ] || driver=none-such  # no driver of that name: no sound at all
    SDL_AUDIODRIVER="$driver" SDL_DISKAUDIOFILE="$work/game/audio.raw" ZADER_MESSAGE_BOX=0 \
        "$zader" >"$work/out" 2>"$work/err" &
    pid=$!
    window="$(find_zader_window 400)"
    [ -n "$window" ] || fail "$mode: no window called Zader"
    xdotool windowfocus --sync "$window"
    # Jump until the game is over: its record is kept in best/ as the game-over loop
    # begins (the title takes no keys, so the first jumps may be lost).
    local over=""
    for _ in $(seq 300); do
        xdotool keydown Down
        sleep 0.1
        xdotool keyup Down
        for _ in $(seq 10); do
            if compgen -G "best/*.rec" >/dev/null; then
                over=1
                break 2
            fi
            sleep 0.05
        done
    done
    [ -n "$over" ] || fail "$mode: the game never ended"
    if [ "$mode" != none ]; then
        local rested=""
        for _ in $(seq 200); do
            if audio_rests; then
                rested=1
                break
            fi
            sleep 0.05
        done
        [ -n "$rested" ] || fail "$mode: the audio thread never rested"
    fi
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
    local gone=""
    for _ in $(seq 300); do
        # An ended child stays a zombie until waited for: that counts as gone.
        if ! kill -0 "$pid" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ]; then
            gone=1
            break
        fi
        sleep 0.1
    done
    [ -n "$gone" ] || fail "$mode: the game was still there 30 s after its display went away"
    local status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -ne 0 ] || fail "$mode: exit status 0 after the display went away"
    grep -q '^zader: the display went away' "$work/err" ||
        fail "$mode: no word on standard error that the display went away"
    echo "$mode: ended with $status"
}

run none
run dummy
run disk
echo "lost display: ok"

# Shared by the window tests (sourced): finding the game's window under Xvfb, and
# following the game on its own clock through the window's status file.
#
# Every Xvfb these tests start runs with -noreset. Without it the server resets when
# its last client leaves (an xdotool that has just looked for the window), and a game
# connecting in that moment is refused its display: it then finds only the offscreen
# driver and aborts with a graphics error.
#
# The status: a test exports ZADER_STATUS_FILE, and the window rewrites that file at
# every wait poll and frame end with one JSON line (backends/sdl/sdl_parts.h): "beat"
# (the notes so far), "frames", "polls", "phase", "gamesEnded", "keys" (presses and
# releases taken in), "replay", "fast" and "window". The helpers below wait on it;
# they set `status` to the line last read, and fail() when the game does not get there.
# `pid`, when set, is the game: the waits stop as soon as it has gone.

# Runs the test again inside an Xvfb of its own with a SCREEN of WIDTHxHEIGHTxDEPTH,
# unless it already runs inside one:  under_xvfb 1024x768x24 "$0" "$@"
under_xvfb() {
    local screen="$1"
    shift
    if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
        ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 $screen -noreset" "$@"
    fi
}

# What a window test starts with: a work folder in `work`, removed at the end with the
# game (`pid`, when set) stopped first; SDL's dummy audio; no message box.
start_window_test() {
    work="$(mktemp -d)"
    pid=""
    trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
    export SDL_AUDIODRIVER=dummy ZADER_MESSAGE_BOX=0
}

# A test's failure: its reason, and exit 1 (unless the test has a fail of its own).
if ! declare -F fail >/dev/null; then
    fail() {
        echo "$*"
        exit 1
    }
fi

# Prints the number of lit pixels in the title's logo (x 110..530, y 60..160) of WINDOW
# once there are more than 100, trying for 4 s; the last count when there never are.
title_lit() {
    local lit=0
    for _ in $(seq 40); do
        lit="$(xwd -silent -id "$1" | convert xwd:- -crop 420x101+110+60 -threshold 50% \
            -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)"
        [ "$lit" -gt 100 ] && break
        sleep 0.1
    done
    echo "$lit"
}

# The id of the message box called Zader in `box`, once it shows (10 s at most; found
# through xwininfo, since xdotool's search does not see a box's title). Fails naming
# WHAT the box was for when none comes.
wait_message_box() {
    box=""
    for _ in $(seq 200); do
        box="$(xwininfo -root -tree | awk '$2 == "\"Zader\":" { print $1; exit }' || true)"
        [ -n "$box" ] && return 0
        sleep 0.05
    done
    fail "no message box for $1"
}

# Closes the box as a player does (focused, then Return) once it is plain that the
# program `pid` waits for it: the box is still there and so is the program after the
# focus. `status` is then the program's exit status; it must end within 20 s.
close_message_box() {
    xdotool windowfocus --sync "$box"
    xwininfo -id "$box" >/dev/null 2>&1 || fail "the box closed by itself"
    kill -0 "$pid" 2>/dev/null || fail "the program did not wait for the box"
    xdotool key Return
    for _ in $(seq 400); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && fail "the box did not close on Return"
    status=0
    wait "$pid" || status=$?
    pid=""
}

# Prints the id of the window called Zader once it is there, waiting up to TRIES
# times 50 ms (default 200: 10 s); prints nothing when it never comes.
find_zader_window() {
    local window=""
    for _ in $(seq "${1:-200}"); do
        window="$(xdotool search --name '^Zader$' 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && break
        sleep 0.05
    done
    echo "$window"
}

# The window called Zader, focused, in `window`; fails when it never comes (20 s on a
# loaded machine) or the game has gone. A window found before it is mapped cannot have
# the focus yet (X answers BadMatch).
focus_zader_window() {
    window="$(find_zader_window 400)"
    if [ -z "$window" ] && [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
        fail "the game ended before its window showed"
    fi
    [ -n "$window" ] || fail "no window called Zader"
    for _ in $(seq 200); do
        xdotool windowfocus --sync "$window" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "the window called Zader never took the focus"
}

# A new data directory DIR as the tests' sessions start: the hit tables, and settings
# of one ship a game, so that a hyperspace jump that ends in an explosion ends the game.
# Needs `data`.
fresh() {
    rm -rf "$1" && mkdir -p "$1" && cd "$1"
    cp "$data/Colision.tbl" .
    printf '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n1\r\n1\r\n' >zaderdata
}

# A dump of the program's last line but one (or a record's "# final" line) without what
# follows the wall clock: the clock's ms and lastTick.
same_state() {
    sed -E 's/^# final //; s/"ms":[0-9.]+,//; s/"lastTick":[0-9]+,//'
}

# Reads the status afresh into `status` (empty while the window has written none).
read_status() {
    status=""
    if [ -f "$ZADER_STATUS_FILE" ]; then
        status="$(<"$ZADER_STATUS_FILE")"
    fi
}

# The value of FIELD in the status last read (empty when there is none yet).
field() {
    if [[ $status =~ \"$1\":\"?([a-z0-9]+) ]]; then
        echo "${BASH_REMATCH[1]}"
    fi
}

# Waits until the shell CONDITION holds over the status (read afresh before each test),
# for at most 3,000 tries 20 ms apart; fails naming the condition when it never does,
# or at once when the game has gone.
wait_until() {
    local try
    for try in $(seq 3000); do
        read_status
        if [ -n "$status" ] && eval "$1"; then
            return 0
        fi
        if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
            fail "the game ended while waiting for: $1 (status: $status)"
        fi
        sleep 0.02
    done
    fail "the game never got to: $1 (status: $status)"
}

# Waits until the game is in PHASE (title, play, gameover, help).
wait_phase() {
    wait_until "[ \"\$(field phase)\" = $1 ]"
}

# Waits for N more notes of the window (wait polls and frame ends).
wait_beats() {
    wait_until true
    local until=$(($(field beat) + $1))
    wait_until "[ \"\$(field beat)\" -ge $until ]"
}

# Waits until the window has taken in N more key events than `keys` counted.
wait_keys() {
    wait_until "[ \"\$(field keys)\" -ge $((keys + $1)) ]"
}

# KEY pressed in the focused window and released once the window has taken it in and
# BEATS more notes have passed (default 7, a tenth of a second of frames), so that the
# game's frames or its key wait see it held; then 10 notes without it.
hold() {
    wait_until true
    keys="$(field keys)"
    xdotool keydown "$1"
    wait_keys 1
    wait_beats "${2:-7}"
    xdotool keyup "$1"
    wait_keys 2
    wait_beats 10
}

# Hyperspace (the key Down in the tests' settings) until the game's one ship is lost in
# an explosion at a re-entry and the game-over display shows. A jump lasts 50 frames and
# one in three ends in an explosion: each try waits 55 frames, and 150 tries leave the
# ship alive about once in 10^26.
jump_until_lost() {
    local jump frames
    for jump in $(seq 150); do
        read_status
        [ "$(field phase)" = gameover ] && return 0
        hold Down
        frames=$(($(field frames) + 55))
        wait_until "[ \"\$(field phase)\" = gameover ] || [ \"\$(field frames)\" -ge $frames ]"
    done
    wait_phase gameover
}

# Escape held until the game has ended (in play it ends the game, and in the game-over
# display the program), then let go. Fails when the program does not end.
hold_escape_to_quit() {
    xdotool keydown Escape
    local try
    for try in $(seq 1500); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.02
    done
    xdotool keyup Escape
    if kill -0 "$pid" 2>/dev/null; then
        fail "Escape held did not end the program (status: $(<"$ZADER_STATUS_FILE"))"
    fi
}

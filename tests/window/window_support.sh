# Shared by the window tests (sourced): finding the game's window under Xvfb.
#
# Every Xvfb these tests start runs with -noreset. Without it the server resets when
# its last client leaves (an xdotool that has just looked for the window), and a game
# connecting in that moment is refused its display: it then finds only the offscreen
# driver and aborts with a graphics error.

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

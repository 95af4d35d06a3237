#!/usr/bin/env bash
# The window's own comforts under Xvfb, with no window manager, on the help screen
# (which stands still until a key; the title, for 4.4 s only):
# - the window has its icon, 128 x 128;
# - F12 writes a screenshot into screenshots/ of the data directory and says where;
#   it is the picture exactly as zader-sim's png command writes it;
# - Alt+Enter, which no window manager grants here, leaves the picture at twice the
#   size in the unchanged 1280 x 960 window, and so does going back; under a window
#   manager (matchbox) it asks for full screen, which the manager grants, and the
#   second Alt+Enter asks for the window back;
# - --integer-scale in a window of 1000 x 700 shows the picture at 1x, centred;
#   without it the picture fills the height;
# - with F12 defined as a control, F12 is that control and takes no screenshot.
# Usage: window_comforts.sh ZADER ZADER_SIM DATA_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/window_support.sh"
under_xvfb 1600x1200x24 "$0" "$@"
zader="$(readlink -f "$1")"
sim="$(readlink -f "$2")"
data="$(readlink -f "$3")"
start_window_test
export XDG_DATA_HOME="$work/home" ZADER_STATUS_FILE="$work/status"
cp "$data/Colision.tbl" "$data/zaderdata" "$work/"
cd "$work"

start() {  # OPTIONS...: starts zader and finds its window
    rm -f "$ZADER_STATUS_FILE"
    "$zader" "$@" >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    focus_zader_window
}
help_screen() {  # from the title to the help screen, shown
    wait_phase play
    hold F1
    wait_phase help
    wait_beats 3  # the screen is drawn before the key wait, whose first poll shows it
}
stop() {
    kill -TERM "$pid"
    wait "$pid" || fail "zader exited with $? when closed"
    pid=""
}
# The box around the lit pixels, as WxH+X+Y.
lit_box() {
    xwd -silent -id "$window" | convert xwd:- -threshold 50% -format '%@' info:
}
scaled() {  # BOX FACTOR X Y: the box scaled and moved
    echo "$1" | awk -F'[x+]' -v f="$2" -v dx="$3" -v dy="$4" \
        '{ printf "%dx%d+%d+%d\n", $1 * f, $2 * f, $3 * f + dx, $4 * f + dy }'
}
# Waits until the lit pixels show the box BOX: the X server draws what the window sent
# in its own time. Fails with WHAT when it never does.
shows() {  # BOX WHAT
    local box=""
    for _ in $(seq 100); do
        box="$(lit_box)"
        [ "$box" = "$1" ] && return 0
        sleep 0.05
    done
    fail "$2: the picture is at $box, expected $1"
}
# Alt+Enter, taken in by the window, and the notes of 20 more waits and frame ends
# after it, where the window answers what it asked for.
alt_enter() {
    wait_until true
    keys="$(field keys)"
    xdotool key alt+Return
    wait_keys 4
    wait_beats 20
}

# The help screen as zader-sim draws it (F1 held into the key wait).
printf 'ms 5000\ndown 59\nframes 1\npolls 1\nup 59\nidle\npng help.png\nquit\n' |
    "$sim" >/dev/null
shown="$(convert help.png -threshold 50% -format '%@' info:)"

# ---- icon, screenshot, full screen not granted
start
geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
[ "$geometry" = 1280x960 ] || fail "window is $geometry, expected 1280x960"
# The icon is set right after the window is made, which a loaded machine may show late.
has_icon=""
for _ in $(seq 100); do
    if xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (128 x 128):'; then
        has_icon=1
        break
    fi
    sleep 0.05
done
[ -n "$has_icon" ] || fail "the window has no 128 x 128 icon"
help_screen
xdotool key F12
shot=""
for _ in $(seq 200); do
    shot="$(ls "$work/home/zader/screenshots/"*.png 2>/dev/null | head -1 || true)"
    [ -n "$shot" ] && break
    sleep 0.05
done
[ -n "$shot" ] || fail "F12 wrote no screenshot"
said=""  # once said, the file is whole
for _ in $(seq 200); do
    grep -qx "screenshot: $shot" out.txt && said=1 && break
    sleep 0.05
done
[ -n "$said" ] || fail "standard output does not say where: $(cat out.txt)"
cmp -s "$shot" help.png || fail "the screenshot is not the picture zader-sim writes"
shows "$(scaled "$shown" 2 0 0)" "2x, help screen at $shown"
alt_enter
shows "$(scaled "$shown" 2 0 0)" "after Alt+Enter"
alt_enter
shows "$(scaled "$shown" 2 0 0)" "back from Alt+Enter"

# ---- the 4:3 fit, and integer scaling beside it
xdotool windowsize --sync "$window" 1000 700
wait_until '[ "$(field window)" = 1000x700 ]'
# The picture in the new size, once the X server has drawn it (a bounded wait).
tall="$(echo "$shown" | awk -F'[x+]' '{ print int($2 * 1.4) }')"
for _ in $(seq 100); do
    box="$(lit_box)"
    [ "$(echo "$box" | awk -F'[x+]' '{ print $2 }')" -gt "$tall" ] && break
    sleep 0.05
done
[ "$box" != "$(scaled "$shown" 1 180 110)" ] || fail "without --integer-scale the picture stays at 1x"
height="$(echo "$box" | awk -F'[x+]' '{ print $2 }')"
[ "$height" -gt "$tall" ] ||
    fail "without --integer-scale the picture is not scaled to the window ($box)"
stop
start --integer-scale
help_screen
xdotool windowsize --sync "$window" 1000 700
wait_until '[ "$(field window)" = 1000x700 ]'
shows "$(scaled "$shown" 1 180 110)" "integer scale"
stop

# ---- F12 as the fire key
rm -rf "$work/home/zader/screenshots"
printf '75\r\n77\r\n88\r\n72\r\n80\r\n49\r\n28\r\n3\r\n1\r\n' >zaderdata
start --record "$work/f12.sim"
wait_phase play
hold F12
stop
[ ! -e "$work/home/zader/screenshots" ] || fail "F12 took a screenshot while it is the fire key"
grep -qx 'down 88' "$work/f12.sim" || fail "F12 did not reach the game as the fire key"

# ---- full screen granted by a window manager
cp "$data/zaderdata" .
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
manager=$!
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "$manager" 2>/dev/null; rm -rf "$work"' EXIT
start
fullscreen() {  # yes when the window manager shows the window full screen
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && echo yes || echo no
}
[ "$(fullscreen)" = no ] || fail "the window starts full screen"
for expected in yes no; do
    xdotool key alt+Return
    for _ in $(seq 200); do
        [ "$(fullscreen)" = "$expected" ] && break
        sleep 0.05
    done
    [ "$(fullscreen)" = "$expected" ] || fail "after Alt+Enter full screen is not $expected"
done
stop
echo "window comforts: ok (icon, screenshot, full screen not granted and granted, integer scale," \
    "F12 as a control)"

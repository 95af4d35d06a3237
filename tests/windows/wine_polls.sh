#!/usr/bin/env bash
# The frame wait sleeps under Wine: zader.exe and the native zader, side by side under
# Xvfb, each record 5 s of the title and 10 s of the game-over loop (no ships per game,
# so the first spawn ends the game), and the record made under Wine holds no more key
# polls than the native one: a wait that spun would add thousands. Each one's share of
# a core over the 10 s is printed (bench/RESULTS.md keeps the figures).
#   wine_polls.sh ZADER_EXE NATIVE_ZADER DATA_DIR
set -euo pipefail
if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x768x24 -noreset" "$0" "$@"
fi
here="$(dirname "$(readlink -f "$0")")"
source "$here/wine_support.sh"
exe="$(readlink -f "$1")" native="$(readlink -f "$2")" data="$(readlink -f "$3")"
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy ZADER_MESSAGE_BOX=0
fail() { echo "$*"; exit 1; }

declare -A pid ticks
for side in native wine; do
    mkdir "$work/$side"
    cp "$data/Colision.tbl" "$work/$side/"
    awk 'NR == 8 { print "0\r"; next } { print }' "$data/zaderdata" >"$work/$side/zaderdata"
done
(cd "$work/native" && exec "$native" --record "$work/native.sim" >/dev/null 2>&1) &
pid[native]=$!
(cd "$work/wine" && exec "$wine" "$exe" --record "$work/wine.sim" >/dev/null 2>&1) &
pid[wine]=$!
pids=("${pid[native]}" "${pid[wine]}")
# Both windows, before the clock starts.
for _ in $(seq 200); do
    [ "$(xdotool search --name '^Zader$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.05
done
[ "$(xdotool search --name '^Zader$' 2>/dev/null | wc -l)" -ge 2 ] || fail "not two windows called Zader"
sleep 5  # the title
hz="$(getconf CLK_TCK)"
for side in native wine; do
    ticks[$side]="$(awk '{ print $14 + $15 }' "/proc/${pid[$side]}/stat")"
done
start="$(date +%s%N)"
sleep 10
end="$(date +%s%N)"
for side in native wine; do
    ticks[$side]=$(($(awk '{ print $14 + $15 }' "/proc/${pid[$side]}/stat") - ticks[$side]))
done
# Each closed as a player closes it, without a key: a key sent to one window could
# reach the other, as Wine takes the focus back while it runs. SDL takes SIGTERM as the
# closing of the native window; taskkill sends Wine's window the same message.
kill -TERM "${pid[native]}"
"$wine" taskkill /im zader.exe >/dev/null 2>&1 || true
for side in native wine; do
    wait "${pid[$side]}" || fail "$side: exit status $? after closing"
done
pids=()
polls() {  # RECORD: the key polls it holds
    awk '$1 == "polls" { n += $2 } END { print n + 0 }' "$1"
}
cpu() {  # SIDE
    awk -v t="${ticks[$1]}" -v hz="$hz" -v ns=$((end - start)) \
        'BEGIN { printf "%.1f %%", 100 * t / hz / (ns / 1e9) }'
}
for side in native wine; do
    grep -q '^# final {' "$work/$side.sim" || fail "$side: the record has no final dump"
done
native_polls="$(polls "$work/native.sim")" wine_polls="$(polls "$work/wine.sim")"
[ "$wine_polls" -le "$native_polls" ] ||
    fail "the record under Wine holds $wine_polls polls, the native one $native_polls"
echo "waits under Wine: ok ($wine_polls polls, natively $native_polls; CPU in the" \
    "game-over loop: $(cpu wine) of a core under Wine, $(cpu native) natively)"

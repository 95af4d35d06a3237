#!/usr/bin/env bash
# zader.exe and the player's folder under Wine, unpacked into a folder whose name holds
# a space and a letter outside ASCII. Started from that folder, from C:\ and from
# another such folder without data files, --best lists the game kept in
# %APPDATA%\Zader\best. --replay-best from the program's folder, and from C:\
# --replay of a relative FILE (taken from %APPDATA%\Zader), show a kept game whose
# session saved other settings, and leave %APPDATA%\Zader\zaderdata byte for byte as
# it was; F12 during a replay writes a screenshot into %APPDATA%\Zader\screenshots.
# --version without standard handles (as a double click starts it) shows a message
# box, and none with ZADER_MESSAGE_BOX=0.
#   wine_player.sh ZADER_EXE SOURCE_DIR
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
source "$here/../window/window_support.sh"
under_xvfb 1024x768x24 "$0" "$@"
source "$here/wine_support.sh"
exe="$(readlink -f "$1")" source_dir="$(readlink -f "$2")"
start_window_test

folder="$work/Spiel Größe"
elsewhere="$WINEPREFIX/drive_c/Andere Übung"
mkdir -p "$folder" "$elsewhere"
cp "$exe" "$(dirname "$exe")/SDL2.dll" "$source_dir"/data/* "$folder/"
player="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Zader"
rm -rf "$player" "$elsewhere"/*
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work" "$player" "$elsewhere"' EXIT

# ---- --best from anywhere
(cd "$folder" && "$wine" zader.exe --best >"$work/none.out" 2>&1) || fail "--best failed"
grep -q '(no game kept yet)' "$work/none.out" ||
    fail "--best with none kept: $(cat "$work/none.out")"
[ -f "$player/zaderdata" ] || fail "--best made no %APPDATA%\\Zader"
mkdir "$player/best"
kept=20261225-224631-game1.rec
cp "$source_dir/tests/records/help_save.rec" "$player/best/$kept"
cp "$source_dir/tests/records/help_save.rec" "$player/saved.rec"
printf '30\r\n32\r\n44\r\n45\r\n46\r\n47\r\n48\r\n9\r\n0\r\n' >"$player/zaderdata"
cp "$player/zaderdata" "$work/settings.before"
for start in "$folder" "$WINEPREFIX/drive_c" "$elsewhere"; do
    (cd "$start" && "$wine" "$folder/zader.exe" --best >"$work/best.out" 2>&1) ||
        fail "--best from $start failed: $(cat "$work/best.out")"
    grep -q "^ *1 .*$kept" "$work/best.out" ||
        fail "--best from ${start#"$work"/} lists: $(cat "$work/best.out")"
done

# ---- a kept game and a record shown again, the player's settings untouched
replay() {  # FROM ARGS...: zader.exe ARGS started in FROM, F12 pressed once its window is up
    local from="$1" window status=0
    shift
    (cd "$from" && exec "$wine" "$folder/zader.exe" "$@" >"$work/replay.out" 2>"$work/replay.err") &
    pid=$!
    window="$(find_zader_window 400)"
    [ -n "$window" ] || fail "$*: no window called Zader: $(cat "$work/replay.err")"
    xdotool windowfocus --sync "$window" key F12 2>/dev/null || true
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "$* exited with $status: $(cat "$work/replay.err")"
    cmp -s "$player/zaderdata" "$work/settings.before" ||
        fail "$* changed %APPDATA%\\Zader\\zaderdata: $(od -c "$player/zaderdata" | head -3)"
}
replay "$folder" --replay-best 1
replay "$WINEPREFIX/drive_c" --replay saved.rec --game 1
shots="$(ls "$player/screenshots" 2>/dev/null | grep -c '^zader-.*\.png$' || true)"
[ "$shots" -ge 1 ] || fail "no screenshot in %APPDATA%\\Zader\\screenshots: $(ls -R "$player")"
[ -z "$(ls "$elsewhere")" ] ||
    fail "zader.exe wrote into the folder it started in: $(ls "$elsewhere")"

# ---- the answers without a standard output (started as a double click starts it, by
# Wine's start, which gives no standard handles): a message box, or nothing when told so
status=0
"$wine" start /wait /unix "$folder/zader.exe" --version || status=$?
[ "$status" -eq 0 ] || fail "--version without standard output exited with $status"
(unset ZADER_MESSAGE_BOX && exec "$wine" start /wait /unix "$folder/zader.exe" --version) &
pid=$!
wait_message_box "--version without standard output"
close_message_box
[ "$status" -eq 0 ] || fail "exit status $status after the box"
echo "player's folder under Wine: ok (--best from 3 folders; 2 replays left zaderdata" \
    "as it was; $shots screenshot(s); the answer's box)"

#!/usr/bin/env bash
# The installed launcher in an installation laid out as `cmake --install` does: it
# copies the data files into the player's data directory and starts the game there;
# a data file missing from the installation is left to the game, which reports it
# with its own run-time error and exit code (the launcher stops at nothing earlier).
# Usage: installed_launcher.sh LAUNCHER ZADER DATA_DIR
set -euo pipefail
launcher="$1"
zader="$2"
data="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix/bin" "$work/prefix/libexec/zader" "$work/prefix/share/zader" "$work/home"
cp "$launcher" "$work/prefix/bin/zader"
ln -s "$zader" "$work/prefix/libexec/zader/zader"
cp "$data/zaderdata" "$work/prefix/share/zader/"  # Colision.tbl is missing

status=0
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/home" ZADER_MESSAGE_BOX=0 \
    "$work/prefix/bin/zader" </dev/null >"$work/out" 2>"$work/err" || status=$?
cat "$work/err"
[ "$status" -eq 2 ] || { echo "exit status $status, expected 2 (file not found)"; exit 1; }
grep -qx "Runtime error 2: cannot open Colision.tbl: file not found" "$work/err" ||
    { echo "not the game's report of the missing file"; exit 1; }
[ "$(wc -l <"$work/err")" -eq 1 ] || { echo "more than the game's report on stderr"; exit 1; }
cmp -s "$data/zaderdata" "$work/home/zader/zaderdata" || { echo "zaderdata was not copied"; exit 1; }

# With both files installed the launcher copies them and the game starts (and,
# without a display, stops at the graphics error).
cp "$data/Colision.tbl" "$work/prefix/share/zader/"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/home" ZADER_MESSAGE_BOX=0 \
    "$work/prefix/bin/zader" </dev/null >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || { echo "exit status $status with both files, expected 1"; exit 1; }
grep -q "^Graphics error: " "$work/out" || { echo "the game did not get to its graphics"; exit 1; }
cmp -s "$data/Colision.tbl" "$work/home/zader/Colision.tbl" || { echo "Colision.tbl not copied"; exit 1; }
echo "installed launcher: ok"

#!/usr/bin/env bash
# The installed `zader`: the game reads and writes its files in its current
# directory, so it runs in the player's own data directory, as ./play does. A data
# file missing from the installation is not copied: the game then says itself which
# file it cannot open (in a message box when started from the desktop).
set -euo pipefail
prefix="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
data="${XDG_DATA_HOME:-$HOME/.local/share}/zader"
mkdir -p "$data"
# Installed under ~/.local the two directories are one: nothing to copy then.
if [ -f "$prefix/share/zader/Colision.tbl" ] &&
    [ ! "$prefix/share/zader/Colision.tbl" -ef "$data/Colision.tbl" ]; then
    cp "$prefix/share/zader/Colision.tbl" "$data/Colision.tbl"
fi
if [ -f "$prefix/share/zader/zaderdata" ] && [ ! -e "$data/zaderdata" ]; then
    cp "$prefix/share/zader/zaderdata" "$data/zaderdata"
fi
cd "$data"
exec "$prefix/libexec/zader/zader" "$@"

#!/usr/bin/env bash
# The installed `zader`: the game reads and writes its files in its current
# directory, so it runs in the player's own data directory, as ./play does. A data
# file missing from the installation is not copied: the game then says itself which
# file it cannot open (in a message box when started from the desktop).
# Installed as bin/zader, the data are in share/zader; installed as games/zader
# (Debian's layout for games, the package's), in share/games/zader.
set -euo pipefail
bin="$(dirname "$(readlink -f "$0")")"
prefix="$(cd "$bin/.." && pwd)"
shared="$prefix/share/zader"
if [ "$(basename "$bin")" = games ]; then
    shared="$prefix/share/games/zader"
fi
data="${XDG_DATA_HOME:-$HOME/.local/share}/zader"
mkdir -p "$data"
# Installed under ~/.local the two directories are one: nothing to copy then.
if [ -f "$shared/Colision.tbl" ] && [ ! "$shared/Colision.tbl" -ef "$data/Colision.tbl" ]; then
    cp "$shared/Colision.tbl" "$data/Colision.tbl"
fi
if [ -f "$shared/zaderdata" ] && [ ! -e "$data/zaderdata" ]; then
    cp "$shared/zaderdata" "$data/zaderdata"
fi
cd "$data"
exec "$prefix/libexec/zader/zader" "$@"

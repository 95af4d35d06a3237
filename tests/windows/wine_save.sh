#!/usr/bin/env bash
# A save from the help screen under Wine over an existing zaderdata (the move over an
# old file that a plain rename cannot do there): the ships per game changed with "=",
# S saves, and the file holds byte for byte what the native zader-sim writes from the
# same keys, with its CR LF line ends as they are. The save removes a leftover temporary
# file more than a minute old and leaves none of its own.
#   wine_save.sh ZADER_SIM_EXE NATIVE_ZADER_SIM DATA_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/wine_support.sh"
exe="$(readlink -f "$1")" native="$(readlink -f "$2")" data="$(readlink -f "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
cat >"$work/save.sim" <<'SIM'
frames 5
down 59
ms 20
up 59
idle
down 13
ms 20
up 13
idle
down 31
ms 20
up 31
ms 6000
dump shipsPerGame
quit
SIM
for side in native wine; do
    mkdir "$work/$side"
    cp "$data"/* "$work/save.sim" "$work/$side/"
    touch -d '2 minutes ago' "$work/$side/zaderdata.0123abcd.tmp"
done
(cd "$work/native" && "$native" save.sim >out.txt) || fail "the native zader-sim failed"
(cd "$work/wine" && "$wine" "$exe" save.sim >out.txt 2>err.txt) ||
    fail "zader-sim.exe failed: $(cat "$work/wine/err.txt")"
cmp -s "$work/native/out.txt" "$work/wine/out.txt" ||
    fail "the outputs differ: $(diff "$work/native/out.txt" "$work/wine/out.txt")"
! cmp -s "$data/zaderdata" "$work/native/zaderdata" || fail "the keys changed no setting"
cmp "$work/native/zaderdata" "$work/wine/zaderdata" ||
    fail "zaderdata under Wine: $(od -c "$work/wine/zaderdata" | head -5)"
leftovers="$(cd "$work/wine" && ls | grep '\.tmp$' || true)"
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
echo "save under Wine: ok ($(wc -c <"$work/wine/zaderdata") bytes, as the native save)"

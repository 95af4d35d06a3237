#!/usr/bin/env bash
# Makes the Windows tests' Wine prefixes that are not there yet, side by side, and waits
# until their wineservers are done with them. A program's windows go to the display of
# the first program its prefix's server runs, so each test that opens windows under an
# Xvfb of its own has a prefix of its own. Usage: wine_prefix.sh PREFIX...
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
make_prefix() {
    ZADER_WINEPREFIX="$1"
    source "$here/wine_support.sh"
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
        "$wine" wineboot -i >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
    fi
    [ -e "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix in $WINEPREFIX"; exit 1; }
}
pids=()
for prefix in "$@"; do
    make_prefix "$prefix" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done
ZADER_WINEPREFIX="$1"
source "$here/wine_support.sh"
echo "Wine prefixes: ok ($# of $("$wine" --version))"

#!/usr/bin/env bash
# Makes the records of this folder again with the scripted player (tools/record_player.cpp),
# each in a fresh directory holding the shipped data files, as a player's session would
# start. A change of the game's behaviour shows as a failed verification of the committed
# records; only a deliberate change is a reason to make them again.
# Usage: make_records.sh BUILD_DIR
set -euo pipefail
player="$(readlink -f "$1")/zader-record-player"
here="$(dirname "$(readlink -f "$0")")"
data="$here/../../data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for plan in several-games saucer-kill hyperspace-death extra-ship help-save; do
    rm -rf "$work/run" && mkdir "$work/run" && cp "$data/Colision.tbl" "$data/zaderdata" "$work/run"
    (cd "$work/run" && "$player" "$plan" "$here/${plan//-/_}.rec")
done

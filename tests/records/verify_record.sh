#!/usr/bin/env bash
# One committed record proved by zader-sim --verify, in a directory of its own holding
# the shipped Colision.tbl and a zaderdata of other settings that the replay must leave
# alone (it replays on the settings the record carries). Its verdict is read back by
# Python's JSON parser.
# Usage: verify_record.sh ZADER_SIM DATA_DIR RECORD [NODE]  (NODE: the wasm zader-sim)
set -euo pipefail
sim="$(readlink -f "$1")"
data="$(readlink -f "$2")"
record="$(readlink -f "$3")"
node="${4:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$data/Colision.tbl" .
printf '30\r\n32\r\n44\r\n45\r\n46\r\n47\r\n48\r\n9\r\n0\r\n' >zaderdata
cp zaderdata settings.before
if [ -n "$node" ]; then
    out="$("$node" --no-experimental-fetch "$sim" --verify "$record")"
else
    out="$("$sim" --verify "$record")"
fi
echo "$out"
case "$out" in
'{"verified":true,"games":['*) ;;
*) echo "not verified"; exit 1 ;;
esac
# The verdict is JSON, printable ASCII only, and names what was proved.
LC_ALL=C grep -q '[^ -~]' <<<"$out" && { echo "a byte outside printable ASCII"; exit 1; }
python3 -c 'import json, sys
v = json.loads(sys.argv[1])
assert all(set(g["rules"]) == {"shipsPerGame", "defaultControls", "colourMode"} for g in v["games"])
assert set(v["crc32"]) == {"Colision.tbl"} and v["madeBy"] and v["replayedBy"] and "timeOfDay" in v' \
    "$out" || { echo "the verdict is no JSON of the verdict's shape"; exit 1; }
games="$(grep -c '^# game ' "$record")"
[ "$(grep -o '"game":' <<<"$out" | wc -l)" -eq "$games" ] || { echo "not every game replayed"; exit 1; }
cmp -s zaderdata settings.before || { echo "the replay wrote the player's zaderdata"; exit 1; }
[ "$(ls)" = "$(printf 'Colision.tbl\nsettings.before\nzaderdata')" ] || { echo "the replay left files: $(ls)"; exit 1; }

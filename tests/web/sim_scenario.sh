#!/usr/bin/env bash
# Runs one zader-sim scenario through the wasm zader-sim under node, in a fresh
# directory holding the shipped data files, and compares its output and exit status
# with what the native build gives (<name>.expected and its end line).
#   sim_scenario.sh NODE ZADER_SIM_JS SOURCE_DIR NAME
set -euo pipefail
node="$1" sim="$2" source="$3" name="$4"
script="$source/tests/scenarios/$name.sim"
expected="$source/tests/scenarios/$name.expected"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$source"/data/* "$work"/
seed="$(sed -n 's/^# seed //p' "$script" | head -n 1)"
status=0
(cd "$work" && "$node" --no-experimental-fetch "$sim" --seed "${seed:-1}" "$script" \
    >"$work/output" 2>/dev/null) || status=$?
end="$(grep -o '^{"end":[^}]*' "$work/output" | tail -n 1 || true)"
case "$end" in
    '{"end":"exit","code":'*) want="$(sed 's/.*"code":\([0-9]*\).*/\1/' <<<"$end")" ;;
    '{"end":"stuck"'*) want=65 ;;
    *) want=0 ;;
esac
if [ "$status" -ne "$want" ]; then
    echo "exit status $status, but the end line says $want"
    exit 1
fi
diff -u "$expected" "$work/output"

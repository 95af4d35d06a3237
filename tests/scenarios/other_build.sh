#!/usr/bin/env bash
# Runs one scenario through another build's zader-sim (the wasm one under node, the
# Windows one under Wine), in a fresh directory holding the shipped data files and the
# script, and compares its output byte for byte and its exit status with what the
# native build gives (<name>.expected and its end line). The command is run there with
# `--seed SEED NAME.sim` after it.
#   other_build.sh SOURCE_DIR NAME COMMAND...
set -euo pipefail
source="$1" name="$2"
shift 2
script="$source/tests/scenarios/$name.sim"
expected="$source/tests/scenarios/$name.expected"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$source"/data/* "$script" "$work"/
seed="$(sed -n 's/^# seed //p' "$script" | head -n 1)"
status=0
(cd "$work" && "$@" --seed "${seed:-1}" "$name.sim" >"$work/output" 2>/dev/null) ||
    status=$?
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

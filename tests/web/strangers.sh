#!/usr/bin/env bash
# Runs one case of tests/strangers/cases.txt through the wasm zader-sim under node, in a
# fresh directory holding the shipped data files, and checks its ending as the table
# gives it (tests/unit/strangers_test.cpp does the same for the native zader-sim).
#   strangers.sh NODE ZADER_SIM_JS SOURCE_DIR NAME
set -euo pipefail
node="$1" sim="$2" source="$3" name="$4"
cases="$source/tests/strangers"
row="$(grep "^$name | " "$cases/cases.txt")" || { echo "no case $name"; exit 1; }
IFS='|' read -r _ arrange status stderr_holds last_line <<<"$row"
trim() { sed -e 's/^ *//' -e 's/ *$//' <<<"$1"; }
arrange="$(trim "$arrange")" status="$(trim "$status")"
stderr_holds="$(trim "$stderr_holds")" last_line="$(trim "$last_line")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
cp "$source"/data/* "$work/run/"
cd "$work/run"
script=script.sim input=/dev/null
case "$arrange" in
    -) cp "$cases/$name.sim" script.sim ;;
    directory) mkdir script.sim ;;
    device) script=/dev/zero ;;
    fifo) mkfifo script.sim ;;
    huge) printf 'frames 1\n' >script.sim && truncate -s 65M script.sim ;;
    zero-stdin) script="" input=/dev/zero ;;
    link:*) cp "$cases/$name.sim" script.sim && printf untouched >victim &&
        ln -s victim "${arrange#link:}" ;;
    fifo:*) cp "$cases/$name.sim" script.sim && mkfifo "${arrange#fifo:}" ;;
    *) echo "unknown ARRANGE $arrange"; exit 1 ;;
esac
got=0
timeout 120 "$node" --no-experimental-fetch "$sim" ${script:+"$script"} <"$input" \
    >"$work/out" 2>"$work/err" || got=$?
fail() { echo "$name: $*"; echo "--- stderr:"; cat "$work/err"; echo "--- stdout (end):"; tail -c 400 "$work/out"; exit 1; }
[ "$got" -eq "$status" ] || fail "exit status $got, the table says $status"
if [ "$stderr_holds" != - ]; then
    grep -qF -- "$stderr_holds" "$work/err" || fail "standard error lacks: $stderr_holds"
fi
if [ "$last_line" = - ]; then
    ! grep -q '^{"end":' "$work/out" || fail "a refusal printed an end line"
else
    [[ "$(tail -n 1 "$work/out")" == "$last_line"* ]] || fail "the last line does not begin $last_line"
fi
if [ -e victim ]; then
    [ "$(cat victim)" = untouched ] && [ -L "${arrange#link:}" ] || fail "the link's file was changed"
fi
[ ! -e "$work/victim.txt" ] && [ ! -e "$work/victim.raw" ] || fail "a file was written outside the directory"
echo "$name: ok"

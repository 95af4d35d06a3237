#!/usr/bin/env bash
# Runs one zader-sim scenario through the wasm zader-sim under node and compares it
# with what the native build gives (tests/scenarios/other_build.sh).
#   sim_scenario.sh NODE ZADER_SIM_JS SOURCE_DIR NAME
set -euo pipefail
node="$1" sim="$(readlink -f "$2")" source="$3" name="$4"
exec "$source/tests/scenarios/other_build.sh" "$source" "$name" \
    "$node" --no-experimental-fetch "$sim"

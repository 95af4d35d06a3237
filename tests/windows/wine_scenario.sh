#!/usr/bin/env bash
# Runs one zader-sim scenario through zader-sim.exe under Wine and compares it byte for
# byte with what the native build gives (tests/scenarios/other_build.sh).
#   wine_scenario.sh ZADER_SIM_EXE SOURCE_DIR NAME
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/wine_support.sh"
sim="$(readlink -f "$1")" source="$2" name="$3"
exec "$source/tests/scenarios/other_build.sh" "$source" "$name" "$wine" "$sim"

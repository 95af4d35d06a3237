#!/usr/bin/env bash
# Builds the browser version (build-web/) and measures it in headless Chromium:
#   bench/web_bench.sh [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/packages.sh"
ensure_web_packages
source "$here/scripts/web_build.sh"
install_web_driver
build_web "$here/build-web"
exec node "$here/bench/web_bench.js" "$@"

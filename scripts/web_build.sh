# Shared by ./play --web and ./test: builds the browser version into build-web/ with
# emscripten (the page in build-web/page/), and installs the pinned browser driver
# of the tests from tests/web/package-lock.json when it changed.

# Debian's emscripten runs its optimiser's passes with node modules kept here.
export NODE_PATH=/usr/share/nodejs

# build_web DIR [cmake options...]
build_web() {
    local build="$1"
    shift
    # emcmake announces its cmake command line on standard error: only errors pass.
    { emcmake cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" 2>&1 >/dev/null |
        { grep -v '^configure: ' || true; }; } >&2
    cmake --build "$build" -j "$(nproc)" >/dev/null
}

# puppeteer-core only (it downloads no browser): npm ci, skipped when the installed
# modules came from this very lock file.
install_web_driver() {
    local dir="$here/tests/web"
    if cmp -s "$dir/package-lock.json" "$dir/node_modules/.zader-lock.json"; then
        return 0
    fi
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
    cp "$dir/package-lock.json" "$dir/node_modules/.zader-lock.json"
}

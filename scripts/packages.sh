# Shared by ./play and ./test: makes sure the Debian packages a step needs are there.
# Installs them with apt-get when run as root; otherwise prints the command and stops.

ensure_packages() {
    local missing=()
    local package
    local installed
    # One dpkg-query for all of them: ./play runs this before every start.
    installed=" $(dpkg-query -W -f='${Package}:${Status} ' "$@" 2>/dev/null || true)"
    for package in "$@"; do
        if [[ "$installed" != *" $package:install ok installed "* ]]; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >/dev/null
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "These packages are missing: ${missing[*]}"
        echo "Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}

BUILD_PACKAGES=(cmake make ninja-build g++ pkg-config libsdl2-dev libpng-dev)
# python3-mpmath: the ship's sine and cosine are checked against it (tests/trig/).
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps imagemagick
               libxtst-dev strace xfonts-base matchbox-window-manager nodejs
               lintian desktop-file-utils man-db dpkg-dev file python3-mpmath)
# scripts/release.sh's Debian package: Debian's build flags and dpkg-shlibdeps, and
# `file`, with which CPack finds the programs to give to dpkg-shlibdeps.
RELEASE_PACKAGES=(dpkg-dev file)
# The formatter and linter ./test pins: Debian 12's, of LLVM 14.
LINT_PACKAGES=(clang-format-14 clang-tidy-14)
# Clang's sanitizers, for ./test's second sanitizer build and the fuzz targets.
SANITIZE_PACKAGES=(clang-14 libclang-rt-14-dev)

# The Hall of fame server (board/), for ./play --web and the Debian package: HTTP, its
# two databases, JSON, SHA-256 and the compressed listings. Its tests add a throwaway
# PostgreSQL cluster.
BOARD_PACKAGES=(libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev libssl-dev
                libbrotli-dev zlib1g-dev)
BOARD_TEST_PACKAGES=(postgresql)

# The browser build and its tests: emcc, node for the optimiser and the tests, terser
# to make the page's scripts small, and Chromium for the tests to drive. npm comes
# with some builds of nodejs and is a package of its own with Debian's.
WEB_PACKAGES=(emscripten nodejs terser chromium)
ensure_web_packages() {
    ensure_packages "${WEB_PACKAGES[@]}"
    if ! command -v npm >/dev/null; then
        ensure_packages npm
    fi
}

# The Windows build and its tests: Debian's mingw-w64 with POSIX threads, its zlib,
# dpkg-source to unpack the Debian source packages of SDL2 and libpng, and Wine.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine64)

#!/usr/bin/env bash
# Makes the downloads in dist/, each named by the version of CMakeLists.txt's project():
#   zader_VERSION_amd64.deb             the Debian package (build-deb/, hardened), with
#                                       the Hall of fame server zader-board
#   zader-VERSION-windows-x86_64.zip    the Windows build (scripts/windows_build.sh)
#   zader-VERSION-web.tar.gz            the page as served, from build-web/, and LICENSE
# Usage: scripts/release.sh [deb] [windows] [web]    (all three without a word)
# ZADER_MAINTAINER="Name <address>" names the package's maintainer; without it, git's
# user.name and user.email do. The downloads are reproducible: the same tree gives the
# same bytes in any folder. SOURCE_DATE_EPOCH, if set, dates every file in them;
# otherwise the last commit does. No build folder reaches a binary (-ffile-prefix-map)
# and no Windows program carries the time it was linked.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/packages.sh"
source "$here/scripts/build_paths.sh"
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null ||
    date +%s)}"
export SOURCE_DATE_EPOCH

version="$(sed -n 's/^project(zader VERSION \([0-9][0-9.]*\) .*/\1/p' "$here/CMakeLists.txt")"
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
dist="$here/dist"
jobs="$(nproc)"

# ---------------------------------------------------------------- the Debian package

# A build folder of its own with Debian's hardening flags (all of them), CMake adding
# none of its own (build type None, as Debian builds its packages); CPack's DEB
# generator then installs it as Debian lays out a game, strips it and writes the
# package with the dependencies dpkg-shlibdeps finds. The package carries zader-board
# (the board is for Linux hosts: the Windows zip does not).
release_deb() {
    ensure_packages "${BUILD_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}" "${BOARD_PACKAGES[@]}"
    local build="$here/build-deb"
    local cxxflags ldflags
    cxxflags="$(cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
    cxxflags+=" $(cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
    ldflags="$(cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
    local maintainer=()
    if [ -n "${ZADER_MAINTAINER:-}" ]; then
        maintainer=("-DZADER_MAINTAINER=$ZADER_MAINTAINER")
    fi
    # Debian's flags map the tree to "." already; the layers, once configured, too.
    local pass
    for pass in layers maps; do
        cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=None -DZADER_TESTS=OFF \
            -DZADER_BOARD=ON -DZADER_DEBIAN_LAYOUT=ON "-DCMAKE_CXX_FLAGS=$cxxflags" \
            "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "${maintainer[@]}" >"$build.configure.log" 2>&1 ||
            { cat "$build.configure.log" >&2; exit 1; }
        [ "$pass" = maps ] || cxxflags+="$(layer_prefix_maps "$build")"
    done
    rm -f "$build.configure.log"
    cmake --build "$build" -j "$jobs" >/dev/null
    local arch name
    arch="$(dpkg --print-architecture)"
    name="zader_${version}_${arch}.deb"
    rm -rf "$build/cpack"
    (cd "$build" && cpack -G DEB -B "$build/cpack" >"$build/cpack.log" 2>&1) ||
        { cat "$build/cpack.log" >&2; exit 1; }
    [ -f "$build/cpack/$name" ] || { echo "release.sh: cpack wrote no $name" >&2; exit 1; }
    cp "$build/cpack/$name" "$dist/$name"
    echo "$dist/$name"
}

# ---------------------------------------------------------------- the Windows zip

# Made by the Windows build's own script when the tree has it: scripts/windows_build.sh
# defines windows_release, which writes the zip to the path it is given.
release_windows() {
    local zip="$dist/zader-$version-windows-x86_64.zip"
    if [ -f "$here/scripts/windows_build.sh" ]; then
        source "$here/scripts/windows_build.sh"
    fi
    if ! declare -F windows_release >/dev/null; then
        echo "release.sh: no Windows build in this tree (scripts/windows_build.sh's" \
            "windows_release): the zip is skipped" >&2
        return 0
    fi
    windows_release "$zip"
    [ -f "$zip" ] || { echo "release.sh: windows_release wrote no $zip" >&2; exit 1; }
    echo "$zip"
}

# ---------------------------------------------------------------- the page's archive

# build-web/page/ as any static host serves it, with LICENSE, in one folder named by
# the version; the same bytes for the same files (names sorted, owner root, modes
# 644 and 755, the files' time the last commit's, gzip without name or time).
release_web() {
    source "$here/scripts/web_build.sh"
    ensure_web_packages
    build_web "$here/build-web"
    local top="zader-$version-web"
    local archive="$dist/$top.tar.gz"
    local stage epoch
    stage="$(mktemp -d)"
    mkdir "$stage/$top"
    cp -R "$here/build-web/page/." "$stage/$top/"
    cp "$here/LICENSE" "$stage/$top/"
    find "$stage/$top" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
    epoch="${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}"
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
        -C "$stage" -cf - "$top" | gzip -9n >"$archive.new"
    rm -rf "$stage"
    mv "$archive.new" "$archive"
    echo "$archive"
}

what=("$@")
[ ${#what[@]} -gt 0 ] || what=(deb windows web)
for item in "${what[@]}"; do
    case "$item" in
    deb | windows | web) ;;
    *) echo "usage: scripts/release.sh [deb] [windows] [web]" >&2; exit 64 ;;
    esac
done
mkdir -p "$dist"
for item in "${what[@]}"; do
    "release_$item"
done

# Shared by ./test and scripts/release.sh: cross-builds the Windows version with Debian's
# mingw-w64. SDL2 and libpng are built from Debian's own source packages, fetched with
# apt-get through a list of its own in the build folder (the machine's apt configuration
# is left alone), at the versions scripts/windows_libraries.txt pins, each built once into
# the build folder's cache/NAME-VERSION; zlib is Debian's libz-mingw-w64-dev.
#   windows_build DIR [cmake options...]  the game into DIR: zader.exe, zader-sim.exe, SDL2.dll
#                                         (-DZADER_NATIVE_BUILD=NATIVE_DIR adds the Wine tests)
#   windows_zip DIR DEST                  DEST/zader-VERSION-windows-x86_64.zip from DIR's build
#   windows_release ZIP                   both into build-windows/, the zip to the path ZIP
#                                         (for scripts/release.sh)
# Both need `here` (the top of the tree) set, and the packages of WINDOWS_PACKAGES.
# The same tree gives the same bytes in any folder: no build folder reaches a binary
# (-ffile-prefix-map), no program or DLL carries the time it was linked or stripped,
# and the zip's entries are sorted and dated SOURCE_DATE_EPOCH (the last commit's time
# without it).

source "$here/scripts/build_paths.sh"
windows_triplet=x86_64-w64-mingw32
# How the libraries are built: a library in the cache built another way is built again.
windows_recipe="reproducible 2"
# No link time in a program or DLL; strip, which would write the time it ran, is run
# with SOURCE_DATE_EPOCH=0 to write none either.
windows_linked="-Wl,--no-insert-timestamp"

# The mirrors the machine's own apt sources name for Debian and its security updates.
windows_mirrors() {
    local files=() uris
    shopt -s nullglob
    files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
    shopt -u nullglob
    uris="$(for file in "${files[@]}"; do
        [ -r "$file" ] || continue
        sed -n -e 's/^URIs:[[:space:]]*//p' \
            -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' "$file"
    done | tr ' ' '\n' | sed 's,/*$,,')"
    windows_debian="$(grep -m1 '/debian$' <<<"$uris" || echo http://deb.debian.org/debian)"
    windows_security="$(grep -m1 '/debian-security$' <<<"$uris" ||
        echo http://deb.debian.org/debian-security)"
}

# Fetches the source package PACKAGE at VERSION into DIR/src (apt's own folders in DIR).
windows_fetch() {
    local apt="$1" package="$2" version="$3"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    windows_mirrors
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/src"
    cat >"$apt/sources.list" <<LIST
deb-src [signed-by=$keyring] $windows_debian bookworm main
deb-src [signed-by=$keyring] $windows_debian bookworm-updates main
deb-src [signed-by=$keyring] $windows_security bookworm-security main
LIST
    local options=(-q -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    if [ "$(id -u)" -eq 0 ]; then
        options+=(-o APT::Sandbox::User=root)
    fi
    if [ ! -e "$apt/updated" ]; then
        apt-get "${options[@]}" update >"$apt/update.log" 2>&1 ||
            { cat "$apt/update.log" >&2; return 1; }
        touch "$apt/updated"
    fi
    (cd "$apt/src" && apt-get "${options[@]}" source --download-only "$package=$version") \
        >"$apt/fetch-$package.log" 2>&1 || { cat "$apt/fetch-$package.log" >&2; return 1; }
    local dsc="$apt/src/${package}_${version#*:}.dsc"
    if [ "$(sed -n 's/^Version: //p' "$dsc" 2>/dev/null)" != "$version" ]; then
        echo "windows_build: apt-get fetched another $package than the pinned $version" >&2
        return 1
    fi
}

# The pinned version of PACKAGE.
windows_pinned() {
    awk -v p="$1" '$1 == p { print $2 }' "$here/scripts/windows_libraries.txt"
}

# BUILD PACKAGE: the folder the pinned PACKAGE is built into.
windows_library_prefix() {
    echo "$1/cache/$2-$(windows_pinned "$2")"
}

# Builds the pinned PACKAGE into BUILD/cache/PACKAGE-VERSION unless it is there, and sets
# windows_prefix to that folder.
windows_library() {
    local build="$1" package="$2" version
    version="$(windows_pinned "$package")"
    [ -n "$version" ] || { echo "windows_build: $package is not pinned" >&2; return 1; }
    windows_prefix="$build/cache/$package-$version"
    if [ "$(cat "$windows_prefix/.built" 2>/dev/null)" = "$windows_recipe" ]; then
        return 0
    fi
    windows_fetch "$build/apt" "$package" "$version" || return 1
    local source="$build/src/$package-$version"
    rm -rf "$source" "$source.build" "$windows_prefix"
    mkdir -p "$build/src"
    dpkg-source -x "$build/apt/src/${package}_${version#*:}.dsc" "$source" >/dev/null 2>&1 ||
        { echo "windows_build: dpkg-source could not unpack $package" >&2; return 1; }
    local maps
    maps="$(prefix_map "$source" .)$(prefix_map "$source.build" .)"
    local options=(-DCMAKE_C_FLAGS="$maps" -DCMAKE_SHARED_LINKER_FLAGS="$windows_linked"
        -DCMAKE_EXE_LINKER_FLAGS="$windows_linked")
    case "$package" in
        libsdl2) options+=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF) ;;
        libpng1.6)
            options+=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
                -DZLIB_LIBRARY="/usr/$windows_triplet/lib/libz.a"
                -DZLIB_INCLUDE_DIR="/usr/$windows_triplet/include")
            ;;
    esac
    local log="$build/cache/$package-$version.log"
    mkdir -p "$build/cache"
    { cmake -S "$source" -B "$source.build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$here/scripts/mingw-w64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$windows_prefix" "${options[@]}" &&
        cmake --build "$source.build" -j "$(nproc)" &&
        SOURCE_DATE_EPOCH=0 cmake --install "$source.build" --strip; } >"$log" 2>&1 ||
        { tail -n 30 "$log" >&2; echo "windows_build: $package failed to build" >&2; return 1; }
    rm -rf "$source" "$source.build"
    echo "$windows_recipe" >"$windows_prefix/.built"
}

windows_build() {
    local build="$1"
    shift
    local sdl png
    windows_library "$build" libsdl2 || return 1
    sdl="$windows_prefix"
    windows_library "$build" libpng1.6 || return 1
    png="$windows_prefix"
    # Configured once for the layer folders, then again with their names mapped.
    local maps pass
    maps="$(prefix_map "$here" .)"
    for pass in layers maps; do
        cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$here/scripts/mingw-w64.cmake" \
            -DCMAKE_FIND_ROOT_PATH="$sdl;$png" \
            -DZLIB_LIBRARY="/usr/$windows_triplet/lib/libz.a" \
            -DZLIB_INCLUDE_DIR="/usr/$windows_triplet/include" -DCMAKE_CXX_FLAGS="$maps" \
            -DCMAKE_EXE_LINKER_FLAGS="$windows_linked" -DZADER_TESTS=OFF "$@" \
            >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; return 1; }
        [ "$pass" = maps ] || maps+="$(layer_prefix_maps "$build")"
    done
    cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 ||
        { grep -E 'error|FAILED' "$build/build.log" | head -n 40 >&2; return 1; }
    cp "$sdl/bin/SDL2.dll" "$build/"
}

# windows_zip BUILD DEST: DEST/zader-VERSION-windows-x86_64.zip from the build in BUILD,
# with the programs stripped; sets windows_zip_file to its path.
windows_zip() {
    local build="$1" dest="$2" version name stage
    version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
    [ -n "$version" ] || { echo "windows_zip: no version in $build" >&2; return 1; }
    name="zader-$version-windows-x86_64"
    stage="$build/zip/$name"
    rm -rf "$build/zip"
    mkdir -p "$stage" "$dest"
    local program
    for program in zader.exe zader-sim.exe; do
        SOURCE_DATE_EPOCH=0 "$windows_triplet-strip" -o "$stage/$program" "$build/$program"
    done
    cp "$build/SDL2.dll" "$here/data/Colision.tbl" "$here/data/zaderdata" "$stage/"
    cp "$(windows_library_prefix "$build" libsdl2)/share/licenses/SDL2/LICENSE.txt" \
        "$stage/LICENSE-SDL2.txt"
    # Windows line ends and a name Notepad opens on a double click.
    if [ -f "$here/LICENSE" ]; then
        sed -e 's/$/\r/' "$here/LICENSE" >"$stage/LICENSE.txt"
    fi
    sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$here/scripts/windows_readme.txt" \
        >"$stage/README.txt"
    windows_zip_file="$(cd "$dest" && pwd)/$name.zip"
    rm -f "$windows_zip_file"
    # The same bytes from the same files: the files sorted, of fixed modes, all dated
    # SOURCE_DATE_EPOCH (a zip's times are local: written in universal time), and none
    # of the extra fields that would carry the times of reading and of the inode.
    ensure_packages zip
    local epoch="${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 0)}"
    find "$build/zip" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
    find "$build/zip" -exec touch -h -d "@$epoch" {} +
    (cd "$build/zip" && find "$name" -type f | LC_ALL=C sort |
        TZ=UTC zip -X -D -9 -q "$windows_zip_file" -@)
}

# windows_release ZIP: the release build (build-windows, as ./test makes it) and its zip
# written to the path ZIP, for scripts/release.sh.
windows_release() {
    local zip="$1"
    ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    windows_build "$here/build-windows" || return 1
    windows_zip "$here/build-windows" "$(dirname "$zip")" || return 1
    if [ "$windows_zip_file" != "$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")" ]; then
        mv "$windows_zip_file" "$zip"
    fi
}

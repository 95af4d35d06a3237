#!/usr/bin/env bash
# The downloads build the same bits twice: the tree copied into two folders of other
# names and lengths, scripts/release.sh's Debian package and Windows zip made in each
# with build folders of its own (SDL2 and libpng fetched and built again in each, no
# cache shared), the two copies' SHA-256 sums the same; and no program in either
# download holds the name of a folder it was built in.
# Usage: reproducible.sh SOURCE_DIR    (the sums are printed)
set -euo pipefail
source_dir="$(readlink -f "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "reproducible: $*"
    exit 1
}

# The files of the tree as a fresh checkout has them, dated as the last commit.
tree_files() {
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$source_dir" ls-files -z --cached --others --exclude-standard
    else
        (cd "$source_dir" && find . -path './build*' -prune -o -path ./dist -prune -o \
            -type f -print0)
    fi
}
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null ||
    date +%s)}"
export SOURCE_DATE_EPOCH
copies=("$work/one/zader" "$work/the-second-one/zader-again")
for copy in "${copies[@]}"; do
    mkdir -p "$copy"
    (cd "$source_dir" && tree_files | while IFS= read -r -d '' file; do
        [ -e "$file" ] && printf '%s\0' "$file"
    done | xargs -0 cp --parents -t "$copy")
done

# Side by side, each with every core: the slower one sets the time.
pids=()
for copy in "${copies[@]}"; do
    (cd "$copy" && scripts/release.sh deb windows) >"$copy.log" 2>&1 &
    pids+=($!)
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { cat "${copies[$i]}.log"; fail "release.sh failed in ${copies[$i]}"; }
done

sums=()
for copy in "${copies[@]}"; do
    [ "$(ls "$copy/dist" | grep -cE '\.(deb|zip)$')" = 2 ] ||
        fail "$copy/dist holds: $(ls "$copy/dist")"
    sums+=("$(cd "$copy/dist" && sha256sum -- *.deb *.zip)")
done
[ "${sums[0]}" = "${sums[1]}" ] || {
    (cd "$work" && diffoscope --version >/dev/null 2>&1 &&
        diffoscope "${copies[0]}/dist" "${copies[1]}/dist" | head -n 60) || true
    fail "two builds differ:"$'\n'"${sums[0]}"$'\n'"${sums[1]}"
}

# No folder of a build, nor the tree's own, in a program of either download.
copy="${copies[0]}"
mkdir "$work/deb" "$work/zip"
dpkg-deb -x "$copy"/dist/*.deb "$work/deb"
(cd "$work/zip" && cmake -E tar xf "$copy"/dist/*.zip)
found="$(grep -rlaE "$work|build-deb|build-windows" "$work/deb" "$work/zip" || true)"
[ -z "$found" ] || fail "a build folder's name in: ${found//$work\//}"
echo "reproducible: ok, the same bytes from two folders:"
echo "${sums[0]}"

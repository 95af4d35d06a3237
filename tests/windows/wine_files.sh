#!/usr/bin/env bash
# zader-sim.exe's files under Wine, in a folder whose name holds a space and a letter
# outside ASCII: the png and raw of a screen are the native files byte for byte (the
# picture written as bytes, its line feeds kept), and every committed native record
# verifies under zader-sim.exe as natively, in a folder holding only Colision.tbl
# (the record brings its settings), to the same verdict, leaving nothing behind.
#   wine_files.sh ZADER_SIM_EXE NATIVE_ZADER_SIM SOURCE_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/wine_support.sh"
exe="$(readlink -f "$1")" native="$(readlink -f "$2")" source_dir="$(readlink -f "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

# ---- the help screen (the most colours the game draws at once) as png and raw
screen='frames 5\ndown 59\nms 20\nup 59\nidle\npng screen.png\nraw screen.raw\nquit\n'
for side in native "Spiel Größe"; do
    mkdir "$work/$side"
    cp "$source_dir"/data/* "$work/$side/"
done
(cd "$work/native" && printf "$screen" | "$native" >out.txt) || fail "the native zader-sim failed"
(cd "$work/Spiel Größe" && printf "$screen" | "$wine" "$exe" >out.txt 2>err.txt) ||
    fail "zader-sim.exe failed: $(cat "$work/Spiel Größe/err.txt")"
for file in screen.png screen.raw out.txt; do
    cmp "$work/native/$file" "$work/Spiel Größe/$file" ||
        fail "$file under Wine differs: $(head -c 16 "$work/Spiel Größe/$file" | od -An -tx1)"
done
[ "$(tr -d '\0' <"$work/native/screen.raw" | wc -c)" -gt 1000 ] || fail "the raw screen is black"

# ---- every committed record verified in a folder holding only Colision.tbl
records=0
for record in "$source_dir"/tests/records/*.rec; do
    name="$(basename "$record" .rec)"
    for side in native wine; do
        mkdir "$work/$name-$side"
        cp "$source_dir/data/Colision.tbl" "$record" "$work/$name-$side/"
    done
    status=0
    (cd "$work/$name-native" && "$native" --verify "$name.rec" >verdict) || status=$?
    [ "$status" -eq 0 ] || fail "$name: the native verify exited with $status"
    status=0
    (cd "$work/$name-wine" && "$wine" "$exe" --verify "$name.rec" >verdict 2>err.txt) ||
        status=$?
    [ "$status" -eq 0 ] || fail "$name: zader-sim.exe --verify exited with $status:" \
        "$(cat "$work/$name-wine/err.txt" "$work/$name-wine/verdict")"
    cmp -s "$work/$name-native/verdict" "$work/$name-wine/verdict" ||
        fail "$name: the verdicts differ:" \
            "$(cat "$work/$name-native/verdict" "$work/$name-wine/verdict")"
    rm "$work/$name-wine/err.txt"
    [ "$(ls "$work/$name-wine")" = "$(printf 'Colision.tbl\n%s\nverdict' "$name.rec")" ] ||
        fail "$name: zader-sim.exe --verify left $(ls "$work/$name-wine")"
    records=$((records + 1))
done
[ "$records" -gt 0 ] || fail "no committed record to verify"
echo "files under Wine: ok (png and raw as natively; $records native records verified" \
    "by zader-sim.exe)"

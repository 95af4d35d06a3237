#!/usr/bin/env bash
# The Windows zip as a player gets it: it holds the two programs, SDL2.dll, the data
# files, the licences and README.txt, and nothing else; the programs need no DLL but
# SDL2.dll and the system's. Unpacked, zader.exe started in its own folder (as a
# double click starts it) makes %APPDATA%\Zader with the data files, runs there and
# draws its title, and writes nothing into its own folder; --best there answers from
# %APPDATA%\Zader; zader-sim.exe from the zip plays a scenario as the native build does.
# The zip is unpacked into a folder whose name holds a space and a letter outside ASCII.
#   wine_zip.sh ZIP SOURCE_DIR
set -euo pipefail
here="$(dirname "$(readlink -f "$0")")"
source "$here/../window/window_support.sh"
under_xvfb 1024x768x24 "$0" "$@"
source "$here/wine_support.sh"
zip="$(readlink -f "$1")" source="$(readlink -f "$2")"
start_window_test

# Where a player might unpack it: a folder whose name holds a space and a letter
# outside ASCII.
unpacked="$work/Spiel Größe"
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
folder="$unpacked/$(basename "$zip" .zip)"
[ -d "$folder" ] || fail "the zip holds no folder $(basename "$folder")"
want="Colision.tbl LICENSE-SDL2.txt README.txt SDL2.dll zader-sim.exe zader.exe zaderdata"
if [ -f "$source/LICENSE" ]; then
    want="Colision.tbl LICENSE-SDL2.txt LICENSE.txt README.txt SDL2.dll zader-sim.exe zader.exe"
    want+=" zaderdata"
fi
[ "$(cd "$work" && find . -type f | sed 's,.*/,,' | LC_ALL=C sort | tr '\n' ' ')" = "$want " ] ||
    fail "the zip holds: $(cd "$work" && find . -type f | tr '\n' ' ')"
for program in zader.exe zader-sim.exe; do
    dlls="$(x86_64-w64-mingw32-objdump -p "$folder/$program" | sed -n 's/.*DLL Name: //p' |
        tr 'A-Z' 'a-z' |
        grep -vxE 'kernel32.dll|msvcrt.dll|ole32.dll|shell32.dll|user32.dll|winmm.dll|sdl2.dll' ||
        true)"
    [ -z "$dlls" ] || fail "$program needs $dlls"
done
grep -q $'^How to replay\r$' "$folder/README.txt" || fail "README.txt has no replay section"

# A double click: the program's own folder is the current directory.
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
rm -rf "$appdata/Zader"
before="$(ls "$folder")"
(cd "$folder" && exec "$wine" zader.exe >/dev/null 2>"$work/zader.err") &
pid=$!
window="$(find_zader_window 400)"
[ -n "$window" ] || fail "no window called Zader: $(cat "$work/zader.err")"
lit="$(title_lit "$window")"
[ "$lit" -gt 100 ] || fail "the title is not on screen ($lit lit pixels)"
"$wine" taskkill /im zader.exe >/dev/null 2>&1 || true
wait "$pid" || fail "zader.exe from the zip exited with $? when closed"
pid=""
cmp -s "$appdata/Zader/Colision.tbl" "$folder/Colision.tbl" &&
    cmp -s "$appdata/Zader/zaderdata" "$folder/zaderdata" ||
    fail "%APPDATA%\\Zader holds: $(ls "$appdata/Zader" 2>&1)"
[ "$(ls "$folder")" = "$before" ] || fail "zader.exe wrote into its own folder: $(ls "$folder")"
(cd "$folder" && "$wine" zader.exe --best >"$work/best.out" 2>&1) ||
    fail "--best from the zip failed"
grep -q '(no game kept yet)' "$work/best.out" || fail "--best from the zip: $(cat "$work/best.out")"

cp "$source"/data/* "$source/tests/scenarios/title_screen.sim" "$work/"
(cd "$work" && "$wine" "$folder/zader-sim.exe" title_screen.sim >sim.out 2>/dev/null) ||
    fail "zader-sim.exe from the zip failed"
cmp -s "$work/sim.out" "$source/tests/scenarios/title_screen.expected" ||
    fail "zader-sim.exe from the zip printed other lines than the native build"
echo "zip: ok ($(basename "$zip"): $want; %APPDATA%\\Zader made on the first start)"

#!/usr/bin/env bash
# The Debian package as a player gets it: lintian finds nothing to say of it, the
# desktop entry and the man pages pass their validators, and unpacked into a fresh
# root (whose path holds a space) the installed zader opens its window under Xvfb
# and draws the title, started from / and from a folder whose name holds a space, with
# the per-user directory made and filled; the installed zader-sim plays every scenario
# to the expected output, and the three programs (zader-board too) give the package's
# version.
# Usage: deb_test.sh PACKAGE.deb SOURCE_DIR
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/../window/window_support.sh"
if [ "${ZADER_INSIDE_XVFB:-}" != 1 ]; then
    ZADER_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi
deb="$(readlink -f "$1")"
source_dir="$(readlink -f "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "deb_test: $*"
    exit 1
}

# ---- the package's own checks

# Lintian's every tag, the pedantic, informational and experimental ones included; it
# warns about being run as root on its own line.
lintian --pedantic -I -E "$deb" >"$work/lintian" 2>&1 || true
if grep -qv '^running with root privileges is not recommended!$' "$work/lintian"; then
    cat "$work/lintian"
    fail "lintian has something to say"
fi
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
version="$(dpkg-deb -f "$deb" Version)"

root="$work/fresh root"
mkdir "$root"
dpkg -x "$deb" "$root"
for file in usr/games/zader usr/games/zader-sim usr/games/zader-board usr/libexec/zader/zader \
    usr/share/games/zader/Colision.tbl usr/share/games/zader/zaderdata \
    usr/share/doc/zader/copyright usr/share/doc/zader/changelog.gz \
    usr/share/man/man6/zader.6.gz usr/share/man/man6/zader-sim.6.gz \
    usr/share/man/man6/zader-board.6.gz \
    usr/share/applications/zader.desktop usr/share/icons/hicolor/scalable/apps/zader.svg; do
    [ -e "$root/$file" ] || fail "the package has no /$file"
done
desktop-file-validate "$root/usr/share/applications/zader.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"
grep -q '^Keywords=.' "$root/usr/share/applications/zader.desktop" || fail "no Keywords="
# The man pages as man itself reads them, with its warnings (as lintian runs it), and
# their one-line summaries as whatis and apropos index them.
for page in zader zader-sim zader-board; do
    file="$root/usr/share/man/man6/$page.6.gz"
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man warns about $page.6: $warnings"
    lexgrog "$file" | grep -q ": \"$page - ." || fail "$page.6 has no whatis line"
done

# ---- the installed programs

[ "$("$root/usr/games/zader-sim" --version)" = "zader-sim $version" ] ||
    fail "zader-sim --version is not the package's $version"
[ "$(HOME="$work/version home" "$root/usr/games/zader" --version)" = "zader $version" ] ||
    fail "zader --version is not the package's $version"
[ "$("$root/usr/games/zader-board" --version)" = "zader-board $version" ] ||
    fail "zader-board --version is not the package's $version"

# Starts the installed zader from the folder DIR with the environment given after it,
# sees the title in its window, closes it and wants exit code 0.
play_from() {
    local dir="$1"
    shift
    (cd "$dir" && exec env "$@" ZADER_MESSAGE_BOX=0 "$root/usr/games/zader") \
        >"$work/out" 2>"$work/err" </dev/null &
    local pid=$!
    local window lit
    window="$(find_zader_window 400)"
    if [ -z "$window" ]; then
        cat "$work/err"
        kill "$pid" 2>/dev/null || true
        fail "no window from $dir"
    fi
    lit="$(title_lit "$window")"
    [ "$lit" -gt 100 ] || { kill "$pid"; fail "no title from $dir ($lit lit pixels)"; }
    kill -TERM "$pid"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/err"; fail "exit status $status from $dir"; }
    echo "started from $dir: the title ($lit lit pixels)"
}

# The per-user directory DIR holds the installed data files.
made_and_filled() {
    for file in Colision.tbl zaderdata; do
        cmp -s "$root/usr/share/games/zader/$file" "$1/$file" || fail "$1/$file was not made"
    done
}

mkdir "$work/home"
play_from / -u XDG_DATA_HOME HOME="$work/home"
made_and_filled "$work/home/.local/share/zader"

mkdir "$work/a folder with spaces" "$work/data home"
play_from "$work/a folder with spaces" HOME="$work/home" XDG_DATA_HOME="$work/data home"
made_and_filled "$work/data home/zader"

# The installed zader-sim in a folder holding the installed data files, on every
# scenario, with the seed its "# seed N" line gives (1 without one).
count=0
for script in "$source_dir"/tests/scenarios/*.sim; do
    name="$(basename "$script" .sim)"
    run="$work/sim $name"
    mkdir "$run"
    cp "$root"/usr/share/games/zader/* "$run/"
    seed="$(sed -n 's/^# seed //p' "$script" | head -1)"
    status=0
    (cd "$run" && "$root/usr/games/zader-sim" --seed "${seed:-1}" "$script") >"$work/sim.out" \
        2>"$work/sim.err" || status=$?
    cmp -s "$work/sim.out" "${script%.sim}.expected" ||
        { cat "$work/sim.err"; fail "the installed zader-sim's $name differs (exit $status)"; }
    count=$((count + 1))
done
echo "deb: ok (lintian silent, $count scenarios through the installed zader-sim)"

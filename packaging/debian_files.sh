#!/usr/bin/env bash
# The Debian package's two files made from the project's own: the machine-readable
# (DEP-5) copyright file from LICENSE, and the Debian-format changelog.gz from
# CHANGELOG.md, each `## VERSION (DATE)` heading an entry and its `- ` items (with their
# continuation lines) the entry's items, signed by the maintainer.
# Usage: debian_files.sh SOURCE_DIR OUT_DIR "MAINTAINER <ADDRESS>"
set -euo pipefail
source_dir="$1"
out="$2"
maintainer="$3"
mkdir -p "$out"

{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: Zader"
    echo
    echo "Files: *"
    echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")"
    echo "License: Expat"
    echo
    echo "License: Expat"
    # The licence's own text, from its first sentence on, as a DEP-5 text field.
    sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$out/copyright.new"
grep -q '^ THE SOFTWARE IS PROVIDED "AS IS"' "$out/copyright.new" ||
    { echo "debian_files.sh: LICENSE is not the MIT licence's text" >&2; exit 1; }
mv "$out/copyright.new" "$out/copyright"

awk -v maintainer="$maintainer" '
    function close_entry() {
        if (version != "") {
            command = "LC_ALL=C date -u -R -d " date
            command | getline stamp
            close(command)
            print ""
            print " -- " maintainer "  " stamp
        }
    }
    /^## / {
        close_entry()
        if (match($0, /^## [0-9][0-9.]* \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/) == 0) {
            print "CHANGELOG.md, line " NR ": not \"## VERSION (YYYY-MM-DD)\"" >"/dev/stderr"
            failed = 1
            exit 1
        }
        split($0, word, " ")
        version = word[2]
        date = substr(word[3], 2, 10)
        if (entries++ > 0) { print "" }
        print "zader (" version ") unstable; urgency=medium"
        print ""
        next
    }
    version != "" && /^- / { print "  * " substr($0, 3); next }
    version != "" && /^  [^ ]/ { print "    " substr($0, 3); next }
    END {
        if (!failed) { close_entry() }
        if (!failed && entries == 0) { print "CHANGELOG.md has no entry" >"/dev/stderr"; exit 1 }
    }
' "$source_dir/CHANGELOG.md" >"$out/changelog"
if awk '/^  / && length > 80 { exit 1 }' "$out/changelog"; then :; else
    echo "debian_files.sh: a changelog line is over 80 columns" >&2
    exit 1
fi
gzip -9n -c "$out/changelog" >"$out/changelog.gz"
rm "$out/changelog"

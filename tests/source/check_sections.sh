#!/usr/bin/env bash
# A file that opens with a "Sections:" line lists its section dividers
# ("// ------...------ name"), all of them and in their order, in one format:
#   // Sections: first | second | third
# continued on the comment lines right below it when it does not fit on one line.
# Usage: check_sections.sh <checkout>
set -euo pipefail
cd "$1"
status=0
mapfile -t files < <(grep -rslE '^// (Sections|Contents|Index)\b' --include='*.cpp' --include='*.h' \
    src platform machine backends session programs tools bench fuzz tests board || true)
if [ "${#files[@]}" -eq 0 ]; then
    echo "no file has a Sections line: the search is broken"
    exit 1
fi
for file in "${files[@]}"; do
    if grep -qE '^// (Contents|Index)\b|^// Sections\b[^:]|^// Sections:[^ ]' "$file"; then
        echo "$file: a section index not in the form \"// Sections: a | b | c\""
        status=1
        continue
    fi
    listed="$(awk '
        /^\/\/ Sections: / { on = 1; sub(/^\/\/ Sections: /, ""); text = $0; next }
        on && /^\/\/ [^ -]/ { sub(/^\/\/ /, ""); text = text " " $0; next }
        on { exit }
        END { gsub(/ \| /, "\n", text); print text }
    ' "$file")"
    dividers="$(sed -nE 's/^\/\/ -{16,} (.+)$/\1/p' "$file")"
    if [ "$listed" != "$dividers" ]; then
        echo "$file: the Sections line says"
        echo "$listed" | sed 's/^/    /'
        echo "  but the dividers are"
        echo "$dividers" | sed 's/^/    /'
        status=1
    else
        echo "ok: $file ($(echo "$listed" | wc -l) sections)"
    fi
done
exit $status

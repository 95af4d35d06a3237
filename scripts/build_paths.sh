# Shared by scripts/release.sh and scripts/windows_build.sh (sourced): no build folder
# may reach a binary. The sources' own folders are mapped by -ffile-prefix-map=TREE=.,
# which Debian's build flags hold already; this gives the layer folders the same.
#   prefix_map FROM TO        the option -ffile-prefix-map=FROM=TO; nothing when FROM
#                             holds a blank, which a list of flags cannot carry
#   layer_prefix_maps BUILD   the options that name each layer folder of a configured
#                             BUILD (src/layers.cmake: links to the headers of one
#                             folder of the tree) as that folder of the tree, so that a
#                             header's name in an assert is the tree's
# Needs `here` (the top of the tree) set.

prefix_map() {
    [[ "$1$2" =~ [[:space:]] ]] || printf ' -ffile-prefix-map=%s=%s' "$1" "$2"
}

layer_prefix_maps() {
    local build="$1" folder link inside target root physical
    physical="$(cd "$here" && pwd -P)"
    for folder in "$build"/layers/*/; do
        folder="${folder%/}"
        link="$(find "$folder" -type l -print -quit)"
        [ -n "$link" ] || continue
        inside="${link#"$folder"/}"
        target="$(readlink "$link")"
        root="${target%/"$inside"}"
        root="${root#"$here"}"
        prefix_map "$folder" ".${root#"$physical"}"
    done
}

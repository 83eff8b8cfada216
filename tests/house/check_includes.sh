#!/usr/bin/env bash
# The house as drawn: every #include "folder/File.h" of a source folder points to the same folder or a
# lower one. From the top: app, window, design, library, memory, sound and performance (side by side,
# neither includes the other), midi, panel, platform. A folder not in this order is an error too, so a
# new folder is given its floor before it is used.
# Usage: check_includes.sh SOURCE_ROOT   (prints each include that points upward; exit 1 if any)
set -euo pipefail
root=${1:?usage: check_includes.sh SOURCE_ROOT}
declare -A floor=([app]=8 [window]=7 [design]=6 [library]=5 [memory]=4 [sound]=3 [performance]=3
                  [midi]=2 [panel]=1 [platform]=0)
bad=0
while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    from=${rel%%/*}
    if [[ -z ${floor[$from]+set} ]]; then
        echo "$rel: folder '$from' has no floor in the order"
        bad=1
        continue
    fi
    include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]*)/'
    while IFS= read -r line; do
        [[ $line =~ $include ]] || continue
        target=${BASH_REMATCH[1]}
        [[ $target != "$from" ]] || continue
        if [[ -z ${floor[$target]+set} ]]; then
            echo "$rel: includes from '$target', a folder with no floor: $line"
            bad=1
        elif ((floor[$target] >= floor[$from])); then
            echo "$rel: includes upward ($from -> $target): $line"
            bad=1
        fi
    done <"$file"
done < <(find "$root" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
if ((bad)); then
    exit 1
fi
echo "every include points to its own folder or a lower one"

#!/usr/bin/env bash
# Checks that every file and folder of the tree that the docs name in backticks is there, so that the map from the
# docs to the code stays true as files move. Public headers may be named as they are included (`Dravik/...`,
# `Lumetra/...`); a name with a placeholder (`<Family>`, `TARGET`) or a wildcard is left out.
# Usage: tests/docs_paths.sh SOURCE_FOLDER
set -euo pipefail
cd "$1"
status=0
for doc in README.md docs/architecture.md docs/testing.md; do
    while read -r path; do
        case $path in
        Dravik/*) found=platform/include/$path ;;
        Lumetra/*) found=include/$path ;;
        *) found=$path ;;
        esac
        [[ -e $found ]] || { echo "$doc names $path, which is not there" && status=1; }
    done < <(grep -o '`[^` ]*`' "$doc" | tr -d '`' | grep -v '[<*]' | grep -vE '(^|/)[A-Z]+(/|$)' |
        grep -E '^(src|platform|include|tests|scripts|docs|examples|fuzz|benchmarks|Dravik|Lumetra)/' | sort -u)
done
exit $status

#!/usr/bin/env bash
# Runs COMMAND, one of our scripts, and checks that every program which it runs comes from a Debian package that a
# bare Debian 12 with git has, or from one of the groups of scripts/packages that it asks scripts/install-packages for
# (with their dependencies). What that script itself runs while it installs is left out. Fails naming each program
# that no such package provides.
# Usage: tests/packages.sh COMMAND [ARGUMENT...]
set -euo pipefail
source=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$source/scripts/install-packages" lint
# It looks for programs in the folders of a bare system only, where a user of ours would find them. What it runs is
# checked even if it fails, since a missing program may be why.
status=0
PATH=/usr/sbin:/usr/bin:/sbin:/bin strace -f -qq -z --seccomp-bpf -s 256 -e signal=none \
    -e trace=execve,clone,clone3,fork,vfork -o "$work/trace" "$@" || status=$?

# Of each successful start: the program, or "groups" and what it asked for. Processes are followed through their
# parents, so that the descendants of scripts/install-packages can be told apart.
awk '
    $2 ~ /^(clone|clone3|fork|vfork)\(/ { parent[$NF] = $1; next }
    $2 ~ /^execve\("/ {
        program = substr($2, 9, length($2) - 10)
        # A bound on the walk, because numbers of processes are used again.
        steps = 0
        for (p = $1; p != "" && steps++ < 10000; p = parent[p])
            if (p in installer) next
        if (program ~ /scripts\/install-packages$/ && program !~ /^\/tmp\//) {
            installer[$1] = 1
            line = $0
            sub(/^[^[]*\[[^,]*/, "", line)
            sub(/\].*/, "", line)
            gsub(/[",]/, "", line)
            print "groups" line
        } else if ($0 !~ /^[^[]*\["[^"]*", "--(help|version)"\]/) {
            # Asking a program that was found for its help or version, as CMake does of linkers, is no need of it.
            print program
        }
    }' FS='[ ]+' "$work/trace" | sort -u >"$work/started"

# Installed packages, with what they provide and what they need. The fields are parted by a character that is no
# white space, so that read keeps the empty ones.
dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\t${Priority}\t${Essential}\n' |
    awk -F '\t' '$1 == "installed"' | tr '\t' '\037' >"$work/installed"

declare -A providers
while IFS=$'\037' read -r _ package provides _ _ _; do
    providers[$package]+=" $package"
    for virtual in ${provides//,/ }; do
        [[ $virtual == \(* || $virtual == *\) || $virtual == '=' ]] || providers[${virtual%%:*}]+=" $package"
    done
done <"$work/installed"
declare -A needs
while IFS=$'\037' read -r _ package _ depends _ _; do
    needs[$package]=$depends
done <"$work/installed"

# The packages given and all that they need, one alternative of each need being enough.
declare -A closure
add() {
    local package=$1 need alternative name
    [[ -z ${closure[$package]:-} ]] || return 0
    closure[$package]=1
    local IFS=,
    for need in ${needs[$package]:-}; do
        IFS='|'
        for alternative in $need; do
            name=${alternative%%(*}
            name=${name//[[:space:]]/}
            name=${name%%:*}
            [[ -n $name && -n ${providers[$name]:-} ]] || continue
            IFS=' '
            for provider in ${providers[$name]}; do add "$provider"; done
            IFS='|'
        done
        IFS=,
    done
}

groups=$(sed -n 's/^groups //p' "$work/started" | tr ' ' '\n' | sort -u)
while IFS=$'\037' read -r _ package _ _ priority essential; do
    [[ $priority != required && $essential != yes ]] || add "$package"
done <"$work/installed"
add git
add ca-certificates
while read -r group packages; do
    [[ $group == \#* ]] && continue
    if grep -qx -- "$group" <<<"$groups"; then
        for package in $packages; do add "$package"; done
    fi
done <"$source/scripts/packages"

# The package that owns a file; Debian 12 still names many files by their paths before /usr was merged.
owner() {
    local path
    for path in "$1" "${1#/usr}"; do
        dpkg-query -S "$path" 2>/dev/null | sed -n '1s/[:,].*//p' | grep . && return 0
    done
    return 1
}

failed=$((status != 0))
while read -r program; do
    [[ $program == /* && $program != /tmp/* && $program != /proc/* && $program != "$source"/* ]] || continue
    real=$(realpath -m -- "$program")
    [[ $real != "$source"/* && $real != /tmp/* ]] || continue
    if ! package=$(owner "$real"); then
        echo "$program, which $* runs, belongs to no Debian package"
        failed=1
    elif [[ -z ${closure[$package]:-} ]]; then
        echo "$program, which $* runs, comes from $package: no group that it installs ($(echo $groups)) provides it"
        failed=1
    fi
done < <(grep -v '^groups ' "$work/started")
exit $failed

#!/usr/bin/env bash
# Runs scripts/install-packages as a user without root and without sudo, for groups of its own: with nothing missing
# it succeeds in silence; else it installs nothing, and names what is missing in one line.
# Usage: tests/install-packages.sh
set -euo pipefail
script=$(realpath "$(dirname "$0")/../scripts/install-packages")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/scripts" "$work/bin"
cp "$script" "$work/scripts/"
cat >"$work/scripts/packages" <<'END'
present bash coreutils
absent lumetra-absent-one lumetra-absent-two
END
# What the script runs, and no sudo.
for tool in bash dirname dpkg-query; do
    ln -s "$(command -v "$tool")" "$work/bin/"
done

as_user=()
((EUID != 0)) || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
install() { "${as_user[@]}" env -i PATH="$work/bin" "$work/scripts/install-packages" "$@" 2>&1; }

said=$(install present) || { echo "Fails with nothing missing: $said" && false; }
[[ -z $said ]] || { echo "Speaks with nothing missing: $said" && false; }

status=0
said=$(install present absent) || status=$?
if [[ $status != 1 || $said == *$'\n'* || $said != *"root or sudo"* || $said != *"lumetra-absent-one lumetra-absent-two"* ||
    $said == *coreutils* ]]; then
    echo "With packages missing, status $status and: $said"
    false
fi

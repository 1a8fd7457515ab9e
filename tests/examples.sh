#!/usr/bin/env bash
# Runs the example hosts as their users would.
# Usage: tests/examples.sh FOLDER_WITH_THE_PROGRAMS
set -euo pipefail
PATH=$(realpath "$1"):$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Expects status 1 and one line that has the given text.
refused() {
    local text=$1 status=0
    shift
    apply_effect "$@" 2>error || status=$?
    [[ $status == 1 && $(wc -l <error) == 1 ]] && grep -q "$text" error || { cat error && false; }
}

edit_session tour >tour.log
grep "Reopened at step 2 with 1 shape" tour.log
# Into a file, which a carriage return does not take back, each figure of the progress has a line of its own.
grep -qx "Applying a vignette: 100%" tour.log && ! grep -q $'\r\|%Applying' tour.log || { cat -A tour.log && false; }
if cmp -s tour/before.png tour/after.png; then false; fi

# Two negatives, by way of a project and in place, give the picture back.
apply_effect tour/after.lumetra plain.bmp
apply_effect tour/after.png twice.lumetra SettingsEffectNegateVideo
apply_effect twice.lumetra twice.lumetra SettingsEffectNegateVideo Mode=0
apply_effect twice.lumetra twice.bmp
cmp plain.bmp twice.bmp

minimal_host plain.bmp
apply_effect plain.bmp blurred.bmp SettingsEffectBlur DevX=4 DevY=4
cmp plain_1.bmp blurred.bmp

refused missing.jpg missing.jpg out.jpg
refused "Cannot write" plain.bmp out.webp
refused NoSuchEffect plain.bmp out.jpg NoSuchEffect
refused "no parameter Radius" plain.bmp out.jpg SettingsEffectBlur Radius=1
refused "DevX cannot be much" plain.bmp out.jpg SettingsEffectBlur DevX=much
refused "DevX cannot be -1" plain.bmp out.jpg SettingsEffectBlur DevX=-1
refused "Cannot find any effect implementation" plain.bmp out.jpg SettingsEffectDeepColorizer
[[ ! -e out.jpg ]]

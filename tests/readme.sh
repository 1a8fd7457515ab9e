#!/usr/bin/env bash
# Checks that the host which the README shows is the one that is built and run.
# Usage: tests/readme.sh SOURCE_FOLDER
set -euo pipefail
cd "$1"
sed -n '/^```c++$/,/^```$/{//!p}' README.md | diff examples/minimal_host.cpp -

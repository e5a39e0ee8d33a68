#!/usr/bin/env bash
# Configures build/ (pass extra CMake options as arguments) and builds the
# programs only, `chirpomat` and `chirpomat-window` with their translations;
# scripts/test.sh builds the rest. Build another target afterwards with
# `cmake --build build --target NAME`.
set -euo pipefail
cd "$(dirname "$0")/.."
# Installed under /usr, as scripts/test.sh configures the same folder.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr "$@" >/dev/null
cmake --build build --target chirpomat_programs

#!/usr/bin/env bash
# Fails, naming the places, when a C++ file is not laid out as .clang-format
# says. Run `clang-format -i` on the files it names to fix them.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror

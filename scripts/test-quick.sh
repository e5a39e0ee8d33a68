#!/usr/bin/env bash
# The quick tier, for the loop between a change and a commit: builds the
# programs and the test programs in build/ (configuring it as scripts/test.sh
# does when it is not configured yet) and runs every test not labelled slow.
# scripts/test.sh runs them all, and the rest besides. Extra arguments go to
# ctest, e.g. -L fit for the fit tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCHIRPOMAT_WERROR=ON >/dev/null
fi
cmake --build build --target chirpomat_test_programs
ctest --test-dir build --output-on-failure -j "$(nproc)" -LE slow "$@"

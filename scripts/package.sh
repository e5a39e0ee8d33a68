#!/usr/bin/env bash
# Builds the Debian package chirpomat_VERSION_ARCH.deb with CPack, in the
# build folder given (default build-package/, configured without the tests
# and the benchmarks, which the package does not hold), and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr)
if [ "$dir" = build-package ]; then
    options+=(-DCHIRPOMAT_TESTS=OFF -DCHIRPOMAT_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir"
# A package of an earlier version would match the install command's pattern too.
rm -f "$dir"/chirpomat_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/chirpomat_*.deb

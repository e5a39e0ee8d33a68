#!/usr/bin/env bash
# Installs what is needed, checks the layout of the code, builds everything
# (warnings in our own code are errors), and runs
# every test: once as built for users, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; and checks the Debian package made from the
# first build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh

# Installed under /usr, so the package can be made from this same build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCHIRPOMAT_WERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/check-package.sh build

# Libraries' caches that live until exit are not leaks of ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCHIRPOMAT_SANITIZE=ON \
    -DCHIRPOMAT_GUI=OFF -DCHIRPOMAT_BENCH=OFF -DCHIRPOMAT_WERROR=ON >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is needed, checks the layout of the code, lints it, builds
# everything (warnings in our own code are errors), and runs
# every test: once as built for users, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the conversions on many threads under
# ThreadSanitizer; checks the Debian package made from the first build; and
# runs the web page in a headless browser against the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-web-deps.sh
bash scripts/check-format.sh
# The linters: shellcheck on the scripts, ESLint on the web page's.
bash scripts/check-lint.sh

# Installed under /usr, so the package can be made from this same build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCHIRPOMAT_WERROR=ON >/dev/null
cmake --build build
# clang-tidy reads the compile commands and the window's generated headers
# this build has just made.
bash scripts/check-tidy.sh
# The web page's tests (labelled web) run below, on their own.
ctest --test-dir build --output-on-failure -j "$(nproc)" -LE web
bash scripts/check-package.sh build
# The page must give what this build's command line gives.
bash scripts/test-web.sh

# Libraries' caches that live until exit are not leaks of ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCHIRPOMAT_SANITIZE=ON \
    -DCHIRPOMAT_GUI=OFF -DCHIRPOMAT_BENCH=OFF -DCHIRPOMAT_WERROR=ON >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" -LE web

# Conversions run on many threads at once; the conversion tests run them so,
# under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIRPOMAT_SANITIZE_THREAD=ON \
    -DCHIRPOMAT_GUI=OFF -DCHIRPOMAT_BENCH=OFF -DCHIRPOMAT_WERROR=ON >/dev/null
cmake --build build-tsan --target chirpomat_conversion_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/chirpomat_conversion_tests

# A conversion saves the song's settings beside it; a test that converts a
# song where it lies in the source tree would leave them among the test data,
# where the next run would start from them.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    stray=$(git status --porcelain --untracked-files=all -- tests/data)
    if [[ -n $stray ]]; then
        echo "the tests left files among the test data:" >&2
        echo "$stray" >&2
        exit 1
    fi
fi

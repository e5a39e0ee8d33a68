#!/usr/bin/env bash
# Builds the web page: the core compiled to WebAssembly with Debian's
# emscripten (scripts/install-web-deps.sh installs it) into build-web/cmake/,
# then the site scripts/package-web.sh makes of it, the page from web/ and
# the catalogues from po/, in build-web/site/. Serve it with
# scripts/serve-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten imports acorn from Debian's Node.js modules, which a
# Node.js from elsewhere does not search.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
out=build-web
emcmake cmake -S . -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHIRPOMAT_WEB=ON \
    -DCHIRPOMAT_WERROR=ON "$@" >/dev/null
nice cmake --build "$out/cmake" --target chirpomat_web
bash scripts/package-web.sh

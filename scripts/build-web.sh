#!/usr/bin/env bash
# Builds the web page into build-web/: the core compiled to WebAssembly with
# Debian's emscripten (scripts/install-web-deps.sh installs it), the page
# from web/ and the catalogues from po/. Serve it with scripts/serve-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten imports acorn from Debian's Node.js modules, which a
# Node.js from elsewhere does not search.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
out=build-web
emcmake cmake -S . -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHIRPOMAT_WEB=ON \
    -DCHIRPOMAT_WERROR=ON "$@" >/dev/null
nice cmake --build "$out/cmake" --target chirpomat_web
cp "$out/cmake/chirpomat-core.mjs" "$out/cmake/chirpomat-core.wasm" "$out/"
cp web/index.html web/page.css web/*.js "$out/"
# The page looks its texts up in the same catalogues as the programs.
mkdir -p "$out/locale"
for language in en ru; do
    msgfmt --check-format -o "$out/locale/$language.mo" "po/$language.po"
done
echo "built $out/"

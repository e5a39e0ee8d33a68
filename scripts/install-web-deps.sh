#!/usr/bin/env bash
# Installs what the web page's build and its browser tests need, on top of
# scripts/install-deps.sh: Debian's emscripten (with the acorn parser its
# optimiser imports), zip for the site's archive, and chromium for the browser
# tests, whose npm packages come pinned from tests/web/package-lock.json.
# Safe to run again: apt-get and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten node-acorn zip chromium python3 nodejs)
# A Node.js from elsewhere brings its own npm, which Debian's would conflict with.
if ! command -v npm >/dev/null; then packages+=(npm); fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
# The browser tests drive chromium through playwright-core, pinned there.
(cd tests/web && npm ci --no-audit --no-fund --silent)

#!/usr/bin/env bash
# Builds the web page and runs its tests in Debian's chromium, headless,
# against the command line in build/ (build it first: scripts/build.sh).
# scripts/install-web-deps.sh installs what this needs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh >/dev/null
# The measurements (load time, size, conversion time) are printed as
# "measure:" lines for the record; no figure fails the tests.
node --test --test-reporter=dot tests/web/*.test.mjs

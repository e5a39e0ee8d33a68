#!/usr/bin/env bash
# Builds and packages the web page and runs its tests in Debian's chromium,
# headless, on the packaged site and against the command line in build/
# (build it first: scripts/build.sh).
# scripts/install-web-deps.sh installs what this needs.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build ends by packaging the site, which is what the tests serve.
bash scripts/build-web.sh >/dev/null
# The measurements (load time, size, conversion time) are printed as
# "measure:" lines for the record; no figure fails the tests.
node --test --test-reporter=dot tests/web/*.test.mjs

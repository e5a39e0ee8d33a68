#!/usr/bin/env bash
# Fails, naming the places, when a shell script or one of the web page's
# scripts has a finding: shellcheck on every script the project runs, and
# ESLint (pinned in tests/web/package.json, installed by
# scripts/install-web-deps.sh) on web/, the scripts that make its site and
# the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every script follows what `source` brings in; the bash completion is left
# out, as its COMPREPLY=($(compgen ...)) is the form bash's own completions use.
shellcheck --external-sources scripts/*.sh fuzz/*.sh bench/*.sh .ci/run

eslint=tests/web/node_modules/.bin/eslint
if [[ ! -x $eslint ]]; then
    echo "check-lint: $eslint is missing; run scripts/install-web-deps.sh" >&2
    exit 1
fi
"$eslint" --config tests/web/eslint.config.mjs --max-warnings 0 web scripts/*.mjs tests/web/*.mjs

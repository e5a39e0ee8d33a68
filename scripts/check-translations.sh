#!/usr/bin/env bash
# Fails when a text the code marks is missing from po/en.po, when an entry
# there is untranslated or fuzzy or still Russian, or when it does not compile
# cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
po=po/en.po
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash scripts/extract-texts.sh "$scratch/current.pot"
status=0
if ! msgcmp "$po" "$scratch/current.pot" 2>"$scratch/msgcmp"; then
    echo "check-translations: $po lacks texts the code marks:" >&2
    cat "$scratch/msgcmp" >&2
    status=1
fi
# Only po/russian-originals.po gives Russian texts their English, so a
# Russian text copied over as its own translation is one left untranslated.
if msgcat --no-wrap "$po" |
    LC_ALL=C.UTF-8 grep -nP '^msgstr(\[\d+\])? ".*[\x{0400}-\x{04FF}]' >&2; then
    echo "check-translations: $po leaves the Russian texts above in Russian" >&2
    status=1
fi
stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1)
if grep -qE 'untranslated|fuzzy' <<<"$stats"; then
    echo "check-translations: $po: $stats" >&2
    status=1
fi
exit $status

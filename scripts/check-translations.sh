#!/usr/bin/env bash
# Fails when a text the code marks is missing from po/en.po, when an entry
# there is untranslated or fuzzy or still Russian, or when it does not compile
# cleanly; and likewise when a text written in English has no Russian in
# po/ru.po, or an entry there is fuzzy, or it does not compile cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash scripts/extract-texts.sh "$scratch/current.pot" "$scratch/english.pot"
status=0

# Whether `po` holds every text of `pot`, each translated and none fuzzy
# (msgcmp counts an untranslated or a fuzzy entry as missing), and compiles
# cleanly.
complete() {
    local po=$1 pot=$2
    if ! msgcmp "$po" "$pot" 2>"$scratch/msgcmp"; then
        echo "check-translations: $po lacks texts the code marks:" >&2
        cat "$scratch/msgcmp" >&2
        status=1
    fi
    # Neither counts a plural entry with one form left empty.
    if msgcat --no-wrap "$po" | grep -n '^msgstr\[[0-9]*\] ""$' >&2; then
        echo "check-translations: $po leaves the plural forms above untranslated" >&2
        status=1
    fi
    local stats
    if ! stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1) ||
        grep -qE 'untranslated|fuzzy' <<<"$stats"; then
        echo "check-translations: $po: $stats" >&2
        status=1
    fi
}

complete po/en.po "$scratch/current.pot"
# Only po/russian-originals.po gives Russian texts their English, so a
# Russian text copied over as its own translation is one left untranslated.
if msgcat --no-wrap po/en.po |
    LC_ALL=C.UTF-8 grep -nP '^msgstr(\[\d+\])? ".*[\x{0400}-\x{04FF}]' >&2; then
    echo "check-translations: po/en.po leaves the Russian texts above in Russian" >&2
    status=1
fi

complete po/ru.po "$scratch/english.pot"
# The original Russian texts are shown as they are; an entry for one in
# po/ru.po could only change them.
if LC_ALL=C.UTF-8 msggrep --no-wrap --msgid --extended-regexp --regexp='[А-яЁё]' po/ru.po |
    grep '^msgid "[^"]' >&2; then
    echo "check-translations: po/ru.po translates the original Russian texts above" >&2
    status=1
fi
exit $status

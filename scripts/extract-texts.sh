#!/usr/bin/env bash
# Writes every text the code marks for the catalogue (tr, trFormat, trCount,
# trPlural, trLater) to the .pot file named first, for update-translations.sh
# and check-translations.sh alike; and, when a second is named, the texts
# written in English alone to it: those are what po/ru.po translates, as the
# original Russian texts are their own Russian.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' | sort)
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trFormat:1 \
    --keyword=trCount:1,3 --keyword=trPlural:1,2 --keyword=trLater --package-name=chirpomat \
    --no-location --sort-output --output="$1" "${sources[@]}"
if [ $# -ge 2 ]; then
    # A text with a Cyrillic letter is one of the originals. The ranges are
    # read as code points only in a UTF-8 locale.
    LC_ALL=C.UTF-8 msggrep --invert-match --msgid --extended-regexp --regexp='[А-яЁё]' \
        --output-file="$2" "$1"
fi

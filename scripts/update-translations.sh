#!/usr/bin/env bash
# Gathers every text marked for the catalogue (tr, trFormat, trLater) into
# po/chirpomat.pot and merges it into each po/LANG.po, keeping what is
# translated. Run after adding or changing a text; then translate what
# msgfmt --statistics reports as untranslated or fuzzy.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' | sort)
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trFormat:1 \
    --keyword=trLater --package-name=chirpomat --no-location --sort-output \
    --output=po/chirpomat.pot "${sources[@]}"
for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-location --sort-output "$po" po/chirpomat.pot
done

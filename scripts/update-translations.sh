#!/usr/bin/env bash
# Gathers every text marked for the catalogue (tr, trFormat, trCount, trLater) into
# po/chirpomat.pot and makes po/en.po of it. Run after adding or changing a
# text; a new Russian text needs its English in po/russian-originals.po.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' | sort)
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trFormat:1 --keyword=trCount:1,3 \
    --keyword=trLater --package-name=chirpomat --no-location --sort-output \
    --output=po/chirpomat.pot "${sources[@]}"
# English msgids are their own English; po/russian-originals.po holds the
# English of the Russian ones, so en.po can always be made again from them.
msgmerge --quiet --no-location --sort-output --compendium=po/russian-originals.po \
    po/en.po po/chirpomat.pot --output-file=po/en.po.new
msgen po/en.po.new 2>/dev/null |
    msgattrib --no-fuzzy --no-obsolete --no-location --sort-output --output-file=po/en.po -
rm po/en.po.new

#!/usr/bin/env bash
# Gathers every text the code marks for the catalogue and makes po/en.po of
# it, keeping what is translated. Run after adding or changing a text; a new
# Russian text needs its English in po/russian-originals.po, while English
# texts are their own English.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash scripts/extract-texts.sh "$scratch/chirpomat.pot"
msgmerge --quiet --no-fuzzy-matching --no-location --sort-output --compendium=po/russian-originals.po \
    po/en.po "$scratch/chirpomat.pot" --output-file="$scratch/en.po"
msgen "$scratch/en.po" 2>/dev/null |
    msgattrib --no-fuzzy --no-obsolete --no-location --sort-output --output-file=po/en.po -
# The time the texts were gathered would make every run a change.
sed -i '/^"POT-Creation-Date: /d' po/en.po

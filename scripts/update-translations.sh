#!/usr/bin/env bash
# Gathers every text the code marks for the catalogue and makes po/en.po of
# it, keeping what is translated; then brings po/ru.po in step with the
# texts written in English, keeping its translations. Run after adding or
# changing a text; a new Russian text needs its English in
# po/russian-originals.po, while English texts are their own English. A new
# English text comes into po/ru.po untranslated, and a changed one marked
# fuzzy beside its old Russian, until someone writes its Russian there.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash scripts/extract-texts.sh "$scratch/chirpomat.pot" "$scratch/english.pot"
msgmerge --quiet --no-fuzzy-matching --no-location --sort-output --compendium=po/russian-originals.po \
    po/en.po "$scratch/chirpomat.pot" --output-file="$scratch/en.po"
msgen "$scratch/en.po" 2>/dev/null |
    msgattrib --no-fuzzy --no-obsolete --no-location --sort-output --output-file=po/en.po -
# --previous keeps a changed text's old English beside its old Russian, to
# show the translator what changed.
msgmerge --quiet --no-location --sort-output --previous \
    po/ru.po "$scratch/english.pot" --output-file="$scratch/ru.po"
msgattrib --no-obsolete --no-location --sort-output --output-file=po/ru.po "$scratch/ru.po"
# The time the texts were gathered would make every run a change.
sed -i '/^"POT-Creation-Date: /d' po/en.po po/ru.po

#!/usr/bin/env bash
# Writes every text the code marks for the catalogue (tr, trFormat, trCount,
# trLater) to the .pot file named, for update-translations.sh and
# check-translations.sh alike.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' | sort)
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trFormat:1 \
    --keyword=trCount:1,3 --keyword=trLater --package-name=chirpomat --no-location \
    --sort-output --output="$1" "${sources[@]}"

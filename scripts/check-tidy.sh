#!/usr/bin/env bash
# Runs clang-tidy with the checks .clang-tidy names on the C++ files that
# build/ compiles, among the files and under the folders given (all of src/
# when none is), and on our headers they include; fails, naming the places,
# on any finding. Configure build/ first (scripts/build.sh); the window's files need
# its generated headers, so build chirpomat_programs before checking src/gui.
# Usage: scripts/check-tidy.sh [FILE|FOLDER...], e.g. scripts/check-tidy.sh src/base src/audio
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [[ ! -f $build/compile_commands.json ]]; then
    echo "check-tidy: no $build/compile_commands.json; configure the build first" >&2
    exit 1
fi
if [[ $# -eq 0 ]]; then set -- src; fi

# The files as the build compiles them: a file only the web build compiles
# has no flags here, and clang-tidy would guess them wrong.
files=()
while IFS= read -r file; do
    for folder in "$@"; do
        if [[ $file == "$PWD/${folder%/}" || $file == "$PWD/${folder%/}/"* ]]; then
            files+=("$file")
            break
        fi
    done
done < <(grep -oP '"file": "\K[^"]+' "$build/compile_commands.json" | sort -u)
if [[ ${#files[@]} -eq 0 ]]; then
    echo "check-tidy: $build compiles no file under $*" >&2
    exit 1
fi
# Each file's count of the warnings it leaves out as the libraries' is noise.
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build" --quiet \
    2> >(grep -v ' warnings\? generated\.$' >&2)

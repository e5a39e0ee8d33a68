#!/usr/bin/env bash
# Runs once each benchmark that converts the test songs, and fails when one
# did not run or wrote among the songs: a conversion saves its song's
# settings beside the song, so the benchmarks must convert copies.
# Usage: leaves-songs-alone.sh BENCHMARK_PROGRAM SONGS_FOLDER
set -euo pipefail
bench=$1 songs=$2
out=$(mktemp)
started=$(mktemp)
trap 'rm -f "$out" "$started"' EXIT
# A minimum time of 0 runs each benchmark once.
if ! "$bench" --benchmark_filter='^BM_(ConvertSong|RenderSong|Picture)' \
    --benchmark_min_time=0 >"$out" 2>&1 || grep -q 'ERROR OCCURRED' "$out"; then
    cat "$out" >&2
    exit 1
fi
# Whatever a run writes is newer than its start, even where an earlier run
# left the same file.
written=$(find "$songs" -newer "$started")
if [[ -n $written ]]; then
    echo "the benchmarks wrote among the test songs:" >&2
    echo "$written" >&2
    exit 1
fi

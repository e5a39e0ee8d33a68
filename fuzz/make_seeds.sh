#!/usr/bin/env bash
# Builds seed corpora for the fuzzers outside the repository.
#   fuzz/make_seeds.sh OUT_DIR [MIDI_DIR...]
# OUT_DIR/convert gets every MIDI file behind the fuzz_convert header: once
# with default settings, once with a small budget and another step, so the
# second conversion pass is in the corpus from the start. OUT_DIR/text gets a
# few voice-line, template and settings texts for fuzz_text.
set -euo pipefail
out=$1
shift
mkdir -p "$out/convert" "$out/text"
for dir in "$@"; do
    for f in "$dir"/*.mid; do
        name=$(basename "$f" .mid)
        { printf '\0\0\0\0\0\0\0\0'; cat "$f"; } >"$out/convert/$name-default"
        { printf '\x05\x02\x0c\x01\x21\x14\x1b\x00'; cat "$f"; } >"$out/convert/$name-budget"
    done
done
# fuzz_text: the first byte chooses voice lines (0), templates (1) or settings (2).
printf '\0000.0.0.0.0\n12.40.3.2.10\n-5.0.1.0.0%%comment\nshort\n' >"$out/text/voice-lines"
printf '\001\003Sqr*Sqr\r\n0.0.0.0.0\r\n12.0.0.0.0\r\n*Drum\r\n0.0.0.0.3\r\n' >"$out/text/templates"
printf '\00219797\r\n0\r\n' >"$out/text/settings"

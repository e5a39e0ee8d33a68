#!/usr/bin/env bash
# Builds seed corpora for the fuzzers outside the repository.
#   fuzz/make_seeds.sh OUT_DIR [MIDI_DIR...]
# OUT_DIR/convert gets every MIDI file behind the fuzz_convert header: once
# with default settings, once with a small budget and another step, so the
# second conversion pass is in the corpus from the start. OUT_DIR/reader and
# OUT/merge get every MIDI file behind one zero byte (default switches; a raw
# file for the merge). OUT_DIR/text gets a few voice-line, template and
# settings texts for fuzz_text.
set -euo pipefail
out=$1
shift
mkdir -p "$out/convert" "$out/text" "$out/reader" "$out/merge"
for dir in "$@"; do
    for f in "$dir"/*.mid; do
        name=$(basename "$f" .mid)
        { printf '\0\0\0\0\0\0\0\0'; cat "$f"; } >"$out/convert/$name-default"
        { printf '\x05\x02\x0c\x01\x21\x14\x1b\x00'; cat "$f"; } >"$out/convert/$name-budget"
        { printf '\0'; cat "$f"; } >"$out/reader/$name"
        cp "$out/reader/$name" "$out/merge/$name"
    done
done
# fuzz_merge: an odd first byte describes a song of two tracks instead.
printf '\001\001\000\074\202\003\074\001\010\100\000\203\100' >"$out/merge/described"
# fuzz_text: the first byte chooses voice lines (0), templates (1), set.txt (2) or a song's
# settings file (3).
printf '\0000.0.0.0.0\n12.40.3.2.10\n-5.0.1.0.0%%comment\nshort\n' >"$out/text/voice-lines"
printf '\001\003Sqr*Sqr\r\n0.0.0.0.0\r\n12.0.0.0.0\r\n*Drum\r\n0.0.0.0.3\r\n' >"$out/text/templates"
printf '\00219797\r\n0\r\n' >"$out/text/settings"
printf '\003format = 1\nstep = 24\ndirectives = "db"\n[[instrument]]\nindex = 0\nlines = ["0.0.0.0.0", "12.0.0.0.5"]\ntemplate = "Sqr"\n' \
    >"$out/text/song-settings"

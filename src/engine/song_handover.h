#pragma once

#include "song/converted_song.h"
#include "state/pattern_store.h"

namespace chirpomat {

// The song a finished pass wrote, as reading its music.asm back would give
// it: every stored pattern split into row lines, the order lists as the
// budget cut them. Only meaningful once the pattern engine's finishSampling has run.
ConvertedSong convertedSongOf(const PatternStore& store);

}  // namespace chirpomat

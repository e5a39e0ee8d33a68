#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "song/converted_song.h"
#include "state/loss_record.h"
#include "state/song_notes.h"

namespace chirpomat {

// Where the budget ended the song.
struct PictureCut {
    std::int32_t keptBar = 0;  // the first bar, from 0, that music.asm does not hold
    std::int64_t bytes = 0;    // bytes music.asm holds, assembled
};

// Everything a picture of one conversion shows. Bars are numbered from 0 at
// the first bar converted; rows from 0 at that bar's first row.
struct PictureContent {
    ConvertedSong song;               // the voices as music.asm holds them
    std::int32_t rowsPerBar = 1;      // rows in every bar
    std::int32_t firstBarNumber = 1;  // the song's number of bar 0, after the skipped bars
    std::int32_t bars = 0;            // bars drawn: the converted ones and any past the cut
    std::vector<AskedNote> asked;     // what the song asked for, also past the cut
    std::vector<LostNote> lost;       // the losses within the converted bars
    std::optional<PictureCut> cut;    // where the budget cut the song; none when it all fitted
};

}  // namespace chirpomat

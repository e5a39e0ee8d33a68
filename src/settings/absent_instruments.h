#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/conversion_request.h"
#include "settings/song_settings.h"

namespace chirpomat {

// What becomes of the instruments a settings file names that the song does
// not play now, when the file is applied to the song: the window and the
// command line keep their settings, marked absent, for when the song plays
// them again, so a musician who mutes an instrument for a while gets its
// voice lines back with it.
struct AbsentInstruments {
    // Those whose settings a saved file keeps, as keptWhileAbsent decides.
    InstrumentFlags kept{};
    // Of those, the ones the file did not mark absent yet, in index order:
    // the song stopped playing them since it was saved, which the person is
    // told once rather than at every conversion after.
    std::vector<int> newlyAbsent;
};

// The instruments of `request` (read from a file naming `named`, marking
// `markedAbsent`) that `notes`, the song's notes per instrument as SongSurvey
// counts them, says the song does not play. `alsoKept` adds instruments whose
// choices are kept besides those the file names: the window keeps those the
// song played since Open.
AbsentInstruments absentInstruments(const ConversionRequest& request, std::span<const int> named,
                                    std::span<const int> markedAbsent,
                                    const std::array<std::int32_t, kInstrumentCount>& notes,
                                    const InstrumentFlags& alsoKept = {});

// For a front end that keeps no file to hold them (the page): the settings
// `request` takes from the file for instruments in `named` that the song does
// not play go back to their defaults. Returns those instruments, in index
// order, for the front end to name.
std::vector<int> dropAbsentInstruments(ConversionRequest& request, std::span<const int> named,
                                       const std::array<std::int32_t, kInstrumentCount>& notes);

}  // namespace chirpomat

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"
#include "state/song_state.h"

namespace chirpomat {

// What reading a song through once tells before it is converted, counted as
// Open counts with the start values: every instrument in use with its
// default voice lines, the drums on, nothing transposed.
struct SongSurvey {
    std::int32_t division = 0;      // MIDI ticks per quarter note
    std::uint32_t tempoMicros = 0;  // the song's last tempo, microseconds a quarter note
    // Voice lines each instrument's notes asked for (a drum key: its notes);
    // Open lists the instruments where this is not 0.
    std::array<std::int32_t, kInstrumentCount> notes{};
    SongState song;  // the header, tempo and channels as the read-through left them
};

// Reads `song` (bytes of a Standard MIDI File) through once. The track
// reader's messages go to `onMessage` as they come.
SongSurvey surveySong(std::span<const std::uint8_t> song,
                      const std::function<void(std::string_view)>& onMessage = {});

// The steps a song of `division` ticks a quarter note offers: its divisors.
std::vector<std::int32_t> offeredSteps(std::int32_t division);

// Those steps as a message lists them: "1 2 3 4 6 ...".
std::string offeredStepsText(std::int32_t division);

// Whether a song of `division` offers `step`.
bool offersStep(std::int32_t division, std::int32_t step);

// What every command says of a step the settings file `settingsFile` (as
// messages show its name) saved that a song of `division` does not offer:
// the song has changed since, or the file was edited.
std::string stepNotOfferedText(std::string_view settingsFile, std::int32_t step,
                               std::int32_t division);

// The step Open chooses: the offered one whose speed is closest to the
// song's own. A song that offers none is refused with ConvertError, as Open
// refuses it.
std::int32_t openingStep(std::int32_t division, std::uint32_t tempoMicros);

}  // namespace chirpomat

/*
 * Reads a song once on a temporary state to learn its division, tempo and note counts, and works
 * out which steps its division allows. The survey's division and tempo are what openingStep takes
 * to choose a step. The step functions keep no state and share one rule: a step is a positive
 * divisor of the division.
 */
#include "conversion/song_survey.h"

#include <memory>

#include "base/errors.h"
#include "base/translation.h"
#include "conversion/song_reading.h"
#include "conversion/speed.h"
#include "instruments/instrument_table.h"

namespace chirpomat {

SongSurvey surveySong(std::span<const std::uint8_t> song,
                      const std::function<void(std::string_view)>& onMessage) {
    // On the heap: the state is too large to be sure of a thread's stack.
    const auto state = std::make_unique<ConversionState>();
    // These start values go in before the read, since the counts copied out afterwards come from
    // the same instrument table.
    giveDefaultVoiceLines(state->instruments);
    for (int i = kFirstDrumInstrument; i < kInstrumentCount; ++i) state->instruments[i].use = true;
    state->freeAllVoices();
    MidiFile midi(std::vector<std::uint8_t>(song.begin(), song.end()));
    PassWiring counting;
    counting.onMessage = &onMessage;
    readWholeSong(*state, midi, counting);
    SongSurvey survey;
    survey.division = state->song.division;
    survey.tempoMicros = state->song.tempoMicros;
    survey.song = state->song;
    for (int i = 0; i < kInstrumentCount; ++i) survey.notes[i] = state->instruments[i].notes;
    return survey;
}

std::vector<std::int32_t> offeredSteps(std::int32_t division) {
    std::vector<std::int32_t> steps;
    // Division 12 gives 1 2 3 4 6 12; zero or less gives an empty list.
    for (std::int32_t k = 1; k <= division; ++k) {
        if (division % k == 0) steps.push_back(k);
    }
    return steps;
}

std::string offeredStepsText(std::int32_t division) {
    std::string offered;
    for (const std::int32_t step : offeredSteps(division)) {
        if (!offered.empty()) offered += ' ';
        offered += std::to_string(step);
    }
    return offered;
}

bool offersStep(std::int32_t division, std::int32_t step) {
    // The first test keeps zero out of the modulo; the second also turns down division 0, where 0
    // % 5 would pass.
    return step > 0 && step <= division && division % step == 0;
}

std::string stepNotOfferedText(std::string_view settingsFile, std::int32_t step,
                               std::int32_t division) {
    return trFormat("{}: step {} is not offered for this song; steps: {}",
                    {settingsFile, std::to_string(step), offeredStepsText(division)});
}

std::int32_t openingStep(std::int32_t division, std::uint32_t tempoMicros) {
    const std::vector<std::int32_t> steps = offeredSteps(division);
    // closestStep returns 0 even for an empty list, so that case must end here, before the
    // indexing.
    if (steps.empty()) throw ConvertError("");
    return steps[closestStep(steps, tempoMicros, division)];
}

}  // namespace chirpomat

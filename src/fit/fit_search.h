#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/conversion_request.h"
#include "conversion/speed.h"
#include "fit/ranking_order.h"
#include "fit/speed_band.h"

namespace chirpomat {

// One way a candidate differs from the settings the search started from.
struct FitChange {
    enum class Kind {
        step,           // `value`: the step, in MIDI ticks per row
        transposition,  // `value`: the transposition, in semitones
        takeover,       // `value`: 1 on, 0 off
        lineShift,      // `value`: semitones added to every voice line of `instrument`
        instrumentOff,  // `instrument` is not converted
    };
    Kind kind = Kind::step;
    int instrument = 0;  // the instrument a lineShift or instrumentOff is about
    std::int32_t value = 0;

    friend bool operator==(const FitChange&, const FitChange&) = default;
};

// One candidate the search converted.
struct FitCandidate {
    ConversionRequest request;       // the settings it was converted with, step resolved
    std::vector<FitChange> changes;  // how they differ from the start, in a fixed order
    FitOutcome outcome;              // what the conversion gave
    std::size_t order = 0;           // when the search made it: the last tie-break
};

// How a search runs; every default in one place.
struct FitOptions {
    unsigned jobs = 1;  // conversions at once
    // The speeds whose steps are searched; none: every step the song offers.
    std::optional<SpeedBand> speeds = SpeedBand{};
    std::size_t top = 5;  // candidates the caller shows: a branch is dropped once it
                          // cannot reach these
    // Set by another thread to stop the search; it stops before its next conversion.
    const std::atomic<bool>* stop = nullptr;
    // Told on the calling thread after each conversion: done so far, and the
    // conversions planned so far (more may be planned as the search goes on).
    std::function<void(std::size_t done, std::size_t planned)> progress;
};

// What a search found.
struct FitRanking {
    // Every candidate converted, best first.
    std::vector<FitCandidate> candidates;
    std::size_t refused = 0;  // candidates the conversion refused (e.g. too many rows a bar)
    bool stopped = false;     // the search was stopped before it ended
    SongTiming timing;        // what the speeds are measured against
    std::optional<SpeedBand> speeds;  // the speeds searched, as the options gave them
};

// Whether `a` ranks before `b`: the whole song fits (or, when neither does,
// more bars), then the lower weighted loss, then the speed nearer 100%, then
// fewer bytes, then fewer changes, then the earlier made.
bool ranksBefore(const FitCandidate& a, const FitCandidate& b);

// Searches the settings for `song` (the bytes of a Standard MIDI File),
// starting from `start`: the steps the song offers within the options' speed
// band (the one nearest it where none lies within), transposition by octaves
// (by semitones where octaves leave notes below range), takeover on and off,
// and for each instrument an octave up for lines below range or turning it
// off when everything it plays is lost anyway. The start bar, budget and the
// rest are kept. The same song and start always give the same ranking,
// however many jobs. Throws what convertSong throws when the song itself
// cannot be read.
FitRanking fitSong(std::span<const std::uint8_t> song, const ConversionRequest& start,
                   const FitOptions& options = {});

}  // namespace chirpomat

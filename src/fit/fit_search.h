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
        instrumentOn,   // `instrument` is converted
        voiceLines,     // `instrument` plays other lines; `value`: how many
    };
    Kind kind = Kind::step;
    int instrument = 0;  // the instrument a change of kind lineShift and after is about
    std::int32_t value = 0;

    friend bool operator==(const FitChange&, const FitChange&) = default;
};

// One candidate the search converted.
struct FitCandidate {
    ConversionRequest request;       // the settings it was converted with, step resolved
    std::vector<FitChange> changes;  // how they differ from the start, in a fixed order
    FitOutcome outcome;              // what the conversion gave
    std::size_t order = 0;           // when the search made it: the last tie-break
    std::uint64_t music = 0;         // a hash of the music.asm it gave, for telling alike ones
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
    // Every candidate converted, best first, each music.asm once.
    std::vector<FitCandidate> candidates;
    std::size_t refused = 0;  // candidates the conversion refused (e.g. too many rows a bar)
    // Candidates left out because one shown gave the same music.asm with fewer changes.
    std::size_t alike = 0;
    bool stopped = false;             // the search was stopped before it ended
    SongTiming timing;                // what the speeds are measured against
    std::optional<SpeedBand> speeds;  // the speeds searched, as the options gave them

    // Candidates converted, shown or not.
    std::size_t tried() const { return candidates.size() + alike + refused; }
};

// Whether `a` ranks before `b`: the whole song fits (or, when neither does,
// more bars), then the lower weighted loss, then the speed nearer 100%, then
// fewer bytes, then fewer changes, then the earlier made.
bool ranksBefore(const FitCandidate& a, const FitCandidate& b);

// Searches the settings for `song` (the bytes of a Standard MIDI File). The
// search starts from the settings a song just opened has, whatever `start`
// holds, so that its answer does not depend on where the person stands;
// `start` itself is one more candidate, the one without changes. It tries
// every step the song offers within the options' speed band (the one nearest it
// where none lies within), transposition by octaves (by semitones where no octave keeps every
// note in range) and takeover on and off; then, from the best of the best
// steps, a local search over every lever: each instrument and drum sound
// off, an instrument's lines an octave or two up or down, its chord thinned,
// takeover, transposition by octaves. The start bar, budget, drums and the
// rest are `start`'s. Candidates giving the same music.asm are kept once,
// with the fewest changes. The same song and start always give the same
// ranking, however many jobs. Throws what convertSong throws when the song
// itself cannot be read.
FitRanking fitSong(std::span<const std::uint8_t> song, const ConversionRequest& start,
                   const FitOptions& options = {});

}  // namespace chirpomat

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace chirpomat {

// "No budget" as the commands write it.
inline constexpr std::int32_t kNoMemLimit = 1000000;

// How one pass over the song runs. The commands set it before the pass; the
// reader, the note handling and the pattern engine only read it.
struct PassSettings {
    bool converting = false;      // false: the analysis pass, which only counts notes
    std::int32_t step = 0;        // MIDI ticks per sampled row (the step)
    std::int32_t rowsPerBar = 0;  // rows in a bar of four quarter notes
    std::int32_t phase = 0;       // the tick within each step that is sampled
    // Semitones added to every MIDI note: what is typed, less kMidiNoteOffset,
    // since the sampler counts notes as the player does, two octaves below
    // MIDI (A at 440 Hz is 45, not 69).
    // Wide enough that neither this nor a note plus it ever wraps around.
    std::int64_t transpose = 0;
    std::int32_t skippedBars = 0;  // bars to drop at the start of the song
    std::optional<std::int32_t>
        barLimit;  // the bar at which a new pattern stops the pass; none: no limit
    std::int32_t budget = kNoMemLimit;  // the byte budget
    bool checkBudget = false;           // the pass notes the bar at which the budget runs out
    std::string byteDirective;          // directive for a row's bytes: "db" or ".byte"
    std::string wordDirective;          // directive for an order list entry: "dw" or ".word"
};

// Where a pass stands after some ticks: it reads on, or it has come to a new
// pattern at its bar limit and stops after the event it is reading.
enum class PassProgress { readOn, barLimitReached };

// Rows in a bar for a step, refused when no bar could hold them: the step
// and bar size checks of every pass.
std::int32_t rowsPerBarFor(std::int32_t division, std::int32_t step);
// Refuses a step below one tick or a bar of no rows or more than the bar
// buffers hold.
void checkStep(std::int32_t step, std::int32_t rowsPerBar);

}  // namespace chirpomat

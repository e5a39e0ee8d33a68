#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "state/song_state.h"

namespace chirpomat {

// The speed display counts the player's row rate (kPlayerRowRate), the
// playing time the report's (kReportRowRate); both in integers.

// Playing speed of `step` relative to the file's tempo, in percent, rounded
// half to even.
std::int64_t speedPercent(std::uint32_t tempoMicros, std::int32_t division, std::int32_t step);

// Index of the step whose speed is closest to the file's; the earlier step
// wins a tie.
std::size_t closestStep(std::span<const std::int32_t> steps, std::uint32_t tempoMicros,
                        std::int32_t division);

std::string speedCaption(std::int64_t percent);

// Seconds that `rows` rows play, rounded half to even.
std::int64_t playingSeconds(std::int32_t rows);

// What a song's speed is measured against: how long it plays as its file
// says, by every tempo it sets, not by its last one alone.
struct SongTiming {
    std::int32_t division = 0;  // MIDI ticks per quarter note
    std::int64_t ticks = 0;     // MIDI ticks from the start to its End of Track
    // Those ticks weighed by their tempo, as SongState counts them.
    std::int64_t tempoTicks = 0;
    // The tempo the song ends at: its speed where it has no ticks to time.
    std::uint32_t lastTempoMicros = kDefaultTempoMicros;
};

// The timing of a song `song` has been read through to its end.
SongTiming songTiming(const SongState& song);

// The tempo that plays the song in the time its file takes, microseconds a
// quarter note, rounded half to even.
std::uint32_t averageTempoMicros(const SongTiming& timing);

// Playing speed of `step` against the song's own playing time, in percent.
std::int64_t songSpeedPercent(const SongTiming& timing, std::int32_t step);

// Seconds the song plays as its file says, rounded half to even.
std::int64_t fileSeconds(const SongTiming& timing);

// Seconds the whole song plays at `step`, at the player's rate, rounded half
// to even: with fileSeconds() the same speed as songSpeedPercent() gives.
std::int64_t secondsAtStep(const SongTiming& timing, std::int32_t step);

// `seconds` as minutes and seconds: "2:58".
std::string minutesText(std::int64_t seconds);

// The speed of `step` as a person reads it: "98%, 2:58 из 2:59".
std::string songSpeedText(const SongTiming& timing, std::int32_t step);

}  // namespace chirpomat

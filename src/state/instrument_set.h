#pragma once

#include <array>
#include <string>

#include "state/records.h"

namespace chirpomat {

// The 128 General MIDI programs, then one entry for each drum key.
inline constexpr int kFirstDrumInstrument = 128;

// Whether `instrument` is a drum key's entry rather than a program's: the
// one test of "a drum" for an instrument, whatever channel brought it.
constexpr bool isDrumInstrument(int instrument) { return instrument >= kFirstDrumInstrument; }

// Every instrument the song can name, with its voice lines. The editor writes
// `use` and the lines; the note handling counts notes, sounding voices and
// the peak.
struct InstrumentSet {
    std::array<Instrument, kInstrumentCount> entries{};  // by program, then by drum key
    std::array<std::string, kInstrumentCount> names{};   // as the list shows them

    Instrument& operator[](std::size_t index) { return entries[index]; }
    const Instrument& operator[](std::size_t index) const { return entries[index]; }
    auto begin() { return entries.begin(); }
    auto end() { return entries.end(); }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }
};

}  // namespace chirpomat

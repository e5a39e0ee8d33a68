#pragma once

#include <cstdint>
#include <string>

namespace chirpomat {

// The figures the report of a successful Convert gives, kept so that the
// window can show them again beside the song.
struct ConversionSummary {
    std::string songPath;           // the song that was converted, as Open chose it
    std::int32_t bars = 0;          // entries in each order list: the bars music.asm plays
    std::int64_t bytes = 0;         // bytes music.asm holds once assembled
    std::int64_t seconds = 0;       // how long those bars play, at the report's row rate
    bool everythingFitted = false;  // the whole song fitted the budget ("Влезло всё:")
    std::int32_t skippedBars = 0;   // bars dropped at the start, before the first one kept

    friend bool operator==(const ConversionSummary&, const ConversionSummary&) = default;
};

}  // namespace chirpomat

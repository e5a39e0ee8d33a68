#pragma once

#include <ostream>
#include <string>

#include "song/converted_song.h"

namespace chirpomat {

// How gtest shows a song: its first patterns and bars, enough to see a
// small song whole without flooding the log with a long one.
void PrintTo(const RowRun& run, std::ostream* os);
void PrintTo(const SongPattern& pattern, std::ostream* os);
void PrintTo(const ConvertedSong& song, std::ostream* os);

namespace test {

// Where `actual` first departs from `expected` ("fpat3 run 2: ..."), or
// empty when they are equal.
std::string firstDifference(const ConvertedSong& expected, const ConvertedSong& actual);

}  // namespace test
}  // namespace chirpomat

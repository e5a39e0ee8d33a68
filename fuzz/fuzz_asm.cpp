// The music.asm reader on arbitrary text.
//
// Input: the file's text.
//
// Checked on every input: the reader either refuses the text with a
// SongFormatError naming music.asm and a line no further than one past the
// last, or gives a song the renderer can walk: patterns numbered in order,
// each of the same rows in runs of 1 to 255, and sixteen order lists of one
// length naming only those patterns.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks.h"
#include "song/asm_reader.h"

namespace {

using namespace chirpomat;
using fuzz::require;

void checkRefusal(std::string_view text, std::string_view message) {
    constexpr std::string_view kPrefix = "music.asm:";
    require(message.substr(0, kPrefix.size()) == kPrefix);
    message.remove_prefix(kPrefix.size());
    std::size_t line = 0;
    const auto [end, ec] = std::from_chars(message.data(), message.data() + message.size(), line);
    require(ec == std::errc{} && line >= 1 && *end == ':');
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    require(line <= lines + 1);
}

void checkSong(const ConvertedSong& song) {
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        const SongPattern& pattern = song.patterns[i];
        require(pattern.id == static_cast<std::int32_t>(i) && pattern.bar >= 0);
        require(pattern.rowCount() == song.patterns[0].rowCount());
        for (const RowRun& run : pattern.runs) {
            require(run.rows >= 1 && run.rows <= 255);
            require(run.period >= 0 && run.period < 0xFFFFFF);
        }
    }
    for (const auto& order : song.orders) {
        require(order.size() == song.orders[0].size());
        for (const std::int32_t id : order) {
            require(id >= 0 && static_cast<std::size_t>(id) < song.patterns.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        checkSong(readConvertedSong(text, "music.asm"));
    } catch (const SongFormatError& e) {
        checkRefusal(text, e.what());
    }
    return 0;
}

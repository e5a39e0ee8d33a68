/*
 * Turns converted songs into text for test failures. The PrintTo overloads build on each other,
 * from run to pattern to song, and firstDifference uses the pattern one through printed to
 * describe a single mismatch. It looks at patterns before orders, because orders refer to patterns
 * by id.
 */
#include "support/song_printing.h"

#include <algorithm>
#include <sstream>

namespace chirpomat {
namespace {

// These limits shorten only the printed song; firstDifference still compares everything.
constexpr std::size_t kShownPatterns = 8;
constexpr std::size_t kShownBars = 16;

template <class Value>
std::string printed(const Value& value) {
    std::ostringstream os;
    PrintTo(value, &os);
    return os.str();
}

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the types they print.
void PrintTo(const RowRun& run, std::ostream* os) {
    *os << "{period " << run.period << ", pitch " << run.pitchbyte << ", rows " << run.rows
        << ", note " << run.note << "}";
}

void PrintTo(const SongPattern& pattern, std::ostream* os) {
    *os << "fpat" << pattern.id << ";" << pattern.bar << " [";
    for (std::size_t i = 0; i < pattern.runs.size(); ++i) {
        if (i > 0) *os << ", ";
        PrintTo(pattern.runs[i], os);
    }
    *os << "]";
}

void PrintTo(const ConvertedSong& song, std::ostream* os) {
    *os << song.patterns.size() << " patterns, " << song.barCount() << " bars\n";
    for (std::size_t i = 0; i < song.patterns.size() && i < kShownPatterns; ++i) {
        *os << "  ";
        PrintTo(song.patterns[i], os);
        *os << "\n";
    }
    if (song.patterns.size() > kShownPatterns) *os << "  ...\n";
    for (std::size_t v = 0; v < song.orders.size(); ++v) {
        *os << "  ch" << v + 1 << ":";
        const auto& order = song.orders[v];
        // Bars beyond the limit are replaced by one ellipsis: an order of 20 bars shows its first
        // 16.
        for (std::size_t b = 0; b < order.size() && b < kShownBars; ++b) *os << " " << order[b];
        if (order.size() > kShownBars) *os << " ...";
        *os << "\n";
    }
}

namespace test {

std::string firstDifference(const ConvertedSong& expected, const ConvertedSong& actual) {
    // Compares the shared length first, so a changed pattern is reported in full even when the
    // counts differ too.
    const std::size_t patterns = std::min(expected.patterns.size(), actual.patterns.size());
    for (std::size_t i = 0; i < patterns; ++i) {
        if (expected.patterns[i] != actual.patterns[i]) {
            return "pattern " + std::to_string(i) + ": expected " + printed(expected.patterns[i]) +
                   ", got " + printed(actual.patterns[i]);
        }
    }
    if (expected.patterns.size() != actual.patterns.size()) {
        return "expected " + std::to_string(expected.patterns.size()) + " patterns, got " +
               std::to_string(actual.patterns.size());
    }
    for (std::size_t v = 0; v < expected.orders.size(); ++v) {
        const auto& want = expected.orders[v];
        const auto& got = actual.orders[v];
        if (want == got) continue;
        // With both ends given, mismatch stops at the shorter order. For 0 1 against 0 1 2 on the
        // first voice, the result is "ch1 bar 2: expected the end, got fpat2". Bars count from 0
        // here, voices from 1.
        const auto [w, g] = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
        return "ch" + std::to_string(v + 1) + " bar " + std::to_string(w - want.begin()) +
               ": expected " + (w == want.end() ? "the end" : "fpat" + std::to_string(*w)) +
               ", got " + (g == got.end() ? "the end" : "fpat" + std::to_string(*g));
    }
    // An empty result means that all patterns and orders are equal.
    return "";
}

}  // namespace test
}  // namespace chirpomat

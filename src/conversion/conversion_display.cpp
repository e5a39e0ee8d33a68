/*
 * Turns the counts of a finished conversion into text for people: instrument rows and a closing
 * report. The list builder picks the instruments, the indexed overload finds name, counts and line
 * count, and the named overload formats them.
 */
#include "conversion/conversion_display.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/translation.h"
#include "instruments/instrument_table.h"

namespace chirpomat {
namespace {

// General number format: up to 15 significant digits, no trailing zeros.
std::string formatGeneral(double value) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.15g", value);
    return buffer.data();
}

}  // namespace

std::string countedInstrumentRow(std::string_view name, const InstrumentCounts& counts,
                                 int lineCount) {
    // At least 1, so neither division below is by zero.
    const int lines = lineCount > 0 ? lineCount : 1;
    std::string text = std::string(name) + "  -  " + std::to_string(counts.notes / lines);
    // With 12 notes, a peak of 5 and 2 lines the row ends in "6\2.5".
    if (counts.peak != 0) {
        text += '\\';
        text += formatGeneral(static_cast<double>(counts.peak) / lines);
    }
    return text;
}

std::string countedInstrumentRow(int index, const ConversionRequest& request,
                                 const ConversionResult& result) {
    const auto i = static_cast<std::size_t>(index);
    // Capped before narrowing to int; lines beyond kMaxVoiceLines do not dilute the figures.
    const auto lines = static_cast<int>(
        std::min<std::size_t>(request.instruments[i].lines.size(), kMaxVoiceLines));
    return countedInstrumentRow(instrumentName(index), result.instruments[i], lines);
}

std::vector<CountedInstrumentRow> countedInstrumentRows(
    const ConversionRequest& request, const ConversionResult& result,
    const std::array<std::int32_t, kInstrumentCount>& notes) {
    std::vector<CountedInstrumentRow> rows;
    for (int i = 0; i < kInstrumentCount; ++i) {
        // Tests the song's own count, not the result's, so an instrument whose notes were all lost
        // keeps its row.
        if (notes[static_cast<std::size_t>(i)] == 0) continue;
        rows.push_back({i, countedInstrumentRow(i, request, result)});
    }
    return rows;
}

std::string conversionReport(const ConversionSummary& summary) {
    // The watch command's summaryLine splits this at each "\r\n", taking the first part as the
    // heading.
    return std::string(summary.everythingFitted ? tr("Влезло всё:") : tr("Влезло не всё:")) +
           "\r\n" + trFormat("{} тактов", {std::to_string(summary.bars)}) + "\r\n" +
           trFormat("{} байт", {std::to_string(summary.bytes)}) + "\r\n" +
           trFormat("{} секунд", {std::to_string(summary.seconds)});
}

}  // namespace chirpomat

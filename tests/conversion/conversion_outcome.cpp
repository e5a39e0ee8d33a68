/*
 * Flattens a conversion into one string, so that two conversions can be compared by plain string
 * equality. conversionOutcome converts the song and hands the result to outcomeOf; a standard
 * exception becomes a "refused: " text instead, so refusals compare the same way.
 */
#include "conversion/conversion_outcome.h"

#include <sstream>

#include "report/loss_report.h"

namespace chirpomat::test {

std::string outcomeOf(const ConversionResult& result) {
    std::ostringstream text;
    text << lossReportJson(LossReportHeader{"song.mid", result.pass.step, result.pass.rowsPerBar,
                                            result.summary},
                           result.losses)
         << "\nseconds " << result.summary.seconds;
    if (result.cut) text << "\ncut " << result.cut->keptBar << ' ' << result.cut->bytes;
    for (const std::string& message : result.messages) text << "\nmessage " << message;
    text << '\n' << result.text.value_or("(no text)");
    return text.str();
}

std::string conversionOutcome(std::span<const std::uint8_t> song,
                              const ConversionRequest& request) {
    try {
        ConversionOutputs wanted;
        wanted.text = true;
        return outcomeOf(convertSong(song, request, wanted));
    } catch (const std::exception& e) {
        // The concurrency test tells refusals from conversions by this prefix.
        return std::string("refused: ") + e.what();
    }
}

}  // namespace chirpomat::test

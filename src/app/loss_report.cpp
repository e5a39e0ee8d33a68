/*
 * Turns the record of a conversion's lost notes into two texts: a JSON document that lists each
 * lost note and a one-line summary for a person. Both go through the reasons in the order of
 * kReportOrder and name them with lossReasonName, so the two can be compared. The JSON is built up
 * in a single string: the helpers write quoted strings and numeric members, while lossReportJson
 * itself places the commas, brackets and braces.
 */
#include "app/loss_report.h"

#include <cstdio>
#include <vector>

#include "state/translation.h"

namespace chirpomat {
namespace {

// Limits the distinct bars named in the summary, not the lost notes counted.
constexpr std::size_t kBarsInSummary = 5;

// The reasons in the order a report lists them.
constexpr LossReason kReportOrder[] = {
    LossReason::noFreeVoice,   LossReason::takenOver,  LossReason::belowVelocity,
    LossReason::instrumentOff, LossReason::outOfRange, LossReason::alreadySounding,
    LossReason::afterCut,
};

void appendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be
                // negative there and be escaped as a control character.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    // Bytes of 0x80 and above pass as they are: a UTF-8 path stays readable.
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

void appendField(std::string& out, std::string_view name, std::int64_t value) {
    appendJsonString(out, name);
    out += ": " + std::to_string(value);
}

}  // namespace

std::string lossReportJson(const LossReportHeader& header, const LossRecord& losses) {
    const ConversionSummary& s = header.summary;
    std::string out = "{";
    appendJsonString(out, "song");
    out += ": ";
    appendJsonString(out, header.song);
    out += ", ";
    appendField(out, "step", header.step);
    out += ", ";
    appendField(out, "rowsPerBar", header.rowsPerBar);
    out += ", ";
    appendField(out, "bars", s.bars);
    out += ", ";
    appendField(out, "bytes", s.bytes);
    out += ", \"fits\": ";
    out += s.everythingFitted ? "true" : "false";
    out += ", \"cutAtBar\": ";
    // The first bar of the song that is missing from the result, counted from 1. With 4 bars
    // skipped and 10 kept, bars 5 to 14 are held and the value is 15.
    out += s.everythingFitted ? "null" : std::to_string(std::int64_t{s.skippedBars} + s.bars + 1);
    out += ", \"lost\": [";
    bool first = true;
    for (const LostNote& l : losses.lost()) {
        out += first ? "{" : ", {";
        first = false;
        appendField(out, "bar", l.place.bar);
        out += ", ";
        appendField(out, "row", l.place.row);
        out += ", ";
        appendField(out, "channel", l.channel);
        out += ", ";
        appendField(out, "note", l.note);
        out += ", ";
        appendField(out, "instrument", l.instrument);
        out += ", \"reason\": ";
        appendJsonString(out, lossReasonName(l.reason));
        out += "}";
    }
    out += "], \"lostByReason\": {";
    first = true;
    // Reasons with a count of zero are written too, so a reader of the JSON finds the same keys in
    // each report.
    for (const LossReason reason : kReportOrder) {
        if (!first) out += ", ";
        first = false;
        appendField(out, lossReasonName(reason), losses.count(reason));
    }
    out += "}}\n";
    return out;
}

// Returns an empty string when nothing was lost. Otherwise the line gives the total, the reasons
// that occurred with their counts, and the first few bars concerned.
std::string lossSummaryLine(const LossRecord& losses) {
    const std::int64_t total = losses.total();
    if (total == 0) return {};
    // The reasons keep the names the JSON report gives them, so a person can
    // look one up there whatever the language.
    std::string reasons;
    for (const LossReason reason : kReportOrder) {
        const std::int64_t n = losses.count(reason);
        if (n == 0) continue;
        if (!reasons.empty()) reasons += ", ";
        reasons += std::to_string(n) + " " + std::string(lossReasonName(reason));
    }
    std::string line = total == 1 ? trFormat("lost {} note: {}", {std::to_string(total), reasons})
                                  : trFormat("lost {} notes: {}", {std::to_string(total), reasons});
    // The losses come in song order, so their bars never go back.
    std::vector<std::int32_t> bars;
    for (const LostNote& l : losses.lost()) {
        // Comparing with the last bar alone is enough because equal bars are adjacent. Losses in
        // bars 3, 3, 7 give "3, 7", and the loop stops at the sixth distinct bar.
        if (!bars.empty() && bars.back() == l.place.bar) continue;
        if (bars.size() == kBarsInSummary) break;
        bars.push_back(l.place.bar);
    }
    // When the record lists no single notes, the line ends after the reasons.
    if (!bars.empty()) {
        std::string barList;
        for (const std::int32_t bar : bars) {
            if (!barList.empty()) barList += ", ";
            barList += std::to_string(bar);
        }
        line = bars.size() == 1 ? trFormat("{}; in bar {}", {line, barList})
                                : trFormat("{}; first in bars {}", {line, barList});
    }
    return line;
}

}  // namespace chirpomat

#include "report/loss_report.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "base/translation.h"

namespace chirpomat {
namespace {

constexpr std::size_t kBarsInSummary = 5;

using Json = nlohmann::ordered_json;

// The conversion's figures, in the order the report gives them.
void addFigures(Json& report, const ConversionSummary& s) {
    report["bars"] = s.bars;
    report["bytes"] = s.bytes;
    report["fits"] = s.everythingFitted;
    report["cutAtBar"] =
        s.everythingFitted ? Json() : Json(std::int64_t{s.skippedBars} + s.bars + 1);
}

Json lostNoteJson(const LostNote& l) {
    Json note;
    note["bar"] = l.place.bar;
    note["row"] = l.place.row;
    note["channel"] = l.channel;
    note["note"] = l.note;
    note["instrument"] = l.instrument;
    note["reason"] = lossReasonName(l.reason);
    return note;
}

Json reportJson(const LossReportHeader& header, const LossRecord& losses) {
    Json report;
    report["song"] = header.song;
    report["step"] = header.step;
    report["rowsPerBar"] = header.rowsPerBar;
    addFigures(report, header.summary);
    Json& lost = report["lost"] = Json::array();
    for (const LostNote& l : losses.lost()) lost.push_back(lostNoteJson(l));
    Json& byReason = report["lostByReason"] = Json::object();
    for (const LossReason reason : kLossReasonsInReportOrder) {
        byReason[std::string(lossReasonName(reason))] = losses.count(reason);
    }
    return report;
}

// The report has always been one line with a space after every ',' and ':'.
// Indented by nothing, the library puts a newline after each separating ','
// and around each object's and array's items, and never a raw one inside a
// string, so dropping its newlines, or turning the one after a ',' into a
// space, gives that line. Bytes of the song's name that are not UTF-8 become
// U+FFFD, so the report is valid JSON whatever the file system holds.
std::string oneLine(const Json& report) {
    const std::string indented = report.dump(0, ' ', false, Json::error_handler_t::replace);
    std::string line;
    line.reserve(indented.size() + 1);
    for (const char c : indented) {
        if (c != '\n') {
            line.push_back(c);
        } else if (!line.empty() && line.back() == ',') {
            line.push_back(' ');
        }
    }
    line.push_back('\n');
    return line;
}

}  // namespace

std::string lossReportJson(const LossReportHeader& header, const LossRecord& losses) {
    return oneLine(reportJson(header, losses));
}

std::string lossSummaryLine(const LossRecord& losses) {
    const std::int64_t total = losses.total();
    if (total == 0) return {};
    // The reasons keep the names the JSON report gives them, so a person can
    // look one up there whatever the language.
    std::string reasons;
    for (const LossReason reason : kLossReasonsInReportOrder) {
        const std::int64_t n = losses.count(reason);
        if (n == 0) continue;
        if (!reasons.empty()) reasons += ", ";
        reasons += std::to_string(n) + " " + std::string(lossReasonName(reason));
    }
    // Every reason but the cut counts voice lines, and a note may ask for
    // several; the cut's notes count with the lines they asked for.
    const std::int64_t lines = losses.linesLost();
    const std::int64_t notes = losses.notesLost();
    const std::string noteCount = trPlural("{} note", "{} notes", notes, {std::to_string(notes)});
    std::string line = trPlural("lost {} voice line ({}): {}", "lost {} voice lines ({}): {}",
                                lines, {std::to_string(lines), noteCount, reasons});
    // The losses come in song order, so their bars never go back.
    std::vector<std::int32_t> bars;
    for (const LostNote& l : losses.lost()) {
        if (!bars.empty() && bars.back() == l.place.bar) continue;
        if (bars.size() == kBarsInSummary) break;
        bars.push_back(l.place.bar);
    }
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

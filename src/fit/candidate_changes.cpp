#include "fit/candidate_changes.h"

#include "fit/ranking_order.h"

namespace chirpomat {

std::vector<FitChange> changesBetween(const ConversionRequest& start,
                                      const ConversionRequest& request) {
    std::vector<FitChange> changes;
    if (start.step != request.step) {
        changes.push_back({FitChange::Kind::step, 0, *request.step});
    }
    if (start.transposition != request.transposition) {
        changes.push_back({FitChange::Kind::transposition, 0, request.transposition});
    }
    if (start.takeover != request.takeover) {
        changes.push_back({FitChange::Kind::takeover, 0, request.takeover ? 1 : 0});
    }
    for (int i = 0; i < kInstrumentCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const InstrumentRequest& was = start.instruments[index];
        const InstrumentRequest& now = request.instruments[index];
        if (was.use && !now.use) changes.push_back({FitChange::Kind::instrumentOff, i, 0});
        if (!was.lines.empty() && now.lines.size() == was.lines.size() &&
            now.lines[0].shift != was.lines[0].shift) {
            changes.push_back(
                {FitChange::Kind::lineShift, i, now.lines[0].shift - was.lines[0].shift});
        }
    }
    return changes;
}

ConversionRequest withLinesShifted(ConversionRequest request, int instrument,
                                   std::int32_t semitones) {
    InstrumentRequest& inst = request.instruments[static_cast<std::size_t>(instrument)];
    for (VoiceLine& line : inst.lines) line.shift += semitones;
    // The lines are no longer the template's.
    inst.templateName.clear();
    return request;
}

ConversionRequest withInstrumentOff(ConversionRequest request, int instrument) {
    request.instruments[static_cast<std::size_t>(instrument)].use = false;
    return request;
}

bool ranksBefore(const FitCandidate& a, const FitCandidate& b) {
    return std::make_tuple(outcomeKey(a.outcome), a.changes.size(), a.order) <
           std::make_tuple(outcomeKey(b.outcome), b.changes.size(), b.order);
}

}  // namespace chirpomat

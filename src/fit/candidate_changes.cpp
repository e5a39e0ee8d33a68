#include "fit/candidate_changes.h"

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

}  // namespace chirpomat

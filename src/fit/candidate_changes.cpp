/*
 * Tells two conversion requests apart as a list of FitChange entries, and builds the altered
 * requests the search tries. The with... functions take the request by value and return the edited
 * copy, so the caller's own stays as it was. changesBetween reports a uniform shift of an
 * instrument's lines as one lineShift and other line edits as voiceLines.
 */
#include "fit/candidate_changes.h"

#include <optional>

namespace chirpomat {
namespace {

// The semitones `now` adds to every line of `was` and changes nothing else
// in it; none when the lines differ in any other way.
std::optional<std::int32_t> commonShift(const std::vector<VoiceLine>& was,
                                        const std::vector<VoiceLine>& now) {
    if (was.empty() || was.size() != now.size()) return std::nullopt;
    // The first line sets the shift the rest must match: 0, 4, 7 against 12, 16, 19 gives 12,
    // against 12, 16, 20 none.
    const std::int32_t shift = now[0].shift - was[0].shift;
    for (std::size_t k = 0; k < was.size(); ++k) {
        VoiceLine shifted = was[k];
        shifted.shift += shift;
        if (shifted != now[k]) return std::nullopt;
    }
    return shift;
}

}  // namespace

std::vector<FitChange> changesBetween(const ConversionRequest& start,
                                      const ConversionRequest& request) {
    std::vector<FitChange> changes;
    if (start.step != request.step) {
        // The request must have its step set here; an empty step in the start simply counts as
        // different.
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
        // Does not end the turn: an instrument switched on with other lines gets a second entry
        // below.
        if (!was.use && now.use) changes.push_back({FitChange::Kind::instrumentOn, i, 0});
        // An instrument turned off plays no lines, whichever it keeps.
        if (!now.use || now.lines == was.lines) continue;
        // Equal lines were skipped above, so a shift found here is never 0.
        if (const std::optional<std::int32_t> shift = commonShift(was.lines, now.lines)) {
            changes.push_back({FitChange::Kind::lineShift, i, *shift});
        } else {
            // The value is how many lines there are now: a chord of three thinned to two gives 2.
            changes.push_back(
                {FitChange::Kind::voiceLines, i, static_cast<std::int32_t>(now.lines.size())});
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

ConversionRequest withChordThinned(ConversionRequest request, int instrument) {
    InstrumentRequest& inst = request.instruments[static_cast<std::size_t>(instrument)];
    if (inst.lines.size() > 1) inst.lines.pop_back();
    inst.templateName.clear();
    return request;
}

}  // namespace chirpomat

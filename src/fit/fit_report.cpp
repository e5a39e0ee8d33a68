/*
 * Writes a finished ranking as JSON text. fitRankingJson puts down the song-wide figures, then
 * walks the candidates in the order they arrive, so they must already be sorted best first.
 * changeJson chooses the keys of each change by its kind. ordered_json keeps keys as inserted, so
 * moving a statement moves its key in the output.
 */
#include "fit/fit_report.h"

#include <nlohmann/json.hpp>

namespace chirpomat {
namespace {

std::string_view changeKindName(FitChange::Kind kind) {
    switch (kind) {
        case FitChange::Kind::step:
            return "step";
        case FitChange::Kind::transposition:
            return "transposition";
        case FitChange::Kind::takeover:
            return "takeover";
        case FitChange::Kind::lineShift:
            return "line-shift";
        case FitChange::Kind::instrumentOff:
            return "instrument-off";
        case FitChange::Kind::instrumentOn:
            return "instrument-on";
        case FitChange::Kind::voiceLines:
            return "voice-lines";
    }
    // Reached only by a value outside the enum. Having no default lets compilers that check
    // switches warn when a new kind has no name.
    return {};
}

nlohmann::ordered_json changeJson(const FitChange& change) {
    nlohmann::ordered_json j;
    j["kind"] = changeKindName(change.kind);
    const bool aboutInstrument = change.kind == FitChange::Kind::lineShift ||
                                 change.kind == FitChange::Kind::instrumentOff ||
                                 change.kind == FitChange::Kind::instrumentOn ||
                                 change.kind == FitChange::Kind::voiceLines;
    if (aboutInstrument) j["instrument"] = change.instrument;
    // Turning an instrument on or off has no value to tell: such a change has just kind and
    // instrument, while a lineShift of 12 on instrument 3 has both instrument 3 and value 12.
    if (change.kind != FitChange::Kind::instrumentOff &&
        change.kind != FitChange::Kind::instrumentOn) {
        j["value"] = change.value;
    }
    return j;
}

}  // namespace

std::string fitRankingJson(std::string_view song, const FitRanking& ranking,
                           const std::function<std::string(const FitCandidate&)>& commandFor) {
    nlohmann::ordered_json j;
    j["song"] = song;
    j["weights"] = {{"melody-line", kMelodyLineWeight}, {"drum-line", kDrumLineWeight}};
    j["tried"] = ranking.tried();
    j["refused"] = ranking.refused;
    j["songSeconds"] = fileSeconds(ranking.timing);
    if (ranking.speeds) {
        j["speedBand"] = {{"slowest", ranking.speeds->slowest},
                          {"fastest", ranking.speeds->fastest}};
    } else {
        // Null rather than left out, so the key is present with or without a band.
        j["speedBand"] = nullptr;
    }
    j["stopped"] = ranking.stopped;
    nlohmann::ordered_json candidates = nlohmann::ordered_json::array();
    std::size_t rank = 0;
    for (const FitCandidate& c : ranking.candidates) {
        const FitOutcome& o = c.outcome;
        nlohmann::ordered_json one;
        // Counts from 1.
        one["rank"] = ++rank;
        nlohmann::ordered_json changes = nlohmann::ordered_json::array();
        for (const FitChange& change : c.changes) changes.push_back(changeJson(change));
        one["changes"] = std::move(changes);
        one["fits"] = o.fits;
        one["bars"] = o.bars;
        one["bytes"] = o.bytes;
        one["speedPercent"] = o.speed;
        // The search gives every candidate a step; 0 only stands in for a request without one.
        one["playingSeconds"] = secondsAtStep(ranking.timing, c.request.step.value_or(0));
        one["weightedLoss"] = o.weightedLoss;
        nlohmann::ordered_json lost;
        for (const LossReason reason : kLossReasonsInReportOrder) {
            // Reasons with a count of 0 are written too, so each candidate has the same keys.
            lost[std::string(lossReasonName(reason))] = o.lost[static_cast<std::size_t>(reason)];
        }
        one["lost"] = std::move(lost);
        one["linesAfterCut"] = o.linesAfterCut;
        one["linesBelowRange"] = o.linesBelowRange;
        one["command"] = commandFor(c);
        candidates.push_back(std::move(one));
    }
    j["candidates"] = std::move(candidates);
    // An indent of -1 keeps everything on one line. The replace handler puts U+FFFD for invalid
    // UTF-8, say in the song's name, where the default one would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace chirpomat

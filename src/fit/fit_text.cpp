/*
 * Puts what the settings search found into short texts for a person, keeping no state between
 * calls. A candidate's list of changes is joined from the texts of its single changes, and its
 * losses from their counts by reason. Speeds are worked out from the timing held in the ranking,
 * so a candidate has to be passed with the ranking it came from.
 */
#include "fit/fit_text.h"

#include "base/translation.h"
#include "conversion/speed.h"

namespace chirpomat {
namespace {

// Adds the plus that std::to_string leaves out: 12 gives "+12", -12 gives "-12" and 0 stays "0".
std::string signedNumber(std::int64_t n) {
    std::string text = n > 0 ? "+" : "";
    text += std::to_string(n);
    return text;
}

}  // namespace

std::string fitChangeText(const FitChange& change, const FitRanking& ranking) {
    const std::string instrument = std::to_string(change.instrument);
    switch (change.kind) {
        case FitChange::Kind::step:
            return trFormat("шаг {} (скорость {})", {std::to_string(change.value),
                                                     songSpeedText(ranking.timing, change.value)});
        case FitChange::Kind::transposition:
            return trFormat("транспонирование {}", {signedNumber(change.value)});
        case FitChange::Kind::takeover:
            return change.value != 0 ? tr("преодоление переполнения")
                                     : tr("без преодоления переполнения");
        case FitChange::Kind::lineShift:
            return trFormat("инструмент {}: голоса {}", {instrument, signedNumber(change.value)});
        case FitChange::Kind::instrumentOff:
            return trFormat("инструмент {} выключен", {instrument});
        case FitChange::Kind::instrumentOn:
            return trFormat("инструмент {} включён", {instrument});
        case FitChange::Kind::voiceLines:
            return trFormat("инструмент {}: голосов {}",
                            {instrument, std::to_string(change.value)});
    }
    // Reached only by a value outside the enumerators, since every kind returns from the switch.
    return {};
}

std::string fitSpeedText(const FitCandidate& candidate, const FitRanking& ranking) {
    return songSpeedText(ranking.timing, candidate.request.step.value_or(0));
}

std::string fitChangesText(const FitCandidate& candidate, const FitRanking& ranking) {
    if (candidate.changes.empty()) return tr("как сейчас");
    std::string text;
    for (const FitChange& change : candidate.changes) {
        if (!text.empty()) text += "; ";
        text += fitChangeText(change, ranking);
    }
    return text;
}

std::string fitLossText(const FitOutcome& outcome) {
    std::string text;
    const auto add = [&](std::string_view name, std::int64_t count) {
        // Leaving before the separator is written keeps a zero count from adding a stray comma:
        // counts of 3, 0 and 40 give two entries and one comma.
        if (count == 0) return;
        if (!text.empty()) text += ", ";
        text += name;
        text += ' ';
        text += std::to_string(count);
    };
    for (const LossReason reason : kLossReasonsInReportOrder) {
        // Everything here is counted in voice lines; the lines of the notes
        // past the cut follow below.
        if (lossReasonRow(reason).unit != LossUnit::voiceLine) continue;
        add(lossReasonName(reason), outcome.lost[static_cast<std::size_t>(reason)]);
    }
    // These two counts are kept outside the lost array, so the loop cannot reach them.
    add("after-cut-lines", outcome.linesAfterCut);
    add("below-range", outcome.linesBelowRange);
    return text.empty() ? "0" : text;
}

}  // namespace chirpomat

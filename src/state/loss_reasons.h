#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/translation.h"

namespace chirpomat {

// Why a struck note, or one of its voice lines, was not heard as written.
// Everything else the program knows about a reason is its row in
// kLossReasons, which lists them in this order.
enum class LossReason {
    noFreeVoice,      // all sixteen voices were busy and no takeover was allowed
    takenOver,        // a later note took this note's voice
    belowVelocity,    // the velocity did not exceed the voice line's threshold
    instrumentOff,    // the instrument is not used, or the drum boxes leave its channel out
    outOfRange,       // the transposition took the note below the lowest one
    alreadySounding,  // the same note was already held on its channel
    afterCut,         // it lies in a bar after the budget cut the song
};

// The shape of a lost note's mark in the picture. The page is handed these
// numbers, so a shape keeps its number.
enum class MarkShape : std::uint8_t {
    none = 0,          // no mark: the reason's notes have no place to be marked at
    cross = 1,         // an X
    square = 2,        // a square
    triangleDown = 3,  // a triangle on its point
    triangleUp = 4,    // a triangle on its base
    diamond = 5,       // a square on its corner
    circle = 6,        // a circle
};

// What a reason's count counts.
enum class LossUnit {
    voiceLine,  // each voice line of a note that was lost
    note,       // each note, however many voice lines it asked for
};

// All the program knows about one loss reason.
struct LossReasonRow {
    LossReason id;  // the reason the row is about
    // Its name in the JSON report, the summary line and fit's output, which a
    // script may look up; the picture's legend shows it from the catalogue.
    const char* name;
    const char* text;     // as a person reads it, in the original Russian; from the catalogue
    int reportPlace;      // where reports list it, from 0
    MarkShape mark;       // its mark in the picture and its legend
    LossUnit unit;        // what its count counts
    bool searchWinsBack;  // some setting the settings search tries may bring its losses back
};

// Every loss reason, in the order of LossReason.
inline constexpr std::array kLossReasons{
    LossReasonRow{.id = LossReason::noFreeVoice,
                  .name = trLater("no-free-voice"),
                  .text = trLater("нет свободного голоса"),
                  .reportPlace = 0,
                  .mark = MarkShape::cross,
                  .unit = LossUnit::voiceLine,
                  .searchWinsBack = true},
    LossReasonRow{.id = LossReason::takenOver,
                  .name = trLater("taken-over"),
                  .text = trLater("голос занят другой нотой"),
                  .reportPlace = 1,
                  .mark = MarkShape::square,
                  .unit = LossUnit::voiceLine,
                  .searchWinsBack = true},
    // The threshold is the musician's, yet a chord thinned by the search
    // drops the line whose threshold it was, and its losses with it.
    LossReasonRow{.id = LossReason::belowVelocity,
                  .name = trLater("below-velocity"),
                  .text = trLater("тише порога"),
                  .reportPlace = 2,
                  .mark = MarkShape::triangleDown,
                  .unit = LossUnit::voiceLine,
                  .searchWinsBack = true},
    // The search only ever turns instruments off, never on.
    LossReasonRow{.id = LossReason::instrumentOff,
                  .name = trLater("instrument-off"),
                  .text = trLater("инструмент выключен"),
                  .reportPlace = 3,
                  .mark = MarkShape::circle,
                  .unit = LossUnit::voiceLine,
                  .searchWinsBack = false},
    LossReasonRow{.id = LossReason::outOfRange,
                  .name = trLater("out-of-range"),
                  .text = trLater("вне диапазона"),
                  .reportPlace = 4,
                  .mark = MarkShape::triangleUp,
                  .unit = LossUnit::voiceLine,
                  .searchWinsBack = true},
    // Whether the note still sounds depends on which voices were free or
    // taken over.
    LossReasonRow{.id = LossReason::alreadySounding,
                  .name = trLater("already-sounding"),
                  .text = trLater("нота уже звучит"),
                  .reportPlace = 5,
                  .mark = MarkShape::diamond,
                  .unit = LossUnit::voiceLine,
                  .searchWinsBack = true},
    // The notes past the cut are only counted, so none is marked.
    LossReasonRow{.id = LossReason::afterCut,
                  .name = trLater("after-cut"),
                  .text = trLater("после обрезки"),
                  .reportPlace = 6,
                  .mark = MarkShape::none,
                  .unit = LossUnit::note,
                  .searchWinsBack = true},
};

inline constexpr int kLossReasonCount = static_cast<int>(kLossReasons.size());

// The row of `reason`.
constexpr const LossReasonRow& lossReasonRow(LossReason reason) {
    return kLossReasons[static_cast<std::size_t>(reason)];
}

// The name a report gives a reason, e.g. "no-free-voice".
constexpr std::string_view lossReasonName(LossReason reason) { return lossReasonRow(reason).name; }

// The shape of the mark a note lost for `reason` gets.
constexpr MarkShape markShapeOf(LossReason reason) { return lossReasonRow(reason).mark; }

namespace loss_reasons_detail {

constexpr bool rowsInIdOrder() {
    for (std::size_t i = 0; i < kLossReasons.size(); ++i) {
        if (static_cast<std::size_t>(kLossReasons[i].id) != i) return false;
    }
    return true;
}

// Each place from 0 to the count taken by exactly one reason.
constexpr bool reportPlacesArePermutation() {
    std::array<int, kLossReasons.size()> taken{};
    for (const LossReasonRow& row : kLossReasons) {
        if (row.reportPlace < 0 || row.reportPlace >= kLossReasonCount) return false;
        ++taken[static_cast<std::size_t>(row.reportPlace)];
    }
    for (const int times : taken) {
        if (times != 1) return false;
    }
    return true;
}

}  // namespace loss_reasons_detail

static_assert(loss_reasons_detail::rowsInIdOrder(),
              "kLossReasons holds one row for each LossReason, in its order");
static_assert(loss_reasons_detail::reportPlacesArePermutation(),
              "every reason has a place of its own in the report's order");

// Every reason in the order reports list them.
inline constexpr std::array<LossReason, kLossReasons.size()> kLossReasonsInReportOrder = [] {
    std::array<LossReason, kLossReasons.size()> order{};
    for (const LossReasonRow& row : kLossReasons) {
        order[static_cast<std::size_t>(row.reportPlace)] = row.id;
    }
    return order;
}();

}  // namespace chirpomat

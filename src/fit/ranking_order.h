#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <tuple>

#include "state/instrument_set.h"
#include "state/loss_reasons.h"

namespace chirpomat {

// How the settings search ranks its candidates, in one place: what a lost
// line weighs, which losses no change it makes can win back, the key it
// sorts by, and the best key a branch could still reach, which it prunes by.
// The last is built from the key, so the two cannot drift apart.

// What a lost voice line costs a candidate. A melody line missing is heard at
// once; a drum hit missing among many is heard far less, so it counts for less.
inline constexpr std::int64_t kMelodyLineWeight = 4;
inline constexpr std::int64_t kDrumLineWeight = 1;

// What one voice line of `instrument` weighs.
constexpr std::int64_t lineWeight(int instrument) {
    return isDrumInstrument(instrument) ? kDrumLineWeight : kMelodyLineWeight;
}

// Whether a line lost for `reason` stays lost whatever the search changes
// (perhaps for another reason): the losses of a branch's first candidate of
// this kind bound from below what any candidate of the branch loses.
constexpr bool isFixedLoss(LossReason reason) { return !lossReasonRow(reason).searchWinsBack; }

// What one candidate's conversion gave, as the ranking weighs it.
struct FitOutcome {
    bool fits = false;       // the whole song fitted the budget
    std::int32_t bars = 0;   // bars music.asm holds
    std::int64_t bytes = 0;  // bytes music.asm holds once assembled
    std::int64_t speed = 0;  // playing speed against the song's tempo, in percent
    // Voice lines lost, by reason, as the loss record counts them.
    std::array<std::int64_t, kLossReasonCount> lost{};
    // Voice lines the notes past a cut asked for (the loss record counts the notes).
    std::int64_t linesAfterCut = 0;
    // Voice lines that sounded, but below the lowest note the player has, so
    // at that note instead of their own.
    std::int64_t linesBelowRange = 0;
    // The lost lines, those past the cut and those below range, each weighed
    // as lineWeight says.
    std::int64_t weightedLoss = 0;

    friend bool operator==(const FitOutcome&, const FitOutcome&) = default;
};

// How far `speed` (percent) lies from the song's own.
inline std::int64_t speedDistance(std::int64_t speed) { return std::abs(speed - 100); }

// The part of the ranking a candidate's outcome decides, best smallest: the
// whole song fits (or, when it does not, more bars), then the lower weighted
// loss, then the speed nearer 100%, then fewer bytes.
inline auto outcomeKey(const FitOutcome& o) {
    // Among candidates that fit, every one holds the whole song.
    return std::make_tuple(!o.fits, o.fits ? 0 : -std::int64_t{o.bars}, o.weightedLoss,
                           speedDistance(o.speed), o.bytes);
}

// The best key a candidate can have that plays at `speed` and loses at least
// `fixedLoss`, weighted: the key of an outcome that fits, loses nothing more
// and takes no bytes. A branch whose best is worse than the candidates shown
// is not searched further.
inline auto bestPossibleKey(std::int64_t fixedLoss, std::int64_t speed) {
    return outcomeKey(FitOutcome{.fits = true,
                                 .bars = 0,
                                 .bytes = 0,
                                 .speed = speed,
                                 .lost = {},
                                 .linesAfterCut = 0,
                                 .linesBelowRange = 0,
                                 .weightedLoss = fixedLoss});
}

}  // namespace chirpomat

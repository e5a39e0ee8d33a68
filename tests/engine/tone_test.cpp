/*
 * Checks note numbers against frequencies, then frequencies against integer periods, including
 * notes far out of range.
 */
#include "engine/tone.h"

#include <gtest/gtest.h>

namespace chirpomat {
namespace {

TEST(NoteFreq, Note45Is440HzAndOctavesDouble) {
    // The expected value is rounded to four decimals, hence the tolerance.
    EXPECT_NEAR(noteFrequency(0), 32.7032, 1e-4);
    EXPECT_DOUBLE_EQ(noteFrequency(33), 220.0);
    EXPECT_DOUBLE_EQ(noteFrequency(45), 440.0);
    EXPECT_DOUBLE_EQ(noteFrequency(57), 880.0);
}

TEST(PeriodOf, MatchesThePlayersTable) {
    struct Case {
        double x;
        std::int32_t period;
    };
    // Each period is 12,800,000 over the frequency, rounded: note 45 gives 12,800,000 / 440 =
    // 29090.9, so 29091.
    for (const Case& c :
         {Case{0, 391399}, Case{12, 195700}, Case{24, 97850}, Case{33, 58182}, Case{45, 29091},
          Case{57, 14545}, Case{69, 7273}, Case{127, 255}, Case{-2, 439331}, Case{43, 32653}}) {
        EXPECT_EQ(periodOf(c.x), c.period) << c.x;
    }
}

TEST(PeriodOf, OutOfRangeNotesStayDefined) {
    EXPECT_EQ(periodOf(100000.0), 0) << "a frequency beyond range has no period";
    // That quotient would be about 10^12 here, more than int32_t holds, so only a nonzero result
    // is required.
    EXPECT_NE(periodOf(-256.0), 0);
}

}  // namespace
}  // namespace chirpomat

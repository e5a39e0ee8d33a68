/*
 * Drives PatternEngine by hand: a test puts voices straight into the slots, advances ticks and
 * reads back the bar buffers, patterns, order lists and byte charge in the shared ConversionState.
 * A pass runs from beginSampling through advanceTicks to finishSampling, and writeText then turns
 * the store into assembler text. Rows collect in a buffer per slot; a full bar becomes a stored
 * pattern or a reference to an earlier one with the same periods. The last test compares skipping
 * bars in large steps with going tick by tick.
 */
#include "engine/pattern_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "base/errors.h"
#include "support/case_names.h"
#include "support/sampling_state.h"
#include "support/texts.h"

namespace chirpomat {
namespace {

using test::splitCrlf;
using ::testing::ElementsAreArray;

// Sets up one state and one engine per test. One tick makes one row unless a test sets another
// step, so with the default four rows a bar, advanceTicks(4) completes a bar.
class PatternEngineTest : public ::testing::Test {
protected:
    explicit PatternEngineTest(std::int32_t rowsPerBar = 4) {
        test::readyToSample(state, 1);
        state.pass.rowsPerBar = rowsPerBar;
        // With a range of 2.0, a bend of -1.0 lowers a voice by two semitones.
        state.song.bendrange.fill(2.0);
    }

    // `voice` sounding in `slot`, for instrument 0's line 0 unless it says otherwise.
    void play(int slot, const VoiceSlot& voice) { state.voices[slot] = voice; }
    // The finished pass's text, as the program would write it to music.asm.
    std::vector<std::string> output() {
        // The engine's text stays empty until writeText is called, so this must come before text()
        // is read.
        engine.writeText();
        return splitCrlf(engine.text());
    }

    // Must stay declared before the engine, which is built on it. Tests change voices and pass
    // settings here between calls, and the engine works with the changed values.
    ConversionState state;
    PatternEngine engine{state};
};

TEST_F(PatternEngineTest, DelayThenLengthThenFree) {
    // life covers the delay as well as the sound: 5 rows in all, of which 2 are silent and 3
    // sound. Six ticks therefore give rows 0-1 silent, 2-4 sounding and 5 free, the last two
    // falling in the next bar's buffer.
    play(0, {.note = 45 + 24, .pitchbyte = 9, .life = 2 + 3, .wait = 2});  // delay 2, maxlen 3
    state.pass.transpose = -24;
    engine.beginSampling();
    engine.advanceTicks(6);
    ASSERT_EQ(state.store.barsKept, 1);
    // order is indexed by slot, then by bar, and holds an index into patterns.
    const Pattern& bar0 = state.store.patterns[state.store.order[0][0]];
    // Two silent delay rows, then two sounding ones.
    EXPECT_THAT(
        bar0.runs,
        ElementsAreArray({PatternRun{.period = 0, .pitchbyte = 0, .rows = 2, .note = 0},
                          PatternRun{.period = 29091, .pitchbyte = 9, .rows = 2, .note = 45}}));
    EXPECT_EQ(state.store.barBuffers[0][0].period, 29091) << "the third sounding row";
    EXPECT_EQ(state.store.barBuffers[0][1].period, 0) << "free from the next row on";
    EXPECT_TRUE(state.voices[0].isFree());
    // play() puts the voice in its slot without counting it, so freeing it takes the count down to
    // -1.
    EXPECT_EQ(state.instruments[0].sounding, -1) << "the slot left the count when it freed";
}

TEST_F(PatternEngineTest, HeldVoiceSoundsUntilReleasedAndDelayOnlyVoiceNeverSounds) {
    play(0, {.note = 45});
    // Delay and life run out on the same row, so the slot is freed before any row could sound.
    play(1, {.note = 45, .life = 0 + 2, .wait = 2});  // maxlen 0, delay 2
    state.pass.transpose = 0;
    engine.beginSampling();
    engine.advanceTicks(3);
    // A held voice's life counts on below zero, one per row; the engine does not free it for that.
    EXPECT_EQ(state.voices[0].life, -3);
    EXPECT_FALSE(state.voices[0].isFree());
    EXPECT_TRUE(state.voices[1].isFree());
    EXPECT_EQ(state.store.barBuffers[1][1].period, 0);
    EXPECT_EQ(state.store.barBuffers[1][2].period, 0);
}

// The voice fills all four rows of bar 0 and the fifth tick samples a free slot into row 0 again.
// Period and note are overwritten with 0, but the pitch byte left in the buffer stays.
TEST_F(PatternEngineTest, FreeSlotKeepsThePitchByteOfTheEarlierBar) {
    play(0, {.note = 45, .pitchbyte = 7, .life = 4});
    engine.beginSampling();
    engine.advanceTicks(4);
    engine.advanceTicks(1);
    EXPECT_EQ(state.store.barBuffers[0][0].period, 0);
    EXPECT_EQ(state.store.barBuffers[0][0].note, 0);
    EXPECT_EQ(state.store.barBuffers[0][0].pitchbyte, 7);
}

TEST_F(PatternEngineTest, BendAppliesToThePeriodButNotTheNote) {
    play(0, {.note = 45});
    state.song.bend[0] = -1.0;
    engine.beginSampling();
    engine.advanceTicks(1);
    // Two semitones down from note 45, whose period is 29091: 29091 * 2^(2/12) is about 32653. The
    // stored note leaves the bend out.
    EXPECT_EQ(state.store.barBuffers[0][0].period, 32653);
    EXPECT_EQ(state.store.barBuffers[0][0].note, 45);
}

TEST_F(PatternEngineTest, NegativeEffectiveNoteSamplesAsNoteZero) {
    play(0, {.note = 0});
    state.pass.transpose = -24;
    state.song.bend[0] = -1.0;
    engine.beginSampling();
    engine.advanceTicks(1);
    EXPECT_EQ(state.store.barBuffers[0][0].note, 0);
    // The transposed note, 0 - 24, is raised to 0 first and the bend then lowers the pitch by two
    // semitones, so the period is longer than note 0's own, about 391400. Applying all 26
    // semitones would make it about four times as long as this.
    EXPECT_EQ(state.store.barBuffers[0][0].period, 439331);
}

TEST_F(PatternEngineTest, OnlyTicksAtThePhaseSample) {
    // Ticks 2 and 5 are the ones sampled, those that leave 2 when divided by 3; the ticks between
    // them must not move the row.
    state.pass.step = 3;
    state.pass.phase = 2;
    engine.beginSampling();
    engine.advanceTicks(2);
    EXPECT_EQ(state.store.row, 0);
    engine.advanceTicks(1);
    EXPECT_EQ(state.store.row, 1);
    engine.advanceTicks(2);
    EXPECT_EQ(state.store.row, 1);
    engine.advanceTicks(1);
    EXPECT_EQ(state.store.row, 2);
}

TEST_F(PatternEngineTest, SkippedBarsCountButAreNotRecorded) {
    state.pass.skippedBars = 2;
    engine.beginSampling();
    engine.advanceTicks(4 * 3);
    EXPECT_EQ(state.store.barsSampled, 3);
    EXPECT_EQ(state.store.barsKept, 1);
    EXPECT_EQ(state.store.barsToDrop, 0);
}

TEST_F(PatternEngineTest, EqualPeriodsWithOtherNotesShareTheOlderPattern) {
    play(0, {.note = 45, .pitchbyte = 3});
    engine.beginSampling();
    engine.advanceTicks(4);
    // The same period with another pitch byte. Patterns are matched without the pitch byte, so bar
    // 1 refers to bar 0's pattern and plays with its pitch byte, 3.
    play(0, {.note = 45, .pitchbyte = 8});
    state.pass.transpose = 0;
    engine.advanceTicks(4);
    EXPECT_EQ(state.store.order[0][0], state.store.order[0][1]);
    EXPECT_EQ(state.store.patterns[state.store.order[0][1]].runs.at(0).pitchbyte, 3);
    EXPECT_EQ(state.store.order[1][0], 1) << "the silent bar is stored once, after slot 0's";
    EXPECT_EQ(state.store.patterns.size(), 2u);
}

// The limit alone does not stop a pass; a new pattern at that bar does. With limit 0 the very
// first bar brings one. With limit 1 the second bar is as silent as the first, adds nothing, and
// reading goes on.
TEST_F(PatternEngineTest, BarLimitStopsAtTheFirstNewPattern) {
    state.pass.barLimit = 0;
    engine.beginSampling();
    EXPECT_EQ(engine.advanceTicks(4), PassProgress::barLimitReached);

    state.pass.barLimit = 1;
    engine.beginSampling();
    EXPECT_EQ(engine.advanceTicks(8), PassProgress::readOn)
        << "reused patterns never stop the reading";
}

TEST_F(PatternEngineTest, NoRecordedBarWritesOnlyEmptyOrderLists) {
    engine.beginSampling();
    engine.finishSampling();
    std::vector<std::string> expected;
    for (int s = 1; s <= 16; ++s) {
        expected.push_back("ch" + std::to_string(s) + ":");
        expected.push_back("   dw 65535");
    }
    expected.push_back("   ");
    EXPECT_THAT(output(), ElementsAreArray(expected));
    // Sixteen order lists are charged a two-byte terminator each, even with no bars.
    EXPECT_EQ(state.store.chargedBytes, 32);
}

// The text is written only when asked for, and then from the store as the
// pass left it: the order lists cut to the budget.
TEST_F(PatternEngineTest, TextWrittenOnRequestHoldsTheListsCutToTheBudget) {
    state.pass.checkBudget = true;
    state.pass.budget = 170;
    engine.beginSampling();
    for (int note : {40, 50, 60}) {
        play(0, {.note = note});
        engine.advanceTicks(4);
    }
    engine.finishSampling();
    EXPECT_EQ(engine.text(), "") << "nothing written before it is asked for";
    const std::vector<std::string> lines = output();
    const auto ch1 = std::ranges::find(lines, "ch1:");
    const auto ch2 = std::ranges::find(lines, "ch2:");
    ASSERT_LT(ch1, ch2);
    EXPECT_LT(state.store.barsKept, 3) << "the budget cut the lists";
    // Two of the lines between the labels are not entries: the ch1 label itself and the 65535
    // terminator.
    EXPECT_EQ(ch2 - ch1 - 2, state.store.barsKept) << "entries of voice 1 before its terminator";
}

// finishSampling fills the missing two rows with period 0 and note 255 and records the bar even
// though five bars were still to be dropped. It does not count in barsSampled, as it never
// completed. A run joins rows of equal period and takes the note of its last row, so a silent slot
// gives one run of four rows with note 255.
TEST_F(PatternEngineTest, UnfinishedLastBarEndsInNote255AndIsRecordedWhileSkipping) {
    state.pass.skippedBars = 5;
    play(0, {.note = 57});
    engine.beginSampling();
    engine.advanceTicks(2);
    engine.finishSampling();
    EXPECT_EQ(state.store.barsKept, 1);
    EXPECT_EQ(state.store.barsSampled, 0);
    const auto lines = output();
    EXPECT_EQ(lines[0], "fpat0:;0");
    EXPECT_EQ(lines[1], "   db 209,56,0,0,2,57");
    EXPECT_EQ(lines[2], "   db 0,0,0,0,2,255");
    EXPECT_EQ(lines[6], "   db 0,0,0,0,4,255") << "silent slots end in the filled rows too";
}

// With no row begun after the bar line, finishSampling has nothing to fill and must not append a
// silent bar.
TEST_F(PatternEngineTest, SongEndingOnABarLineAddsNoBar) {
    engine.beginSampling();
    engine.advanceTicks(4);
    engine.finishSampling();
    EXPECT_EQ(state.store.barsKept, 1);
}

TEST_F(PatternEngineTest, MoreThan1500BarsIsRefused) {
    engine.beginSampling();
    // Bar 1500 is still accepted; completing the next one throws.
    engine.advanceTicks(4 * 1500);
    EXPECT_EQ(state.store.barsKept, 1500);
    EXPECT_THROW(engine.advanceTicks(4), LimitError);
}

// The length is checked when the pass begins, before a row is sampled.
TEST_F(PatternEngineTest, BarOfMoreThan1201RowsIsRefused) {
    state.pass.rowsPerBar = 1202;
    EXPECT_THROW(engine.beginSampling(), LimitError);
}

// The two patterns of the writer's worked example: eight rows per bar.
class WorkedExample : public PatternEngineTest {
protected:
    WorkedExample() : PatternEngineTest(8) {}
};

TEST_F(WorkedExample, WritesPatternsRunsAndOrderLists) {
    engine.beginSampling();
    play(0, {.note = 57, .pitchbyte = 3});
    engine.advanceTicks(8);  // bar 0: pattern 0 in slot 0, the silent pattern 1 elsewhere
    play(0, {.note = 45, .pitchbyte = 3});
    engine.advanceTicks(4);
    play(0, {.note = 57, .pitchbyte = 3});
    engine.advanceTicks(2);
    play(0, {.note = 57, .pitchbyte = 3, .life = 10, .wait = 5});  // a new voice still in its delay
    engine.advanceTicks(2);                                        // bar 1 complete: pattern 2
    play(0, {.note = 57, .pitchbyte = 3});
    // No new pattern arises here, so this bar adds nothing to the charge, though its order entries
    // are still written.
    engine.advanceTicks(8);  // bar 2 reuses pattern 0
    engine.finishSampling();

    const auto lines = output();
    // A db line holds the period in three bytes, low byte first, then pitch byte, rows and note:
    // 209 + 56 * 256 = 14545 for note 57. The number after the semicolon is the bar that first
    // stored the pattern, which is why ch1's third entry shows 0 again.
    const std::vector<std::string> pattern0 = {"fpat0:;0", "   db 209,56,0,3,8,57",
                                               "   db 255,255,255,0,0,0", ""};
    const std::vector<std::string> pattern2 = {
        "fpat2:;1",          "   db 163,113,0,3,4,45",  "   db 209,56,0,3,2,57",
        "   db 0,0,0,0,2,0", "   db 255,255,255,0,0,0", ""};
    EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 4), ElementsAreArray(pattern0));
    EXPECT_THAT(std::vector(lines.begin() + 8, lines.begin() + 14), ElementsAreArray(pattern2));
    const std::vector<std::string> ch1 = {"ch1:", "   dw fpat0;0", "   dw fpat2;1", "   dw fpat0;0",
                                          "   dw 65535"};
    EXPECT_THAT(std::vector(lines.begin() + 14, lines.begin() + 19), ElementsAreArray(ch1));
    EXPECT_EQ(lines[19], "ch2:");
    EXPECT_EQ(lines[20], "   dw fpat1;0");
    EXPECT_EQ(lines.back(), "   ");
    // 32 terminators + 3 patterns' bar charges (bars 0 and 1) + rows and terminators
    EXPECT_EQ(state.store.chargedBytes, 32 + 32 + 12 + 12 + 32 + 24);
}

// bars cannot be worked out from ranOutAt: among the cases where that is 0, the lists keep 0, 1 or
// 2 bars.
struct BudgetCase {
    const char* name;
    std::int32_t budget;
    std::int32_t chargedBytes;
    std::int32_t ranOutAt;  // the bar at which the budget ran out; -1: it did not
    std::int32_t bars;      // kept in the order lists
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class Budget : public PatternEngineTest, public ::testing::WithParamInterface<BudgetCase> {};

// Three bars, each with one new pattern in slot 0 (pattern 1 is the silent bar
// of bar 0): 32 + 32 + 12 + 12 then 32 + 12 and 32 + 12 bytes.
TEST_P(Budget, ChargesAndCutsTheOrderLists) {
    const BudgetCase& c = GetParam();
    state.pass.checkBudget = true;
    state.pass.budget = c.budget;
    engine.beginSampling();
    // The notes differ so that each bar must store and charge a new pattern; a repeated note would
    // reuse one and leave the charge unchanged.
    for (int note : {40, 50, 60}) {
        play(0, {.note = note});
        engine.advanceTicks(4);
    }
    engine.finishSampling();
    EXPECT_EQ(state.store.chargedBytes, c.chargedBytes);
    EXPECT_EQ(state.store.budgetRanOutAt.value_or(-1), c.ranOutAt);
    EXPECT_EQ(state.store.barsKept, c.bars);
}

// Charging stops as soon as the sum reaches the budget, equality included, and the step that
// reaches it stays counted. The sum is 88 after bar 0, 132 after bar 1 and 176 after bar 2. With
// 170, bar 2's entries give 164 and its run's 6 bytes give 170, so the pattern's terminator is not
// charged. With 80, the second pattern's run takes 76 to 82. With 100, bar 1's entries take 88 to
// 120.
INSTANTIATE_TEST_SUITE_P(
    Engine, Budget,
    ::testing::Values(
        BudgetCase{
            .name = "NeverReached", .budget = 1000, .chargedBytes = 176, .ranOutAt = -1, .bars = 3},
        BudgetCase{
            .name = "ReachedInBar2", .budget = 170, .chargedBytes = 170, .ranOutAt = 1, .bars = 2},
        BudgetCase{.name = "ExactlyReachedCountsAndLeavesLessThanABar",
                   .budget = 176,
                   .chargedBytes = 176,
                   .ranOutAt = 1,
                   .bars = 2},
        BudgetCase{.name = "ReachedInBar0Patterns",
                   .budget = 80,
                   .chargedBytes = 82,
                   .ranOutAt = 0,
                   .bars = 1},
        BudgetCase{.name = "ReachedAtBar1Charge",
                   .budget = 100,
                   .chargedBytes = 120,
                   .ranOutAt = 0,
                   .bars = 1},
        BudgetCase{.name = "TerminatorsAloneReachIt",
                   .budget = 32,
                   .chargedBytes = 32,
                   .ranOutAt = 0,
                   .bars = 2},
        BudgetCase{
            .name = "NegativeBudget", .budget = -5, .chargedBytes = 32, .ranOutAt = 0, .bars = 0}),
    test::CaseName{});

}  // namespace
}  // namespace chirpomat

namespace chirpomat {
namespace {

// Dropping bars in one step must leave exactly what sampling every row does.
TEST(SkippingBars, InOneStepMatchesRowByRow) {
    // At step 3 the 240 ticks make 80 rows, or 20 bars, so 18 are dropped and two recorded. The
    // timed voices all end within the 72 dropped rows, so a jump has to carry life, wait and the
    // freeing of slots across them correctly.
    const auto convert = [](bool oneStep) {
        ConversionState state;
        test::readyToSample(state, 3);
        state.pass.phase = 1;
        state.pass.rowsPerBar = 4;
        state.pass.skippedBars = 18;
        PatternEngine engine(state);
        engine.beginSampling();
        state.voices[0] = VoiceSlot{.note = 50, .pitchbyte = 5};
        state.voices[1] = VoiceSlot{.note = 52, .pitchbyte = 6};
        state.voices[2] = VoiceSlot{
            .note = 54, .pitchbyte = 7, .life = 60, .wait = 21};  // sounds from row 21 to 59
        state.voices[3] = VoiceSlot{.note = 56, .pitchbyte = 8, .life = 21};  // sounds for 21 rows
        state.voices[4] =
            VoiceSlot{.note = 58, .pitchbyte = 9, .wait = -1};  // a negative delay never ends
        state.voices[5] = VoiceSlot{
            .note = 60, .pitchbyte = 10, .life = 41, .wait = 41};  // silent for 41 rows, then free
        const auto tick = [&](std::uint32_t n) {
            if (oneStep) {
                engine.advanceTicks(n);
            } else {
                // One tick at a time leaves no stretch to jump over, which makes this the
                // reference for the other path.
                for (std::uint32_t i = 0; i < n; ++i) engine.advanceTicks(1);
            }
        };
        tick(100);
        // Frees the voice after 33 rows, one row into a bar that is being dropped, so a jump must
        // also be right when it starts or ends inside a bar.
        state.voices[1].note = kFreeNote;
        tick(140);
        // The buffers are compared as well as the text because a free slot keeps an earlier bar's
        // pitch byte, so a dropped bar can leave traces in later rows. They are copied before
        // finishSampling, which may fill rows.
        std::vector<std::int32_t> buffers;
        for (const auto& rows : state.store.barBuffers) {
            for (std::int32_t r = 0; r < state.pass.rowsPerBar; ++r) {
                buffers.insert(buffers.end(), {rows[r].period, rows[r].note, rows[r].pitchbyte});
            }
        }
        engine.finishSampling();
        engine.writeText();
        // The tuple holds copies, so the results outlive the local state and engine.
        return std::tuple(engine.text(), state.store.barsSampled, state.store.barsToDrop,
                          state.store.tick, state.voices[0].life, state.voices[4].wait,
                          state.store.barsKept, state.instruments[0].sounding, buffers);
    };
    EXPECT_EQ(convert(true), convert(false));
}

}  // namespace
}  // namespace chirpomat

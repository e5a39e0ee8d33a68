#include "engine/pattern_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "base/errors.h"
#include "instruments/instrument_table.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> splitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2) {
        lines.push_back(text.substr(start, pos - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

class PatternEngineTest : public ::testing::Test {
protected:
    explicit PatternEngineTest(std::int32_t rowsPerBar = 4) {
        clearin(state);
        state.freeAllVoices();
        state.pass.converting = true;
        state.pass.shag = 1;
        state.pass.rowsperbar = rowsPerBar;
        state.pass.bytedir = "db";
        state.pass.worddir = "dw";
        state.pass.barlimit = kNoBarLimit;
        state.pass.memlimit = kNoMemLimit;
        state.song.bendrange.fill(2.0);
    }

    // A voice sounding `note` in `slot` for instrument 0's line 0.
    void play(int slot, int note, int life = 0, int wait = 0, int pitchbyte = 0) {
        state.voices[slot] = TVoice{0, 0, 0, note, pitchbyte, life, wait};
    }
    std::vector<std::string> output() { return splitCrlf(test::readText("music.asm")); }

    test::ScratchDir dir;
    ConversionState state;
    PatternEngine engine{state};
};

TEST_F(PatternEngineTest, DelayThenLengthThenFree) {
    play(0, 45 + 24, 2 + 3, 2, 9);  // delay 2, maxlen 3
    state.pass.transpose = -24;
    engine.beginout();
    engine.dotick(6);
    ASSERT_EQ(state.store.barindex, 1);
    const TPattern& bar0 = state.store.patterns[state.store.order[0][0]];
    for (int r : {0, 1}) {
        EXPECT_EQ(bar0.row(r).period, 0);
        EXPECT_EQ(bar0.row(r).note, 0);
        EXPECT_EQ(bar0.row(r).pitchbyte, 0);
    }
    for (int r : {2, 3}) {
        EXPECT_EQ(bar0.row(r).period, 29091);
        EXPECT_EQ(bar0.row(r).note, 45);
        EXPECT_EQ(bar0.row(r).pitchbyte, 9);
    }
    EXPECT_EQ(state.store.chanrows[0][0].period, 29091) << "the third sounding row";
    EXPECT_EQ(state.store.chanrows[0][1].period, 0) << "free from the next row on";
    EXPECT_TRUE(state.voices[0].isFree());
    EXPECT_EQ(state.instruments[0].sounding, -1) << "the slot left the count when it freed";
}

TEST_F(PatternEngineTest, HeldVoiceSoundsUntilReleasedAndDelayOnlyVoiceNeverSounds) {
    play(0, 45);
    play(1, 45, 0 + 2, 2);  // maxlen 0, delay 2
    state.pass.transpose = 0;
    engine.beginout();
    engine.dotick(3);
    EXPECT_EQ(state.voices[0].life, -3);
    EXPECT_FALSE(state.voices[0].isFree());
    EXPECT_TRUE(state.voices[1].isFree());
    EXPECT_EQ(state.store.chanrows[1][1].period, 0);
    EXPECT_EQ(state.store.chanrows[1][2].period, 0);
}

TEST_F(PatternEngineTest, FreeSlotKeepsThePitchByteOfTheEarlierBar) {
    play(0, 45, 4, 0, 7);
    engine.beginout();
    engine.dotick(4);
    engine.dotick(1);
    EXPECT_EQ(state.store.chanrows[0][0].period, 0);
    EXPECT_EQ(state.store.chanrows[0][0].note, 0);
    EXPECT_EQ(state.store.chanrows[0][0].pitchbyte, 7);
}

TEST_F(PatternEngineTest, BendAppliesToThePeriodButNotTheNote) {
    play(0, 45);
    state.song.bend[0] = -1.0;
    engine.beginout();
    engine.dotick(1);
    EXPECT_EQ(state.store.chanrows[0][0].period, 32653);
    EXPECT_EQ(state.store.chanrows[0][0].note, 45);
}

TEST_F(PatternEngineTest, NegativeEffectiveNoteSamplesAsNoteZero) {
    play(0, 0);
    state.pass.transpose = -24;
    state.song.bend[0] = -1.0;
    engine.beginout();
    engine.dotick(1);
    EXPECT_EQ(state.store.chanrows[0][0].note, 0);
    EXPECT_EQ(state.store.chanrows[0][0].period, 439331);
}

TEST_F(PatternEngineTest, OnlyTicksAtThePhaseSample) {
    state.pass.shag = 3;
    state.pass.phase = 2;
    engine.beginout();
    engine.dotick(2);
    EXPECT_EQ(state.store.row, 0);
    engine.dotick(1);
    EXPECT_EQ(state.store.row, 1);
    engine.dotick(2);
    EXPECT_EQ(state.store.row, 1);
    engine.dotick(1);
    EXPECT_EQ(state.store.row, 2);
}

TEST_F(PatternEngineTest, SkippedBarsCountButAreNotRecorded) {
    state.pass.skipbars = 2;
    engine.beginout();
    engine.dotick(4 * 3);
    EXPECT_EQ(state.store.barcount, 3);
    EXPECT_EQ(state.store.barindex, 1);
    EXPECT_EQ(state.store.barsToDrop, 0);
}

TEST_F(PatternEngineTest, EqualPeriodsWithOtherNotesShareTheOlderPattern) {
    play(0, 45, 0, 0, 3);
    engine.beginout();
    engine.dotick(4);
    play(0, 45, 0, 0, 8);
    state.pass.transpose = 0;
    engine.dotick(4);
    EXPECT_EQ(state.store.order[0][0], state.store.order[0][1]);
    EXPECT_EQ(state.store.patterns[state.store.order[0][1]].row(0).pitchbyte, 3);
    EXPECT_EQ(state.store.order[1][0], 1) << "the silent bar is stored once, after slot 0's";
    EXPECT_EQ(state.store.patterns.size(), 2u);
}

TEST_F(PatternEngineTest, BarLimitStopsAtTheFirstNewPattern) {
    state.pass.barlimit = 0;
    engine.beginout();
    EXPECT_EQ(engine.dotick(4), PassProgress::barLimitReached);

    state.pass.barlimit = 1;
    engine.beginout();
    EXPECT_EQ(engine.dotick(8), PassProgress::readOn) << "reused patterns never stop the reading";
}

TEST_F(PatternEngineTest, NoRecordedBarWritesOnlyEmptyOrderLists) {
    engine.beginout();
    engine.endout();
    std::vector<std::string> expected;
    for (int s = 1; s <= 16; ++s) {
        expected.push_back("ch" + std::to_string(s) + ":");
        expected.push_back("   dw 65535");
    }
    expected.push_back("   ");
    EXPECT_THAT(output(), ElementsAreArray(expected));
    EXPECT_EQ(state.store.usedbytes, 32);
}

TEST_F(PatternEngineTest, UnfinishedLastBarEndsInNote255AndIsRecordedWhileSkipping) {
    state.pass.skipbars = 5;
    play(0, 57);
    engine.beginout();
    engine.dotick(2);
    engine.endout();
    EXPECT_EQ(state.store.barindex, 1);
    EXPECT_EQ(state.store.barcount, 0);
    const auto lines = output();
    EXPECT_EQ(lines[0], "fpat0:;0");
    EXPECT_EQ(lines[1], "   db 209,56,0,0,2,57");
    EXPECT_EQ(lines[2], "   db 0,0,0,0,2,255");
    EXPECT_EQ(lines[6], "   db 0,0,0,0,4,255") << "silent slots end in the filled rows too";
}

TEST_F(PatternEngineTest, SongEndingOnABarLineAddsNoBar) {
    engine.beginout();
    engine.dotick(4);
    engine.endout();
    EXPECT_EQ(state.store.barindex, 1);
}

TEST_F(PatternEngineTest, FailedPassLeavesTheEarlierFileAlone) {
    test::writeBytes("music.asm", {'o', 'l', 'd'});
    engine.beginout();
    engine.dotick(4);
    EXPECT_EQ(test::readText("music.asm"), "old");
}

TEST_F(PatternEngineTest, MoreThan1500BarsIsRefused) {
    engine.beginout();
    engine.dotick(4 * kMaxBars);
    EXPECT_EQ(state.store.barindex, kMaxBars);
    EXPECT_THROW(engine.dotick(4), LimitError);
}

TEST_F(PatternEngineTest, BarOfMoreThan1201RowsIsRefused) {
    state.pass.rowsperbar = 1202;
    EXPECT_THROW(engine.beginout(), LimitError);
}

// The two patterns of the writer's worked example: eight rows per bar.
class WorkedExample : public PatternEngineTest {
protected:
    WorkedExample() : PatternEngineTest(8) {}
};

TEST_F(WorkedExample, WritesPatternsRunsAndOrderLists) {
    engine.beginout();
    play(0, 57, 0, 0, 3);
    engine.dotick(8);  // bar 0: pattern 0 in slot 0, the silent pattern 1 elsewhere
    play(0, 45, 0, 0, 3);
    engine.dotick(4);
    play(0, 57, 0, 0, 3);
    engine.dotick(2);
    play(0, 57, 10, 5, 3);  // a new voice still in its delay
    engine.dotick(2);       // bar 1 complete: pattern 2
    play(0, 57, 0, 0, 3);
    engine.dotick(8);  // bar 2 reuses pattern 0
    engine.endout();

    const auto lines = output();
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
    EXPECT_EQ(state.store.usedbytes, 32 + 32 + 12 + 12 + 32 + 24);
}

struct BudgetCase {
    const char* name;
    std::int32_t memlimit;
    std::int32_t usedbytes;
    std::int32_t overbar;
    std::int32_t bars;  // kept in the order lists
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class Budget : public PatternEngineTest, public ::testing::WithParamInterface<BudgetCase> {};

// Three bars, each with one new pattern in slot 0 (pattern 1 is the silent bar
// of bar 0): 32 + 32 + 12 + 12 then 32 + 12 and 32 + 12 bytes.
TEST_P(Budget, ChargesAndCutsTheOrderLists) {
    const BudgetCase& c = GetParam();
    state.pass.checkover = true;
    state.pass.memlimit = c.memlimit;
    engine.beginout();
    for (int note : {40, 50, 60}) {
        play(0, note);
        engine.dotick(4);
    }
    engine.endout();
    EXPECT_EQ(state.store.usedbytes, c.usedbytes);
    EXPECT_EQ(state.store.overbar, c.overbar);
    EXPECT_EQ(state.store.barindex, c.bars);
}

INSTANTIATE_TEST_SUITE_P(Engine, Budget,
                         ::testing::Values(BudgetCase{"NeverReached", 1000, 176, -1, 3},
                                           BudgetCase{"ReachedInBar2", 170, 170, 1, 2},
                                           BudgetCase{"ExactlyReachedCountsAndLeavesLessThanABar",
                                                      176, 176, 1, 2},
                                           BudgetCase{"ReachedInBar0Patterns", 80, 82, 0, 1},
                                           BudgetCase{"ReachedAtBar1Charge", 100, 120, 0, 1},
                                           BudgetCase{"TerminatorsAloneReachIt", 32, 32, 0, 2},
                                           BudgetCase{"NegativeBudget", -5, 32, 0, 0}),
                         test::CaseName{});

}  // namespace
}  // namespace chirpomat

namespace chirpomat {
namespace {

// Dropping bars in one step must leave exactly what sampling every row does.
TEST(SkippingBars, InOneStepMatchesRowByRow) {
    const auto convert = [](bool oneStep) {
        test::ScratchDir dir;
        ConversionState state;
        clearin(state);
        state.freeAllVoices();
        state.pass.converting = true;
        state.pass.shag = 3;
        state.pass.phase = 1;
        state.pass.rowsperbar = 4;
        state.pass.skipbars = 18;
        state.pass.bytedir = "db";
        state.pass.worddir = "dw";
        state.pass.barlimit = kNoBarLimit;
        state.pass.memlimit = kNoMemLimit;
        PatternEngine engine(state);
        engine.beginout();
        state.voices[0] = TVoice{0, 0, 0, 50, 5, 0, 0};
        state.voices[1] = TVoice{0, 0, 0, 52, 6, 0, 0};
        state.voices[2] = TVoice{0, 0, 0, 54, 7, 60, 21};   // sounds from row 21 to 59
        state.voices[3] = TVoice{0, 0, 0, 56, 8, 21, 0};    // sounds for 21 rows
        state.voices[4] = TVoice{0, 0, 0, 58, 9, 0, -1};    // a negative delay never ends
        state.voices[5] = TVoice{0, 0, 0, 60, 10, 41, 41};  // silent for 41 rows, then free
        const auto tick = [&](std::uint32_t n) {
            if (oneStep) {
                engine.dotick(n);
            } else {
                for (std::uint32_t i = 0; i < n; ++i) engine.dotick(1);
            }
        };
        tick(100);
        state.voices[1].note = kFreeNote;
        tick(140);
        std::vector<std::int32_t> buffers;
        for (const auto& rows : state.store.chanrows) {
            for (std::int32_t r = 0; r < state.pass.rowsperbar; ++r) {
                buffers.insert(buffers.end(), {rows[r].period, rows[r].note, rows[r].pitchbyte});
            }
        }
        engine.endout();
        return std::tuple(test::readText("music.asm"), state.store.barcount, state.store.barsToDrop,
                          state.store.tick, state.voices[0].life, state.voices[4].wait,
                          state.store.barindex, state.instruments[0].sounding, buffers);
    };
    EXPECT_EQ(convert(true), convert(false));
}

}  // namespace
}  // namespace chirpomat

/*
 * Runs the open command against scripted file prompts and checks what it leaves in the window: the
 * step list and chosen step, the speed text, the instrument rows and the settings it resets, also
 * when opening is cancelled or fails partway. Small songs are built from bytes, and one real song
 * is opened twice to compare its note counts. The speed and playing time arithmetic is tested
 * directly, without a window.
 */
#include <gmock/gmock.h>

#include "conversion/speed.h"
#include "support/app_fixture.h"

namespace chirpomat {
namespace {

using test::AppTest;
using test::Bytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Sets neither a tempo nor a program, so it plays at the default tempo and is listed as the
// Acoustic Grand Piano.
const Bytes kOneNote = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40};

TEST_F(AppTest, OpenOffersEveryDivisorAndPicksTheClosestSpeed) {
    open("a.mid", 96, test::cat({test::tempoEvent(500000), kOneNote}));
    EXPECT_THAT(app.controls().stepChoice.items,
                ElementsAre("1", "2", "3", "4", "6", "8", "12", "16", "24", "32", "48", "96"));
    // The speed is micros * step * 1178 / (1e6 * division) percent. Here step 12 gives 73.6, 16
    // gives 98.2 and 24 gives 147.3, so 16 is the closest to 100.
    EXPECT_EQ(app.controls().stepChoice.text, "16");
    EXPECT_EQ(app.controls().speedText, "Скорость:  98% от оригинала");
}

TEST_F(AppTest, ChangingTheStepShowsItsSpeed) {
    open("a.mid", 96, test::cat({test::tempoEvent(500000), kOneNote}));
    app.controls().stepChoice.select(6);  // step 12
    app.showStepSpeed();
    // 500000 * 12 * 1178 / (1e6 * 96) is 73.6, which rounds to 74.
    EXPECT_EQ(app.controls().speedText, "Скорость:  74% от оригинала");
}

TEST_F(AppTest, StepListsForDivisionOneAndAPrime) {
    open("one.mid", 1, kOneNote);
    EXPECT_THAT(app.controls().stepChoice.items, ElementsAre("1"));
    EXPECT_EQ(app.controls().stepChoice.text, "1");
    open("prime.mid", 89, kOneNote);
    EXPECT_THAT(app.controls().stepChoice.items, ElementsAre("1", "89"));
}

// A song that sets no tempo plays at 120 quarter notes a minute, whatever
// song the window opened before it.
TEST_F(AppTest, WithoutAnyTempoTheDefaultTempo) {
    open("a.mid", 96, kOneNote);
    EXPECT_EQ(app.controls().stepChoice.text, "16");
    EXPECT_EQ(app.controls().speedText, "Скорость:  98% от оригинала");
    // Twice the microseconds for each quarter doubles the percentage, so half the step, 8, gives
    // the same 98.2. Opening b.mid afterwards must bring back 16, which shows that this tempo was
    // not carried over.
    open("slow.mid", 96, test::cat({test::tempoEvent(1000000), kOneNote}));
    EXPECT_EQ(app.controls().stepChoice.text, "8");
    open("b.mid", 96, kOneNote);
    EXPECT_EQ(app.controls().stepChoice.text, "16");
    EXPECT_EQ(app.controls().speedText, "Скорость:  98% от оригинала");
}

TEST_F(AppTest, DivisionZeroListsInstrumentsThenFailsOnTheEmptyStepList) {
    EXPECT_FALSE(app.dispatch([&] { open("zero.mid", 0, kOneNote); }));
    EXPECT_EQ(lastError(), "'' is not a valid integer value");
    // The rows are filled before the step is read, so they survive the failure. Zero yields no
    // divisors, and the empty choice is what cannot be turned into a number.
    EXPECT_THAT(app.controls().instrumentRows.items, ElementsAre("Acoustic Grand Piano"));
    EXPECT_TRUE(app.controls().stepChoice.items.empty());
}

TEST_F(AppTest, InstrumentsAreListedInIndexOrderDrumsLast) {
    open("a.mid", 96, {0x00, 0x99, 30,   0x40, 0x00, 0x99, 36, 0x40, 0x00, 0xC1, 70,
                       0x00, 0x91, 0x3C, 0x40, 0x00, 0xC2, 5,  0x00, 0x92, 0x3C, 0x40});
    EXPECT_THAT(app.controls().instrumentRows.items,
                ElementsAre("Electric Piano 2", "Basson", "", "[D] Bass Drum 1"));
    // Drums are 128 plus their key: 158 is key 30 and 164 is key 36. Key 30 has no name but still
    // gets a blank row, which keeps the rows in step with this list.
    EXPECT_THAT(app.listedInstruments(), ElementsAre(5, 70, 158, 164));
}

TEST_F(AppTest, CancelledOpenKeepsTheListsButResetsTheWindow) {
    open("a.mid", 96, kOneNote);
    app.controls().offsetPercent = 40;
    app.controls().drums = false;
    app.editInstrument(3);
    app.controls().startBarText = "2";
    // An empty answer stands for a cancelled file prompt.
    prompts.fileAnswers.push_back(std::nullopt);
    app.openSong();
    EXPECT_EQ(app.controls().offsetPercent, 0);
    EXPECT_TRUE(app.controls().drums);
    EXPECT_EQ(app.editedInstrument(), -1);
    // The start bar box is read even though no song was chosen.
    EXPECT_EQ(app.state().pass.skippedBars, 2);
    // The counts are reset although the rows keep showing the old song, so after a cancel the two
    // no longer describe the same thing.
    EXPECT_EQ(app.state().instruments[0].notes, 0) << "counts cleared";
    EXPECT_THAT(app.controls().instrumentRows.items, ElementsAre("Acoustic Grand Piano"));
    EXPECT_EQ(app.songPath(), "a.mid");
}

TEST_F(AppTest, BadStartBarEndsOpenAfterResettingTheWindow) {
    app.controls().offsetPercent = 40;
    app.controls().startBarText = "x1";
    EXPECT_FALSE(run(&Application::openSong));
    EXPECT_EQ(lastError(), "'x1' is not a valid integer value");
    // The reset is not undone when the command fails on the start bar.
    EXPECT_EQ(app.controls().offsetPercent, 0);
    EXPECT_TRUE(app.state().instruments[200].use);
}

TEST_F(AppTest, MissingSongIsNotFound) {
    prompts.fileAnswers.push_back("nothing.mid");
    EXPECT_FALSE(run(&Application::openSong));
    EXPECT_EQ(lastError(), "File not found: the song nothing.mid");
    // The path is stored before the file is read, so a failed open still leaves the new name
    // behind.
    EXPECT_EQ(app.songPath(), "nothing.mid");
}

TEST_F(AppTest, StepChangeWithNothingChosenFails) {
    app.controls().speedText = "keep";
    EXPECT_FALSE(run(&Application::showStepSpeed));
    EXPECT_EQ(lastError(), "'' is not a valid integer value");
    // The text is replaced only once the step has been read as a number.
    EXPECT_EQ(app.controls().speedText, "keep");
}

struct SpeedCase {
    std::uint32_t micros;
    std::int32_t division, step;
    std::int64_t percent;
};

TEST(Speed, PercentIsExactAndRoundsHalfToEven) {
    for (const SpeedCase& c :
         {SpeedCase{.micros = 500000, .division = 96, .step = 16, .percent = 98},
          SpeedCase{.micros = 500000, .division = 96, .step = 96, .percent = 589},
          SpeedCase{.micros = 0, .division = 96, .step = 16, .percent = 0},
          SpeedCase{.micros = 1000000, .division = 1178, .step = 1, .percent = 1}}) {
        EXPECT_EQ(speedPercent(c.micros, c.division, c.step), c.percent)
            << c.micros << " " << c.division << " " << c.step;
    }
    // 250000 * 2 * 1178 / (1e6 * 1178) = 0.5 percent: a tie that goes to 0.
    EXPECT_EQ(speedPercent(250000, 1178, 2), 0);
    // Together with the tie above this pins half to even: rounding halves up would turn 0.5 into
    // 1, and rounding them down would turn 1.5 into 1.
    EXPECT_EQ(speedPercent(250000, 1178, 6), 2) << "1.5 goes to 2";
}

TEST(Speed, PlayingTimeAt11Point8RowsASecond) {
    // 1600 / 11.8 is 135.6, so the result is rounded to the nearest second, not cut down.
    EXPECT_EQ(playingSeconds(1600), 136);
    EXPECT_EQ(playingSeconds(59), 5) << "5.0";
    EXPECT_EQ(playingSeconds(0), 0);
}

}  // namespace
}  // namespace chirpomat

namespace chirpomat {
namespace {

using test::AppTest;

// The analysis pass counts one voice per line of every note it accepts.
TEST_F(AppTest, ThreeVoiceLinesCountThreeTimesPerNoteInARealSong) {
    const std::string song = std::string(CHIRPOMAT_TEST_DATA) + "/songs/d_e1m8.mid";
    prompts.fileAnswers.push_back(song);
    app.openSong();
    // A copy, because the second open counts afresh in the same table.
    const std::array<std::int32_t, kInstrumentCount> before = [&] {
        std::array<std::int32_t, kInstrumentCount> n{};
        for (int i = 0; i < kInstrumentCount; ++i) n[i] = app.state().instruments[i].notes;
        return n;
    }();
    // Without notes for instrument 33 the tripled count would be 0 either way and prove nothing.
    EXPECT_GT(before[33], 0);
    app.editInstrument(33);
    app.controls().voiceLinesText = {"0.0.0.0.0", "12.0.0.0.0", "-12.0.0.0.0"};
    app.storeEditedInstrument();
    app.editInstrument(164);
    app.controls().voiceLinesText = {"0.0.0.0.1", "5.0.0.0.1"};
    app.storeEditedInstrument();
    // Each opening needs its own answer. The stored voice lines must outlast this second open,
    // since its counting pass is what uses them.
    prompts.fileAnswers.push_back(song);
    app.openSong();
    for (int i = 0; i < kInstrumentCount; ++i) {
        const int factor = i == 33 ? 3 : 1;  // a drum hit counts once, whatever its lines
        EXPECT_EQ(app.state().instruments[i].notes, before[i] * factor) << i;
    }
}

}  // namespace
}  // namespace chirpomat

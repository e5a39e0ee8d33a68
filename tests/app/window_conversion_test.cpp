#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <ostream>

#include "base/errors.h"
#include "song/asm_reader.h"
#include "support/app_fixture.h"

namespace chirpomat {

// Says the figures when a comparison fails, instead of dumping their bytes.
void PrintTo(const ConversionSummary& s, std::ostream* os) {
    *os << "{" << s.songPath << ", " << s.bars << " bars, " << s.bytes << " bytes, " << s.seconds
        << " s, " << (s.everythingFitted ? "all" : "part") << "}";
}

namespace {

namespace fs = std::filesystem;
using test::AppTest;
using test::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One note held for `bars` bars of four quarters at division 96.
Bytes heldNote(std::uint32_t bars) { return test::noteHeldFor(4 * bars); }

class ConvertTest : public AppTest {};

TEST_F(ConvertTest, FittingSongReportsBarsBytesAndSeconds) {
    openWithStep24(heldNote(100));
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    // Two patterns of two lines (the held note, the silence) and the order
    // lists' ends take 56 bytes; every bar's order entries 32 more. The
    // budget charges the entries only up to the last new pattern.
    EXPECT_THAT(prompts.messages,
                ElementsAre("Влезло всё:\r\n100 тактов\r\n3256 байт\r\n136 секунд"));
    EXPECT_EQ(app.lastConversion(), (ConversionSummary{.songPath = "song.mid",
                                                       .bars = 100,
                                                       .bytes = 3256,
                                                       .seconds = 136,
                                                       .everythingFitted = true}));
    EXPECT_THAT(app.controls().instrumentRows.items, ElementsAre("Acoustic Grand Piano  -  1\\1"));
    EXPECT_TRUE(fs::exists("music.asm"));
}

TEST_F(ConvertTest, OrderListsCutToTheBudgetInOnePassAreTheResult) {
    openWithStep24(heldNote(100));
    app.controls().budgetText = "1000";
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    // The charge (88 bytes) stays under the budget, but the lists have room
    // for (1000 - 88) / 32 = 28 bars: 56 + 28 * 32 = 952 bytes.
    EXPECT_THAT(prompts.messages,
                ElementsAre("Влезло не всё:\r\n28 тактов\r\n952 байт\r\n38 секунд"));
    EXPECT_FALSE(app.lastPass()->barLimit) << "no second pass";
    const std::string asmText = test::readText("music.asm");
    std::size_t entries = 0;
    for (std::size_t at = asmText.find(".word fpat"); at != std::string::npos;
         at = asmText.find(".word fpat", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 16u * 28);
}

TEST_F(ConvertTest, SkippedBarsAreNotInTheReport) {
    app.controls().startBarText = "3";
    openWithStep24(heldNote(10));
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_THAT(prompts.messages.back(), HasSubstr("\r\n7 тактов\r\n"));
    EXPECT_EQ(app.lastConversion()->bars, 7);
}

// Dropping fewer than no bars once wrote an empty song and called it a fit.
TEST_F(ConvertTest, StartBarBelowZeroIsShownAsAnErrorAndWritesNothing) {
    openWithStep24(heldNote(10));
    const Bytes old = {'o', 'l', 'd'};
    test::writeBytes("music.asm", old);
    for (const char* bars : {"-1", "-5", "-2147483648"}) {
        app.controls().startBarText = bars;
        EXPECT_FALSE(run(&Application::convert)) << bars;
        EXPECT_EQ(lastError(),
                  std::string("Начать с такта: ожидается число тактов от 0, а не ") + bars);
        EXPECT_EQ(app.lastConversion(), std::nullopt);
        EXPECT_EQ(test::readBytes("music.asm"), old);
    }
    app.controls().startBarText = "0";
    EXPECT_TRUE(run(&Application::convert)) << lastError();
}

TEST_F(ConvertTest, SongOverBudgetIsConvertedAgainUpToTheBarThatFits) {
    openWithStep24(test::newNoteEveryBar(20));
    app.controls().budgetText = "600";
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    // With the order terminators, bar 0 costs 32 + 32 + 12 (its note) + 12
    // (the silence) = 88 and each later bar 44: 88 + 44 * 11 = 572 after bar
    // 11, and the charge of bar 12 reaches 600, recording the bar before the
    // last one charged. The second pass stops once it has recorded the new
    // pattern of bar 10, so the order lists hold bars 0 to 10: with twelve
    // patterns of two lines, 32 + 12 * 12 + 11 * 32 = 528 bytes.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Влезло не всё:\r\n11 тактов\r\n528 байт\r\n15 секунд");
    EXPECT_EQ(app.lastConversion(), (ConversionSummary{.songPath = "song.mid",
                                                       .bars = 11,
                                                       .bytes = 528,
                                                       .seconds = 15,
                                                       .everythingFitted = false}));
    EXPECT_EQ(app.lastPass()->barLimit, 10);
    EXPECT_EQ(app.lastPass()->budget, kNoMemLimit);
    const std::string asmText = test::readText("music.asm");
    EXPECT_THAT(asmText, HasSubstr("fpat11:;10\r\n"));
    EXPECT_THAT(asmText, ::testing::Not(HasSubstr("fpat12:")));
}

// The window writes music.asm and set.txt where it runs, so a song of
// either name there is refused before either is written.
TEST_F(ConvertTest, SongThatConvertWouldOverwriteIsRefused) {
    struct Case {
        const char* song;
        const char* error;
    };
    for (const Case& c : {Case{"music.asm",
                               "the song music.asm and the output music.asm are the "
                               "same file"},
                          Case{"set.txt", "the song set.txt and set.txt are the same file"}}) {
        open(c.song, 96, heldNote(1));
        const std::string song = test::readText(c.song);
        EXPECT_FALSE(run(&Application::convert));
        EXPECT_EQ(lastError(), c.error);
        EXPECT_EQ(test::readText(c.song), song);
    }
}

TEST_F(ConvertTest, UnsavedSettingsEndConvertUnlessAWarningWillDo) {
    openWithStep24(heldNote(1));
    fs::create_directory("set.txt");
    EXPECT_FALSE(run(&Application::convert));
    EXPECT_EQ(lastError(), "I/O error 21: set.txt: Is a directory");
    EXPECT_FALSE(fs::exists("music.asm"));

    std::vector<std::string> warnings;
    app.setSettingsWarning([&](std::string_view reason) { warnings.emplace_back(reason); });
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_THAT(warnings, ElementsAre("I/O error 21: set.txt: Is a directory"));
    EXPECT_TRUE(fs::exists("music.asm"));
}

TEST_F(ConvertTest, SettingsAreSavedBeforeTheBudgetIsRead) {
    openWithStep24(heldNote(1));
    app.controls().budgetText = "abc";
    app.controls().byteDirectives = ByteDirectives::db;
    EXPECT_FALSE(run(&Application::convert));
    EXPECT_EQ(lastError(), "'abc' is not a valid integer value");
    EXPECT_EQ(test::readText("set.txt"), "abc\r\n0\r\n");
    app.controls().budgetText = "19797";
    app.controls().byteDirectives = ByteDirectives::dotByte;
    ASSERT_TRUE(run(&Application::convert));
    EXPECT_EQ(test::readText("set.txt"), "19797\r\n1\r\n");
}

TEST_F(ConvertTest, FailedConvertForgetsTheFiguresOfTheOneBefore) {
    EXPECT_EQ(app.lastConversion(), std::nullopt);
    openWithStep24(heldNote(1));
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_TRUE(app.lastConversion().has_value());
    app.controls().budgetText = "abc";
    EXPECT_FALSE(run(&Application::convert));
    EXPECT_EQ(app.lastConversion(), std::nullopt);
}

TEST_F(ConvertTest, DirectivesFollowTheRadioButton) {
    openWithStep24(heldNote(1));
    app.controls().transposeText = "24";
    app.controls().byteDirectives = ByteDirectives::db;
    ASSERT_TRUE(run(&Application::convert));
    EXPECT_THAT(test::readText("music.asm"), HasSubstr("   db 163,113,0,0,16,45\r\n"));
    EXPECT_THAT(test::readText("music.asm"), HasSubstr("   dw fpat0;0\r\n"));
    app.controls().byteDirectives = ByteDirectives::dotByte;
    ASSERT_TRUE(run(&Application::convert));
    EXPECT_THAT(test::readText("music.asm"), HasSubstr("   .byte 163,113,0,0,16,45\r\n"));
    EXPECT_THAT(test::readText("music.asm"), HasSubstr("   .word 65535\r\n"));
}

// The transposition is typed as semitones from the song's own pitch, though
// the player numbers its notes two octaves below MIDI: heldNote() plays MIDI
// note 45, A at 110 Hz, and a tone period p sounds 12800000 / p Hz.
TEST_F(ConvertTest, TypedTranspositionIsCountedFromTheSongsOwnPitch) {
    struct Case {
        const char* typed;
        std::int32_t note;    // the player's note in music.asm
        std::int32_t period;  // the tone period it plays
    };
    openWithStep24(heldNote(1));
    for (const Case& c : {Case{.typed = "0", .note = 21, .period = 116364},  // 110 Hz, as written
                          Case{.typed = "24", .note = 45, .period = 29091},  // 440 Hz
                          Case{.typed = "-5", .note = 16, .period = 155327}}) {  // E at 82.4 Hz
        app.controls().transposeText = c.typed;
        ASSERT_TRUE(run(&Application::convert)) << lastError();
        const ConvertedSong song = loadConvertedSong("music.asm");
        ASSERT_FALSE(song.orders[0].empty()) << c.typed;
        const RowRun& held = song.patterns[song.orders[0][0]].runs.at(0);
        EXPECT_EQ(held.note, c.note) << c.typed;
        EXPECT_EQ(held.period, c.period) << c.typed;
    }
}

TEST_F(ConvertTest, StatisticsPerNoteAndPeakPerLine) {
    // Line 2 never sounds (its threshold is above every velocity) but counts.
    open("song.mid", 96, {0x00, 0x90, 45,   0x40, 0x10, 0x80, 45,   0x40, 0x00, 0x90,
                          47,   0x40, 0x10, 0x80, 47,   0x40, 0x00, 0x99, 36,   0x40});
    app.chooseInstrument(0);
    app.controls().voiceLinesText = {"0.0.0.0.0", "12.127.0.0.0"};
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_THAT(app.controls().instrumentRows.items,
                ElementsAre("Acoustic Grand Piano  -  2\\1.5", "[D] Bass Drum 1  -  0"));
}

TEST_F(ConvertTest, InstrumentWithoutLinesShowsItsCount) {
    open("song.mid", 96, {0x00, 0x99, 36, 0x40});
    app.chooseInstrument(0);
    app.controls().voiceLinesText.clear();
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_THAT(app.controls().instrumentRows.items, ElementsAre("[D] Bass Drum 1  -  1"));
}

TEST_F(ConvertTest, WithoutAChosenStepConvertFails) {
    EXPECT_FALSE(run(&Application::convert));
    EXPECT_EQ(lastError(), "'' is not a valid integer value");
}

TEST_F(ConvertTest, StepTooSmallForABarIsRefusedBeforeWriting) {
    open("song.mid", 960, heldNote(1));
    app.controls().stepChoice.select(0);  // step 1: 3840 rows a bar
    test::writeBytes("music.asm", {'o', 'l', 'd'});
    EXPECT_FALSE(run(&Application::convert));
    EXPECT_THAT(lastError(), HasSubstr("1201"));
    EXPECT_EQ(test::readText("music.asm"), "old");
}

TEST_F(ConvertTest, FormatOneSongIsMergedWithoutFilesOfItsOwn) {
    test::writeBytes("song.mid",
                     test::smf(1, 96,
                               {test::cat({test::tempoEvent(500000), test::kEndOfTrack}),
                                test::cat({heldNote(2), test::kEndOfTrack})}));
    prompts.fileAnswers.push_back("song.mid");
    app.openSong();
    EXPECT_EQ(app.songPath(), "song.mid");
    EXPECT_EQ(app.controls().stepChoice.text, "16");
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_THAT(prompts.messages.back(), HasSubstr("\r\n2 тактов\r\n"));
    EXPECT_FALSE(fs::exists("AA.mid"));
    EXPECT_FALSE(fs::exists("BB.mid"));
}

}  // namespace
}  // namespace chirpomat

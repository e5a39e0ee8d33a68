/*
 * Checks that the choices made for a song come back when it is opened again. Convert writes them
 * to song.chirpomat beside song.mid and Open reads them from there, so the tests make choices or
 * write that file, then open and convert in the same window or a second one. File names are queued
 * in a ScriptedPrompts, which also collects the errors shown. A settings file that cannot be read,
 * names a step the song does not offer or cannot be written must not stop the song from opening or
 * converting.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "settings/song_settings.h"
#include "support/app_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::AppTest;
using test::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Programs 5 ("Electric Piano 2") and 70 ("Basson") and a bass drum, then
// four bars of piano, so a bar can be dropped at the start.
const Bytes kSong = test::cat({test::pianoBassoonAndDrumBar(), test::newNoteEveryBar(4)});

// Every choice a window can hold, and how the window shows it.
struct Choices {
    const char* name;
    std::string step, transposition, budget, startBar;
    int offset;
    ByteDirectives directives;
    bool drums, drumsOnly, takeover;
};

// googletest finds this through the type of its argument and prints the case's name in a failure;
// without it the struct would show as raw bytes.
void PrintTo(const Choices& c, std::ostream* os) { *os << c.name; }

class SongSettingsWindowTest : public AppTest {
protected:
    void openSong(test::TestedApplication& a, test::ScriptedPrompts& p) {
        p.fileAnswers.push_back("song.mid");
        a.openSong();
    }
    void openSong() { openSong(app, prompts); }
    // An instrument that is not listed gives the length of the list, which is no row, so ask for
    // played ones such as 5 and 70.
    static int rowOf(const test::TestedApplication& a, int instrument) {
        const auto& listed = a.listedInstruments();
        return static_cast<int>(std::find(listed.begin(), listed.end(), instrument) -
                                listed.begin());
    }
};

// The parameter has a fixture of its own, so that the TEST_F cases below can use the base without
// one.
class RestoredChoicesTest : public SongSettingsWindowTest,
                            public ::testing::WithParamInterface<Choices> {};

TEST_P(RestoredChoicesTest, OpenRestoresEveryControlAConvertSaved) {
    const Choices& c = GetParam();
    test::writeBytes("song.mid", test::smf(0, 96, {test::cat({kSong, test::kEndOfTrack})}));
    openSong();
    Controls& controls = app.controls();
    const auto& steps = controls.stepChoice.items;
    controls.stepChoice.select(
        static_cast<int>(std::find(steps.begin(), steps.end(), c.step) - steps.begin()));
    controls.transposeText = c.transposition;
    controls.budgetText = c.budget;
    controls.startBarText = c.startBar;
    controls.offsetPercent = c.offset;
    controls.byteDirectives = c.directives;
    controls.drums = c.drums;
    controls.drumsOnly = c.drumsOnly;
    controls.takeover = c.takeover;
    // The tick and the lines in the controls belong to the chosen instrument, so 5 is filled in
    // before 70 is chosen, and going on to 70 must keep what was set for 5.
    app.chooseInstrument(rowOf(app, 5));
    controls.useInstrument = false;
    controls.voiceLinesText = {"1.2.3.4.5", "-12.0.0.0.0"};
    app.chooseInstrument(rowOf(app, 70));
    controls.voiceLinesText = {"7.0.0.0.0"};
    // addTemplate asks for a name, so the answer is queued first. The template is loaded while 70
    // is chosen, which ties Lead to 70 and not to 5.
    prompts.inputAnswers.push_back("Lead");
    app.addTemplate();
    controls.templateChoice.select(0);
    app.loadTemplate();
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_TRUE(fs::exists("song.chirpomat"));
    const std::string converted = test::readText("music.asm");
    // The budget and directives come from the song's file, not set.txt.
    fs::remove("set.txt");

    test::ScriptedPrompts otherPrompts;
    test::TestedApplication other(otherPrompts, midiOut);
    other.startUp();
    openSong(other, otherPrompts);
    EXPECT_THAT(otherPrompts.errors, IsEmpty());
    // A reference, so each check reads the controls as they are at that moment: once another
    // instrument is chosen below, they show that instrument.
    const Controls& restored = other.controls();
    EXPECT_EQ(restored.stepChoice.chosenText(), c.step);
    EXPECT_EQ(restored.transposeText, c.transposition);
    EXPECT_EQ(restored.budgetText, c.budget);
    EXPECT_EQ(restored.startBarText, c.startBar);
    EXPECT_EQ(restored.offsetPercent, c.offset);
    EXPECT_EQ(restored.byteDirectives, c.directives);
    EXPECT_EQ(restored.drums, c.drums);
    EXPECT_EQ(restored.drumsOnly, c.drumsOnly);
    EXPECT_EQ(restored.takeover, c.takeover);
    EXPECT_EQ(restored.statusText, "Настройки песни восстановлены из song.chirpomat");
    other.chooseInstrument(rowOf(other, 5));
    EXPECT_FALSE(restored.useInstrument);
    EXPECT_THAT(restored.voiceLinesText, ElementsAre("1.2.3.4.5", "-12.0.0.0.0"));
    EXPECT_EQ(restored.templateChoice.text, "Биперные Инструменты");
    other.chooseInstrument(rowOf(other, 70));
    EXPECT_TRUE(restored.useInstrument);
    EXPECT_THAT(restored.voiceLinesText, ElementsAre("7.0.0.0.0"));
    EXPECT_EQ(restored.templateChoice.chosenText(), "Lead");

    // Converted again it is the same song, and the file is the same file.
    const std::string saved = test::readText("song.chirpomat");
    // This Convert writes over both music.asm and song.chirpomat, so both texts were read
    // beforehand. A value lost or altered on its way through the file would show as a difference.
    ASSERT_TRUE(other.dispatch([&] { other.convert(); })) << otherPrompts.lastError();
    EXPECT_EQ(test::readText("music.asm"), converted);
    EXPECT_EQ(test::readText("song.chirpomat"), saved);
}

// The two cases differ in every choice, so a control that comes back with a fixed value fails in
// at least one of them.
INSTANTIATE_TEST_SUITE_P(Choices, RestoredChoicesTest,
                         ::testing::Values(Choices{"DrumsOffTakeoverDb", "24", "-3", "5000", "1",
                                                   40, ByteDirectives::db, false, false, true},
                                           Choices{"DrumsOnlyDotByte", "12", "2", "19797", "0", 99,
                                                   ByteDirectives::dotByte, true, true, false}),
                         test::CaseName{});

// The step is told in the words Convert would fail with, and Open's own
// choice stays, so that Convert converts.
TEST_F(SongSettingsWindowTest,
       AStepTheSongDoesNotOfferIsToldAndOpensAtItsOwnAndAMissingInstrumentIsKeptForItsReturn) {
    test::writeBytes("song.mid", test::smf(0, 96, {test::cat({kSong, test::kEndOfTrack})}));
    // Opened first without a settings file, to learn the step Open picks by itself, which the
    // warning below must name.
    openSong();
    const std::string opening = app.controls().stepChoice.chosenText();
    ASSERT_FALSE(opening.empty());
    test::writeText("song.chirpomat",
                    "step = 7\n[[instrument]]\nindex = 30\nuse = false\n"
                    "[[instrument]]\nindex = 70\nuse = false\n");
    openSong();
    EXPECT_EQ(app.controls().stepChoice.chosenText(), opening);
    EXPECT_FALSE(app.state().instruments[70].use);
    EXPECT_FALSE(app.state().instruments[30].use) << "not in the song: kept for its return";
    // 7 does not divide a quarter of 96 ticks; the steps listed are the twelve divisors of 96.
    const std::string stepWarning =
        "song.chirpomat: step 7 is not offered for this song; steps: 1 2 3 4 6 8 12 16 24 32 48 "
        "96; the song opens at step " +
        opening;
    EXPECT_THAT(app.settingsWarnings(), ElementsAre(stepWarning));
    EXPECT_EQ(app.controls().statusText,
              "Настройки песни восстановлены из song.chirpomat. Настройки инструментов, которых "
              "нет в песне, сохранены в файле до их возвращения: Distortion Guitar. " +
                  stepWarning);

    ASSERT_TRUE(run(&Application::convert)) << lastError();
    const SongSettings saved = readSongSettings("song.chirpomat");
    // Convert has written the file again with 30 listed as absent, and that mark is what silences
    // the notice in the next window.
    EXPECT_THAT(saved.instrumentsAbsent, ElementsAre(30));
    EXPECT_FALSE(saved.request.instruments[30].use);

    // Marked absent, it is not told again.
    test::TestedApplication again(prompts, midiOut);
    openSong(again, prompts);
    EXPECT_FALSE(again.state().instruments[30].use);
    EXPECT_THAT(again.controls().statusText,
                testing::Not(testing::HasSubstr("сохранены в файле до их возвращения")));
}

TEST_F(SongSettingsWindowTest, AFileWithATypoIsShownAndNeverWrittenOverUntilItReadsAgain) {
    test::writeBytes("song.mid", test::smf(0, 96, {test::cat({kSong, test::kEndOfTrack})}));
    const std::string typo = "step = 24\ntransposition = 2\nbudegt = 5000\n";
    test::writeText("song.chirpomat", typo);
    // One unknown key rejects the whole file: the good transposition of 2 on the line above it is
    // not taken either, and the song opens at 0.
    openSong();
    EXPECT_THAT(prompts.errors, ElementsAre("song.chirpomat:3: unknown key \"budegt\""));
    EXPECT_EQ(app.controls().transposeText, "0") << "the song opens with the start values";
    // The step Open chooses at the default tempo, not the file's 24.
    EXPECT_EQ(app.controls().stepChoice.chosenText(), "16");
    EXPECT_THAT(app.controls().statusText, HasSubstr("Файл настроек song.chirpomat не прочитан: "));

    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_EQ(test::readText("song.chirpomat"), typo);
    EXPECT_EQ(app.controls().statusText,
              "Файл настроек song.chirpomat не перезаписан: он не читался, когда песня "
              "открывалась");

    // Mended and opened again, the file is the song's settings once more.
    test::writeText("song.chirpomat", "step = 24\ntransposition = 2\nbudget = 5000\n");
    openSong();
    EXPECT_EQ(app.controls().transposeText, "2");
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_THAT(test::readText("song.chirpomat"), HasSubstr("transposition = 2\n"));
    // The text written by the test has no format key, so finding one proves that Convert has
    // written the file again.
    EXPECT_THAT(test::readText("song.chirpomat"), HasSubstr("format = "));
}

// The refusal comes before anything is written, so afterwards song.chirpomat exists neither as
// output nor as settings.
TEST_F(SongSettingsWindowTest, AnOutputOntoTheSettingsFileIsRefused) {
    test::writeBytes("song.mid", test::smf(0, 96, {test::cat({kSong, test::kEndOfTrack})}));
    openSong();
    app.setOutputFile("song.chirpomat");
    EXPECT_FALSE(run(&Application::convert));
    EXPECT_EQ(lastError(),
              "the output song.chirpomat and the settings file song.chirpomat are the same file");
    EXPECT_FALSE(fs::exists("song.chirpomat"));
}

TEST_F(SongSettingsWindowTest, ASettingsFileThatCannotBeWrittenLeavesTheConversionDone) {
    test::writeBytes("song.mid", test::smf(0, 96, {test::cat({kSong, test::kEndOfTrack})}));
    openSong();
    // A directory of that name cannot be opened for writing as a file. It is made after openSong,
    // so that saving is what fails and not reading. The failure goes to the status, while Convert
    // still counts as done.
    fs::create_directory("song.chirpomat");
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    EXPECT_TRUE(fs::exists("music.asm"));
    EXPECT_THAT(app.controls().statusText, HasSubstr("Настройки песни не сохранены: "));
}

}  // namespace
}  // namespace chirpomat

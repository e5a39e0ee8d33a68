/*
 * Drives an open window through changes to its song file and checks what it reopens, converts and
 * tells. The fixture writes song.mid and opens it; a test then rewrites the file and calls
 * songChangedOnDisk with a time of its own, so no test has to sleep. The outcome says whether the
 * song was converted and, while the file cannot be read, when to look again. A change leads to a
 * conversion after a Convert made by hand; before that the song is just opened again.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/save_timing.h"
#include "settings/song_settings.h"
#include "support/app_fixture.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::AppTest;
using test::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Programs 5 ("Electric Piano 2") and 70 ("Basson") and a bass drum, a bar each.
const Bytes kFirstSong = test::pianoBassoonAndDrumBar();
// Program 5 again with other notes, program 30 in place of 70, the same drum.
const Bytes kSecondSong = {0x00, 0xC0, 5,    0x00, 0xC1, 30,   0x00, 0x90, 67,   0x40,
                           0x00, 0x91, 55,   0x40, 0x00, 0x99, 36,   0x40, 0x81, 0x40,
                           0x80, 67,   0x40, 0x00, 0x81, 55,   0x40, 0x00, 0x89, 36,
                           0x40, 0x00, 0x90, 69,   0x40, 0x81, 0x40, 0x80, 69,   0x40};

// Makes a whole one-track file of `body`, with the tempo first and the end of track last.
// `division` is the ticks in a quarter and decides which steps the window offers: 24 divides 96
// but not 100.
Bytes songFile(const Bytes& body, int division = 96) {
    return test::smf(0, static_cast<std::uint16_t>(division),
                     {test::cat({test::tempoEvent(500000), body, test::kEndOfTrack})});
}

// The window's song followed on disk, with a clock the test moves.
class SongOnDiskTest : public AppTest {
protected:
    SongOnDiskTest() {
        test::writeBytes("song.mid", songFile(kFirstSong));
        prompts.fileAnswers.push_back("song.mid");
        app.openSong();
    }

    // Every kind of choice the window holds, the edited instrument's lines left unstored.
    static void makeChoices(test::TestedApplication& a) {
        Controls& c = a.controls();
        c.transposeText = "2";
        c.offsetPercent = 30;
        c.takeover = true;
        c.byteDirectives = ByteDirectives::db;
        const auto& steps = c.stepChoice.items;
        c.stepChoice.select(
            static_cast<int>(std::find(steps.begin(), steps.end(), "24") - steps.begin()));
        // 164 is drum note 36 counted from 128. Going on to instrument 5 stores the cleared tick
        // with 164, while the lines typed for 5 stay in the controls for the code under test to
        // pick up.
        a.editInstrument(164);  // the bass drum: not used
        c.useInstrument = false;
        a.editInstrument(5);
        c.voiceLinesText = {"0.0.0.0.0", "12.0.0.0.0"};
    }

    // The clock moves before the call, so waits add up over calls in one test.
    SongChangeOutcome changedAfter(std::chrono::milliseconds quiet) {
        now += quiet;
        return app.songChangedOnDisk(now);
    }
    SongChangeOutcome changed() { return changedAfter(0ms); }

    // As many editors save: a new file renamed over the old one.
    static void replaceByRename(const Bytes& bytes) {
        test::writeBytes("song.mid.part", bytes);
        fs::rename("song.mid.part", "song.mid");
    }

    // The conversion of `bytes` by a window that opened it with the same choices.
    std::string convertedByAnotherWindow(const Bytes& bytes) {
        // The window under test owns song.mid and music.asm. With its own song name and output,
        // this one cannot overwrite the text it is compared with.
        test::writeBytes("other.mid", bytes);
        test::ScriptedPrompts otherPrompts;
        test::TestedApplication other(otherPrompts, midiOut);
        other.startUp();
        otherPrompts.fileAnswers.push_back("other.mid");
        other.openSong();
        makeChoices(other);
        other.setOutputFile("other.asm");
        other.convert();
        return test::readText("other.asm");
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

// The first pass renames the second song over the first, the next writes the first back in place,
// so the bytes really change in both. Each pass must end as if a new window had opened the new
// bytes and been given the same choices by hand.
TEST_F(SongOnDiskTest, SongReplacedOnDiskIsConvertedAgainWithEveryChoiceKept) {
    for (const bool byRename : {true, false}) {
        SCOPED_TRACE(byRename ? "by rename" : "in place");
        prompts.messages.clear();
        makeChoices(app);
        ASSERT_TRUE(run(&Application::convert)) << lastError();
        const Bytes newSong = songFile(byRename ? kSecondSong : kFirstSong);
        if (byRename) {
            replaceByRename(newSong);
        } else {
            test::writeBytes("song.mid", newSong);
        }

        const SongChangeOutcome outcome = changed();
        EXPECT_TRUE(outcome.converted);
        EXPECT_FALSE(outcome.lookAgainIn);
        EXPECT_THAT(lastError(), IsEmpty());
        EXPECT_THAT(prompts.messages, SizeIs(1)) << "only the hand-made Convert's box";
        EXPECT_EQ(test::readText("music.asm"), convertedByAnotherWindow(newSong));
        const Controls& c = app.controls();
        EXPECT_EQ(c.transposeText, "2");
        EXPECT_EQ(c.stepChoice.chosenText(), "24");
        EXPECT_EQ(c.offsetPercent, 30);
        EXPECT_EQ(app.editedInstrument(), 5);
        EXPECT_EQ(c.instrumentRows.itemIndex, 0);
        EXPECT_THAT(c.voiceLinesText, ElementsAre("0.0.0.0.0", "12.0.0.0.0"));
        EXPECT_FALSE(app.state().instruments[164].use);
        // The second song waits 0x81 0x40, or 192 ticks, twice: 384 ticks are four quarters of 96,
        // the one bar told here.
        EXPECT_THAT(c.statusText, HasSubstr("Песня изменилась на диске: открыта и преобразована "
                                            "заново — Влезло всё: 1 тактов, "));
    }
}

// Instrument 70 is under edit when it leaves the song, so afterwards nothing is edited and no row
// is chosen. Instrument 30 was given shift 7 before the song played it, and must come in with
// shift 0.
TEST_F(SongOnDiskTest, AnInstrumentNoLongerPlayedDropsOutAndANewOneStartsAfresh) {
    app.editInstrument(30);  // what another song left in it
    app.controls().voiceLinesText = {"7.0.0.0.0"};
    app.editInstrument(70);
    app.controls().voiceLinesText = {"3.0.0.0.0", "5.0.0.0.0"};
    app.storeEditedInstrument();
    replaceByRename(songFile(kSecondSong));
    changed();
    EXPECT_THAT(app.controls().instrumentRows.items,
                ElementsAre("Electric Piano 2", "Distortion Guitar", "[D] Bass Drum 1"));
    EXPECT_THAT(app.controls().statusText,
                HasSubstr("Убраны из списка инструменты, которых больше нет в песне: Basson"));
    EXPECT_EQ(app.editedInstrument(), -1);
    EXPECT_EQ(app.controls().instrumentRows.itemIndex, -1);
    EXPECT_EQ(app.state().instruments[30].lastLine, 0) << "one line, as at a first start";
    EXPECT_EQ(app.state().instruments[30].lines[0].shift, 0);

    // Back in the song, 70 has the lines given it since Open.
    replaceByRename(songFile(kFirstSong));
    changed();
    EXPECT_EQ(app.state().instruments[70].lastLine, 1);
}

// A musician mutes an instrument for a while: each Convert keeps its voice
// lines in the settings file, and they come back with it, in this window
// and in one opened on the song meanwhile.
TEST_F(SongOnDiskTest, AnInstrumentTheSongStopsPlayingKeepsItsLinesInTheSettingsFile) {
    app.editInstrument(70);
    app.controls().voiceLinesText = {"3.0.0.0.0", "5.0.0.0.0"};
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    const std::vector<VoiceLine> lines = {{3, 0, 0, 0, 0}, {5, 0, 0, 0, 0}};

    replaceByRename(songFile(kSecondSong));
    ASSERT_TRUE(changed().converted) << lastError();
    // Read after the automatic conversion has written the file: 70 is listed as absent, yet its
    // two lines are kept.
    const SongSettings whileAbsent = readSongSettings("song.chirpomat");
    EXPECT_THAT(whileAbsent.instrumentsAbsent, ElementsAre(70));
    EXPECT_EQ(whileAbsent.request.instruments[70].lines, lines);

    test::ScriptedPrompts otherPrompts;
    test::TestedApplication other(otherPrompts, midiOut);
    other.startUp();
    otherPrompts.fileAnswers.push_back("song.mid");
    other.openSong();
    // This window was opened while 70 was silent and can know its lines from the settings file
    // alone. Its Convert writes that file again and must not drop them.
    ASSERT_TRUE(other.dispatch([&] { other.convert(); })) << otherPrompts.lastError();
    EXPECT_EQ(readSongSettings("song.chirpomat").request.instruments[70].lines, lines);

    replaceByRename(songFile(kFirstSong));
    // Both windows share the song and its settings file, and each is told of the change in turn.
    // Each conversion saves the settings, so the file is checked after each one.
    for (test::TestedApplication* window : {&app, &other}) {
        now += 1s;
        ASSERT_TRUE(window->songChangedOnDisk(now).converted);
        EXPECT_EQ(window->state().instruments[70].lastLine, 1);
        EXPECT_EQ(window->state().instruments[70].lines[0].shift, 3);
        const SongSettings back = readSongSettings("song.chirpomat");
        EXPECT_THAT(back.instrumentsAbsent, IsEmpty());
        EXPECT_EQ(back.request.instruments[70].lines, lines);
    }
}

TEST_F(SongOnDiskTest, NothingIsConvertedBeforeTheFirstConvert) {
    replaceByRename(songFile(kSecondSong));
    EXPECT_FALSE(changed().converted);
    EXPECT_THAT(app.controls().statusText,
                StartsWith("Песня изменилась на диске: открыта заново. "));
    EXPECT_THAT(app.controls().instrumentRows.items,
                ElementsAre("Electric Piano 2", "Distortion Guitar", "[D] Bass Drum 1"));
    EXPECT_FALSE(fs::exists("music.asm"));
}

TEST_F(SongOnDiskTest, AnotherFileOfTheFolderChangesNothing) {
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    // A marker text: if the notice about the neighbour made the window reopen or convert its song,
    // the status would be replaced.
    app.controls().statusText = "as it was";
    test::writeBytes("neighbour.mid", songFile(kSecondSong));
    EXPECT_FALSE(changed().converted);
    EXPECT_EQ(app.controls().statusText, "as it was");
}

// A quarter of 100 ticks holds 5 steps of 20 but no whole number of steps of 24, so the chosen 24
// has to go.
TEST_F(SongOnDiskTest, AStepTheNewSongDoesNotOfferGivesWayToOpensChoice) {
    makeChoices(app);
    replaceByRename(songFile(kFirstSong, 100));
    changed();
    EXPECT_EQ(app.controls().stepChoice.chosenText(), "20");
    EXPECT_THAT(app.controls().statusText,
                HasSubstr("Шаг 24 не делит четверть новой песни: выбран шаг 20"));

    // A typed step is the person's own text, whatever the song offers.
    app.controls().stepChoice.itemIndex = -1;
    // 7 divides neither 100 nor 96, so it can stay only because itemIndex -1 marks it as typed and
    // not picked from the list.
    app.controls().stepChoice.text = "7";
    replaceByRename(songFile(kFirstSong));
    changed();
    EXPECT_EQ(app.controls().stepChoice.itemIndex, -1);
    EXPECT_EQ(app.controls().stepChoice.text, "7");
}

TEST_F(SongOnDiskTest, ASongCaughtHalfWrittenIsTriedAgainAndConvertedOnceWhole) {
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    const std::string before = test::readText("music.asm");
    const Bytes whole = songFile(kSecondSong);
    // 30 bytes hold the 14-byte file header, the 8-byte track header and 8 bytes of the track,
    // which so breaks off before its stated length.
    test::writeBytes("song.mid", Bytes(whole.begin(), whole.begin() + 30));
    const SongChangeOutcome outcome = changed();
    EXPECT_FALSE(outcome.converted);
    EXPECT_EQ(outcome.lookAgainIn, kUnreadableRetry);
    EXPECT_EQ(app.controls().statusText, "Песня изменилась на диске и ещё записывается");
    EXPECT_EQ(test::readText("music.asm"), before);
    EXPECT_THAT(app.listedInstruments(), ElementsAre(5, 70, 164))
        << "nothing of the half song shows";

    test::writeBytes("song.mid", whole);
    EXPECT_TRUE(changedAfter(kUnreadableRetry).converted);
    EXPECT_THAT(prompts.errors, IsEmpty());
}

// The wait runs from the first failed look. One millisecond short of kUnreadablePatience the
// window still asks to look again; at exactly that time it gives up, shows the error and asks no
// more.
TEST_F(SongOnDiskTest, ASongThatStaysUnreadableIsReportedOnceAsOpenWouldReportIt) {
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    };
    const Bytes whole = songFile(kSecondSong);
    for (const Case& c :
         {Case{"cut short", Bytes(whole.begin(), whole.begin() + 30), "Read beyond end of file"},
          Case{"not a song", test::ascii("text"), "song.mid: not a MIDI file"}}) {
        SCOPED_TRACE(c.name);
        prompts.errors.clear();
        // By the second case the first has been given up. The new bytes start a new wait, so this
        // look asks for another one again.
        replaceByRename(c.file);
        EXPECT_TRUE(changed().lookAgainIn);
        EXPECT_TRUE(changedAfter(kUnreadablePatience - 1ms).lookAgainIn);
        EXPECT_THAT(prompts.errors, IsEmpty());
        const SongChangeOutcome settled = changedAfter(1ms);
        EXPECT_FALSE(settled.lookAgainIn);
        EXPECT_THAT(prompts.errors, ElementsAre(HasSubstr(c.error)));
        EXPECT_EQ(app.controls().statusText, "Песня изменилась на диске, но не читается");
        changedAfter(1s);
        EXPECT_EQ(prompts.errors.size(), 1U) << "reported once";
    }
}

// A missing song brings up no error box. The window remembers the file and that it has been
// converted, so the song's return leads straight to a conversion.
TEST_F(SongOnDiskTest, ASongGoneFromDiskIsWaitedForAndTakenBackWhenItReturns) {
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    fs::remove("song.mid");
    EXPECT_FALSE(changed().converted);
    EXPECT_EQ(app.controls().statusText,
              "Песни song.mid нет на диске: окно ждёт, когда она появится снова");
    EXPECT_THAT(prompts.errors, IsEmpty());
    test::writeBytes("song.mid", songFile(kSecondSong));
    EXPECT_TRUE(changed().converted);
}

}  // namespace
}  // namespace chirpomat

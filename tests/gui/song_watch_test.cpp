#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <filesystem>
#include <string>

#include "gui/result_window.h"
#include "support/byte_files.h"
#include "support/main_window_fixture.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSongs = fs::path(CHIRPOMAT_TEST_DATA) / "songs";
constexpr int kPatienceMs = 5000;

// The window following its song on disk, as a musician's editor saves it.
class SongWatchTest : public MainWindowFixture {
protected:
    QString status() { return control<QLabel>("StatusLine").text(); }
    gui::ResultWindow& resultWindow() { return *window.findChild<gui::ResultWindow*>(); }
};

TEST_F(SongWatchTest, ASavedSongIsConvertedAgainAndPlayedInTheOpenResultWindow) {
    fs::copy_file(kSongs / "d_fdmttl.mid", "song.mid");
    openFile("song.mid");
    convertWithBudget("19797");
    const std::string first = readText("music.asm");
    ASSERT_TRUE(resultWindow().isVisible());
    EXPECT_EQ(status(), "");

    // Saved by rename: a whole new file under the old name.
    fs::copy_file(kSongs / "d_map16.mid", "song.mid.part");
    fs::rename("song.mid.part", "song.mid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readText("music.asm") != first; }, kPatienceMs));
    const std::string second = readText("music.asm");
    EXPECT_TRUE(status().startsWith("Песня изменилась на диске: открыта и преобразована заново"))
        << status().toStdString();
    EXPECT_TRUE(resultWindow().isPlaying());

    // Saved in place, in two writes: one conversion, of the whole song. The
    // window takes the watcher's events only in its event loop, so both
    // writes are one change whatever the machine's load; how the settle
    // time joins writes further apart is the watcher's tests' to show.
    const Bytes song = readBytes(kSongs / "d_fdmttl.mid");
    writeBytes("song.mid", Bytes(song.begin(), song.begin() + static_cast<long>(song.size() / 2)));
    writeBytes("song.mid", song);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readText("music.asm") != second; }, kPatienceMs));
    EXPECT_TRUE(status().startsWith("Песня изменилась на диске: открыта и преобразована заново"))
        << status().toStdString();
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(prompts.messages.size(), 1U) << "the report of the hand-made Convert alone";
}

TEST_F(SongWatchTest, ASongThatDisappearsIsWaitedForUntilItIsBack) {
    fs::copy_file(kSongs / "d_fdmttl.mid", "song.mid");
    openFile("song.mid");
    convertWithBudget("19797");
    fs::remove("music.asm");
    fs::remove("song.mid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Песни song.mid нет на диске"); },
                                kPatienceMs));
    fs::copy_file(kSongs / "d_fdmttl.mid", "song.mid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists("music.asm"); }, kPatienceMs));
    EXPECT_TRUE(prompts.errors.empty());
}

// The song's folder taken away and made anew, as a project copied back over:
// the window follows the song in the new folder, and its later saves.
TEST_F(SongWatchTest, ASongWhoseFolderIsMadeAnewIsFollowedAgain) {
    fs::create_directory("d");
    fs::copy_file(kSongs / "d_fdmttl.mid", "d/song.mid");
    prompts.fileAnswers.push_back("d/song.mid");
    click("Button2");
    convertWithBudget("19797");
    fs::remove("music.asm");
    fs::remove_all("d");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status().startsWith("Песни d/song.mid нет на диске"); }, kPatienceMs))
        << status().toStdString();
    fs::create_directory("d");
    fs::copy_file(kSongs / "d_fdmttl.mid", "d/song.mid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists("music.asm"); }, kPatienceMs))
        << status().toStdString();
    const std::string first = readText("music.asm");

    fs::copy_file(kSongs / "d_map16.mid", "d/song.mid.part");
    fs::rename("d/song.mid.part", "d/song.mid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readText("music.asm") != first; }, kPatienceMs))
        << status().toStdString();
    EXPECT_TRUE(prompts.errors.empty());
}

}  // namespace
}  // namespace chirpomat::test

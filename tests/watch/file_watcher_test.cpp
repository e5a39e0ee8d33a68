#include "watch/file_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "support/byte_files.h"
#include "support/saving.h"
#include "support/scratch_dir.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = FileWatcher::Outcome;

// Long beside the pauses within one save, so a busy machine does not split
// a save in two.
constexpr auto kSettle = 600ms;
// How long a test waits for a change it expects; the watcher answers in the
// settle time, but a loaded machine may be slow to run the saving thread.
constexpr auto kExpected = 10s;
// How long a test waits to see that no further change is reported.
constexpr auto kQuiet = 2 * kSettle;

const Bytes kEarlier = {'M', 'T', 'h', 'd', 1, 2, 3};
const Bytes kLater = {'M', 'T', 'h', 'd', 4, 5, 6, 7, 8, 9, 10, 11, 12};

class FileWatcherTest : public ::testing::Test {
protected:
    ScratchDir dir;
    const fs::path song = dir.path() / "song.mid";
    const fs::path settings = dir.path() / "song.chirpomat";
};

class SaveTest : public FileWatcherTest, public ::testing::WithParamInterface<SaveKind> {};

// Each way of saving is one change, reported once the save is whole. The
// parts of a save in steps come further apart than half the settle time, so
// a watcher that timed the quiet from the first write would report it half
// done.
TEST_P(SaveTest, ReportsOneChangeOnceTheSaveIsWhole) {
    writeBytes(song, kEarlier);
    FileWatcher watcher({song, settings}, kSettle);
    std::jthread saving([&] { saveFile(GetParam(), song, kLater, kSettle * 6 / 10); });

    const FileWatcher::Change change = watcher.waitForChange(kExpected);
    ASSERT_EQ(change.outcome, Outcome::changed);
    EXPECT_EQ(change.files, std::vector<fs::path>{song});
    EXPECT_EQ(readBytes(song), kLater);
    EXPECT_EQ(watcher.waitForChange(kQuiet).outcome, Outcome::timedOut);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveTest,
                         ::testing::Values(SaveKind::inPlace, SaveKind::inSteps, SaveKind::byRename,
                                           SaveKind::byDeleteCreate),
                         [](const auto& param) { return std::string(saveKindName(param.param)); });

TEST_F(FileWatcherTest, SeesAFileThatIsNotThereYetAndTellsWhichFileChanged) {
    writeBytes(song, kEarlier);
    FileWatcher watcher({song, settings}, kSettle);
    writeBytes(settings, kLater);
    const FileWatcher::Change change = watcher.waitForChange(kExpected);
    ASSERT_EQ(change.outcome, Outcome::changed);
    EXPECT_EQ(change.files, std::vector<fs::path>{settings});
}

TEST_F(FileWatcherTest, ReportsBothFilesOfOneSaveTogether) {
    FileWatcher watcher({song, settings}, kSettle);
    writeBytes(settings, kLater);
    writeBytes(song, kLater);
    const FileWatcher::Change change = watcher.waitForChange(kExpected);
    ASSERT_EQ(change.outcome, Outcome::changed);
    EXPECT_EQ(change.files, (std::vector<fs::path>{song, settings}));
}

TEST_F(FileWatcherTest, IgnoresOtherFilesInTheFolder) {
    writeBytes(song, kEarlier);
    FileWatcher watcher({song, settings}, kSettle);
    // Names that start or end like a watched one, and the outputs a
    // conversion writes beside the song.
    for (const char* name : {"song.mid.saving", "song", "other.mid", "music.asm"}) {
        saveFile(SaveKind::byRename, dir.path() / name, kLater);
    }
    EXPECT_EQ(watcher.waitForChange(kQuiet).outcome, Outcome::timedOut);
}

TEST_F(FileWatcherTest, WatchesFilesInSeveralFolders) {
    fs::create_directory(dir.path() / "settings");
    const fs::path elsewhere = dir.path() / "settings" / "song.chirpomat";
    FileWatcher watcher({song, elsewhere}, kSettle);
    writeBytes(elsewhere, kLater);
    const FileWatcher::Change change = watcher.waitForChange(kExpected);
    ASSERT_EQ(change.outcome, Outcome::changed);
    EXPECT_EQ(change.files, std::vector<fs::path>{elsewhere});
}

TEST_F(FileWatcherTest, ReportsTheFolderGoingAwayAsAChange) {
    fs::create_directory(dir.path() / "songs");
    const fs::path inFolder = dir.path() / "songs" / "song.mid";
    FileWatcher watcher({inFolder}, kSettle);
    fs::rename(dir.path() / "songs", dir.path() / "moved");
    const FileWatcher::Change change = watcher.waitForChange(kExpected);
    ASSERT_EQ(change.outcome, Outcome::changed);
    EXPECT_EQ(change.files, std::vector<fs::path>{inFolder});
}

// A folder that goes away and comes back, as a project copied back over or
// checked out anew: once the song is back in it, its saves are seen again.
struct FolderCase {
    const char* name;
    const char* songFolder;  // under the scratch folder
    const char* removed;     // the folder taken away with everything in it
    bool movedAway;          // renamed elsewhere rather than deleted
    bool backAtOnce;         // back before the watcher has seen it go
};

class FolderBackTest : public FileWatcherTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderBackTest, FollowsTheSongAgainOnceItsFolderIsBack) {
    const FolderCase& c = GetParam();
    const fs::path folder = dir.path() / c.songFolder;
    const fs::path inFolder = folder / "song.mid";
    fs::create_directories(folder);
    writeBytes(inFolder, kEarlier);
    FileWatcher watcher({inFolder}, kSettle);

    const fs::path removed = dir.path() / c.removed;
    if (c.movedAway) {
        fs::rename(removed, dir.path() / "old");
    } else {
        fs::remove_all(removed);
    }
    if (!c.backAtOnce) {
        const FileWatcher::Change gone = watcher.waitForChange(kExpected);
        ASSERT_EQ(gone.outcome, Outcome::changed);
        EXPECT_EQ(gone.files, std::vector<fs::path>{inFolder});
    }
    fs::create_directories(folder);
    writeBytes(inFolder, kLater);
    const FileWatcher::Change back = watcher.waitForChange(kExpected);
    ASSERT_EQ(back.outcome, Outcome::changed);
    EXPECT_EQ(back.files, std::vector<fs::path>{inFolder});

    // Saved again, in the folder made anew.
    saveFile(SaveKind::inPlace, inFolder, kEarlier);
    const FileWatcher::Change saved = watcher.waitForChange(kExpected);
    ASSERT_EQ(saved.outcome, Outcome::changed);
    EXPECT_EQ(saved.files, std::vector<fs::path>{inFolder});
    EXPECT_EQ(watcher.waitForChange(kQuiet).outcome, Outcome::timedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FolderBackTest,
    ::testing::Values(FolderCase{"Deleted", "d", "d", false, false},
                      FolderCase{"DeletedWithTheFolderAbove", "a/b", "a", false, false},
                      FolderCase{"RenamedAway", "d", "d", true, false},
                      FolderCase{"DeletedAndBackAtOnce", "d", "d", false, true}),
    [](const auto& param) { return std::string(param.param.name); });

// Told the time by its caller, as the window's event loop does, the watcher
// counts the settle from the last event it took: two saves close together
// are one change, told once, and not a moment before the files are quiet.
TEST_F(FileWatcherTest, CountsTheSettleFromTheLastEventAtTheTimeItIsTold) {
    writeBytes(song, kEarlier);
    FileWatcher watcher({song, settings}, kSettle);
    const FileWatcher::Clock::time_point start{std::chrono::hours(1)};
    EXPECT_EQ(watcher.update(start), std::nullopt) << "nothing saved yet";
    EXPECT_EQ(watcher.dueAt(), std::nullopt) << "only an event brings a change";

    saveFile(SaveKind::inPlace, song, kLater);
    EXPECT_EQ(watcher.update(start), std::nullopt);
    EXPECT_TRUE(watcher.settling());
    EXPECT_EQ(watcher.dueAt(), start + kSettle);

    saveFile(SaveKind::byRename, settings, kLater);
    const auto second = start + kSettle - 1ms;
    EXPECT_EQ(watcher.update(second), std::nullopt) << "the second save moves the quiet on";
    EXPECT_EQ(watcher.update(second + kSettle - 1ms), std::nullopt);
    EXPECT_EQ(watcher.update(second + kSettle), (std::vector<fs::path>{song, settings}));
    EXPECT_FALSE(watcher.settling());
    EXPECT_EQ(watcher.update(second + 10 * kSettle), std::nullopt) << "told once";
}

TEST_F(FileWatcherTest, StopEndsAWaitInProgressAndEveryLaterOne) {
    FileWatcher watcher({song}, kSettle);
    std::jthread stopper([&] {
        std::this_thread::sleep_for(50ms);
        watcher.stop();
    });
    EXPECT_EQ(watcher.waitForChange().outcome, Outcome::stopped);
    writeBytes(song, kLater);
    EXPECT_EQ(watcher.waitForChange().outcome, Outcome::stopped);
}

TEST_F(FileWatcherTest, RefusesAMissingFolderNamingIt) {
    try {
        FileWatcher watcher({dir.path() / "none" / "song.mid"}, kSettle);
        FAIL() << "watched a folder that is not there";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "File not found: " + (dir.path() / "none").string());
    }
}

}  // namespace
}  // namespace chirpomat::test

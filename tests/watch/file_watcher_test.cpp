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
using Files = std::vector<fs::path>;

// Most tests tell the watcher the time themselves, as the window's event
// loop does: the system queues a file's events as the write that makes them
// returns, so what the watcher makes of them depends on the time it is told
// alone, never on how busy the machine is.
constexpr auto kSettle = 600ms;
// How long a test that waits in real time waits for a change it expects;
// with nothing split in two by a pause, only a change ends it sooner.
constexpr auto kExpected = 10s;

const Bytes kEarlier = {'M', 'T', 'h', 'd', 1, 2, 3};
const Bytes kLater = {'M', 'T', 'h', 'd', 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A watcher and the time it is told, which moves only when the test moves it.
class SteppedWatcher {
public:
    explicit SteppedWatcher(Files files) : watcher_(std::move(files), kSettle) {}

    // Moves the time on by `by` and returns what the watcher reports then.
    std::optional<Files> after(std::chrono::milliseconds by) {
        now_ += by;
        return watcher_.update(now_);
    }
    // Takes the events waiting and moves the time on to when the files have
    // been quiet for the settle time; returns the change reported then, or
    // none when nothing brought one about.
    std::optional<Files> onceQuiet() {
        if (std::optional<Files> files = after(0ms)) return files;
        if (!watcher_.settling()) return std::nullopt;
        EXPECT_EQ(after(kSettle - 1ms), std::nullopt) << "reported before the settle time";
        return after(1ms);
    }
    FileWatcher& watcher() { return watcher_; }

private:
    FileWatcher watcher_;
    FileWatcher::Clock::time_point now_{std::chrono::hours(1)};
};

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
    SteppedWatcher watching({song, settings});
    saveFile(GetParam(), song, kLater,
             [&] { EXPECT_EQ(watching.after(kSettle * 6 / 10), std::nullopt) << "half saved"; });

    EXPECT_EQ(watching.onceQuiet(), Files{song});
    EXPECT_EQ(readBytes(song), kLater);
    EXPECT_FALSE(watching.watcher().settling()) << "one save, one change";
    EXPECT_EQ(watching.after(10 * kSettle), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveTest,
                         ::testing::Values(SaveKind::inPlace, SaveKind::inSteps, SaveKind::byRename,
                                           SaveKind::byDeleteCreate),
                         [](const auto& param) { return std::string(saveKindName(param.param)); });

TEST_F(FileWatcherTest, SeesAFileThatIsNotThereYetAndTellsWhichFileChanged) {
    writeBytes(song, kEarlier);
    SteppedWatcher watching({song, settings});
    writeBytes(settings, kLater);
    EXPECT_EQ(watching.onceQuiet(), Files{settings});
}

TEST_F(FileWatcherTest, ReportsBothFilesOfOneSaveTogether) {
    SteppedWatcher watching({song, settings});
    writeBytes(settings, kLater);
    writeBytes(song, kLater);
    EXPECT_EQ(watching.onceQuiet(), (Files{song, settings}));
}

TEST_F(FileWatcherTest, IgnoresOtherFilesInTheFolder) {
    writeBytes(song, kEarlier);
    SteppedWatcher watching({song, settings});
    // Names that start or end like a watched one, and the outputs a
    // conversion writes beside the song.
    for (const char* name : {"song.mid.saving", "song", "other.mid", "music.asm"}) {
        saveFile(SaveKind::byRename, dir.path() / name, kLater);
    }
    EXPECT_EQ(watching.onceQuiet(), std::nullopt);
    EXPECT_FALSE(watching.watcher().settling());
    EXPECT_EQ(watching.watcher().dueAt(), std::nullopt);
}

TEST_F(FileWatcherTest, WatchesFilesInSeveralFolders) {
    fs::create_directory(dir.path() / "settings");
    const fs::path elsewhere = dir.path() / "settings" / "song.chirpomat";
    SteppedWatcher watching({song, elsewhere});
    writeBytes(elsewhere, kLater);
    EXPECT_EQ(watching.onceQuiet(), Files{elsewhere});
}

TEST_F(FileWatcherTest, ReportsTheFolderGoingAwayAsAChange) {
    fs::create_directory(dir.path() / "songs");
    const fs::path inFolder = dir.path() / "songs" / "song.mid";
    SteppedWatcher watching({inFolder});
    fs::rename(dir.path() / "songs", dir.path() / "moved");
    EXPECT_EQ(watching.onceQuiet(), Files{inFolder});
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
    SteppedWatcher watching({inFolder});

    const fs::path removed = dir.path() / c.removed;
    if (c.movedAway) {
        fs::rename(removed, dir.path() / "old");
    } else {
        fs::remove_all(removed);
    }
    if (!c.backAtOnce) {
        EXPECT_EQ(watching.onceQuiet(), Files{inFolder}) << "gone";
    }
    fs::create_directories(folder);
    writeBytes(inFolder, kLater);
    EXPECT_EQ(watching.onceQuiet(), Files{inFolder}) << "back";

    // Saved again, in the folder made anew.
    saveFile(SaveKind::inPlace, inFolder, kEarlier);
    EXPECT_EQ(watching.onceQuiet(), Files{inFolder}) << "saved";
    EXPECT_EQ(watching.after(10 * kSettle), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FolderBackTest,
    ::testing::Values(FolderCase{"Deleted", "d", "d", false, false},
                      FolderCase{"DeletedWithTheFolderAbove", "a/b", "a", false, false},
                      FolderCase{"RenamedAway", "d", "d", true, false},
                      FolderCase{"DeletedAndBackAtOnce", "d", "d", false, true}),
    [](const auto& param) { return std::string(param.param.name); });

// The watcher counts the settle from the last event it took: two saves
// close together are one change, told once, and not a moment before the
// files are quiet.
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
    EXPECT_EQ(watcher.update(second + kSettle), (Files{song, settings}));
    EXPECT_FALSE(watcher.settling());
    EXPECT_EQ(watcher.update(second + 10 * kSettle), std::nullopt) << "told once";
}

// waitForChange, as watch waits, on the real clock: a change comes through
// it whole, and its limit bounds the wait for the first change only.
TEST_F(FileWatcherTest, WaitsForAChangeOnTheRealClock) {
    FileWatcher watcher({song, settings}, 20ms);
    EXPECT_EQ(watcher.waitForChange(30ms).outcome, Outcome::timedOut) << "nothing saved";

    writeBytes(song, kLater);
    const FileWatcher::Change change = watcher.waitForChange(kExpected);
    EXPECT_EQ(change.outcome, Outcome::changed);
    EXPECT_EQ(change.files, Files{song});

    // Changed before the limit's end, the change is waited for past it.
    FileWatcher slow({song, settings}, 200ms);
    writeBytes(settings, kEarlier);
    EXPECT_EQ(slow.waitForChange(1ms).outcome, Outcome::changed);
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

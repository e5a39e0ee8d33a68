#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/save_timing.h"
#include "watch/unique_fd.h"

namespace chirpomat {

// Tells when one of a few files has been saved. Editors and sequencers save
// in several writes, or write a temporary file and rename it over the old
// one, or delete the file and write it anew; each of these is one save, seen
// once the files have stayed quiet for a while. The files' folders are
// watched rather than the files, so a file renamed over, re-created, or not
// there yet is seen as well; a change to any other file in those folders is
// not a change. A folder that goes away is waited for from the nearest
// folder above it that is there, so a folder deleted and made anew, as a
// project copied back over, is followed again once it is back.
//
// Whoever waits may block in waitForChange(), as watch does, or wait in an
// event loop of its own, as the window does: for eventSource() to become
// readable or for dueAt(), then call update().
class FileWatcher {
public:
    using Clock = std::chrono::steady_clock;

    // Watches `files`, whose folders must exist; the files need not. Throws
    // IoError naming the folder when the system refuses to watch it.
    explicit FileWatcher(std::vector<std::filesystem::path> files,
                         std::chrono::milliseconds settle = kSaveSettle);

    enum class Outcome { changed, timedOut, stopped };
    struct Change {
        Outcome outcome;
        std::vector<std::filesystem::path> files;  // the ones that changed, in the order given
    };

    // Waits until one of the files changes and then none of them changes for
    // the settle time. `limit` bounds the wait for the first change only;
    // once one came, the wait goes on until the files are quiet. The folder
    // of a file being removed or renamed counts as a change of that file.
    Change waitForChange(std::optional<std::chrono::milliseconds> limit = std::nullopt);

    // Ends the wait in progress, and every later one, with Outcome::stopped.
    // Any thread may call it, and so may a signal handler.
    void stop() const;

    // Readable while events wait for update().
    int eventSource() const { return inotify_.get(); }
    // Takes the events waiting, as at `now`, and tries again to watch what
    // could not be watched if its time has come. Returns the files changed,
    // in the order given, once they have stayed quiet for the settle time by
    // `now`; none while no change is due.
    std::optional<std::vector<std::filesystem::path>> update(Clock::time_point now);
    // Whether a change has been seen and waits for the files to be quiet.
    bool settling() const { return quietFrom_.has_value(); }
    // When update() has something to do with no event: the end of the
    // settle time, or the next try to watch what could not be. None: only
    // an event can bring a change.
    std::optional<Clock::time_point> dueAt() const;

private:
    struct Watched {
        std::filesystem::path file;    // as given, as Change names it
        std::filesystem::path folder;  // its folder, absolute
        // The folder watched for it: its own, or while that is gone the
        // nearest one above it that is there.
        std::filesystem::path armedAt;
        int watch = -1;  // the inotify watch on armedAt; -1: none could be set
        // The name in armedAt whose events concern it: the file's in its own
        // folder, else the next folder down towards it.
        std::string awaited;
    };

    // Watches `w` from its own folder or, while that is not there, from the
    // nearest one above; returns whether its own folder is watched and the
    // file is there, as after a folder that came back with the file in it.
    bool arm(Watched& w);
    // Ends `w`'s watch unless another file shares it.
    void disarm(Watched& w);
    // Reads the events waiting and marks the files they concern; returns
    // whether any did.
    bool takeEvents(std::vector<bool>& changed);
    // Tries again to watch the files no folder could be watched for; returns
    // whether any of them came back.
    bool rearmUnwatched(std::vector<bool>& changed);
    bool anyUnwatched() const;

    std::vector<Watched> watched_;
    std::chrono::milliseconds settle_;
    UniqueFd inotify_;
    UniqueFd stop_;              // an eventfd that stop() makes readable
    std::vector<bool> changed_;  // by watched_'s index: changed since the last report
    // The files are quiet enough to report from then on; moved on by every event.
    std::optional<Clock::time_point> quietFrom_;
    // When the files no folder could be watched for are tried again; none: all are watched.
    std::optional<Clock::time_point> nextRearm_;
};

}  // namespace chirpomat

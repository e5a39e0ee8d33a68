#include "watch/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/errors.h"

namespace chirpomat {
namespace {

using Clock = std::chrono::steady_clock;

// Every way a save can touch a file in its folder, and the folder itself
// going away, after which nothing in it would be seen again.
constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE |
                                        IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR;

// Events that concern the folder rather than a name in it.
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

namespace fs = std::filesystem;

// How often a file no folder above it could be watched for, as when the
// system's watches ran out, is tried again.
constexpr std::chrono::milliseconds kRearmRetry{1000};
constexpr int kRearmRounds = 3;

fs::path folderOf(const fs::path& file) {
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// `folder` absolute and without "." or "..", so that walking up from it
// passes through every folder above it.
fs::path absoluteFolder(const fs::path& folder) {
    fs::path normal = fs::absolute(folder).lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

// Milliseconds from now until `until`, rounded up so that a wait never
// wakes just short of it; 0 once it has passed.
int millisecondsUntil(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

}  // namespace

FileWatcher::FileWatcher(std::vector<fs::path> files, std::chrono::milliseconds settle)
    : settle_(settle),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      stop_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!inotify_.valid()) throw IoError::fromErrno(errno, "inotify");
    if (!stop_.valid()) throw IoError::fromErrno(errno, "eventfd");
    for (fs::path& file : files) {
        const fs::path folder = folderOf(file);
        // Adding a folder already watched gives back the watch it has.
        const int watch = ::inotify_add_watch(inotify_.get(), folder.c_str(), kFolderEvents);
        if (watch < 0) throw IoError::fromErrno(errno, folder);
        Watched w;
        w.folder = absoluteFolder(folder);
        w.armedAt = w.folder;
        w.watch = watch;
        w.awaited = file.filename().string();
        w.file = std::move(file);
        watched_.push_back(std::move(w));
    }
}

void FileWatcher::disarm(Watched& w) {
    const int watch = std::exchange(w.watch, -1);
    if (watch < 0) return;
    const bool shared = std::any_of(watched_.begin(), watched_.end(),
                                    [&](const Watched& other) { return other.watch == watch; });
    // A watch whose folder has gone is ended already; the error says so.
    if (!shared) ::inotify_rm_watch(inotify_.get(), watch);
}

bool FileWatcher::arm(Watched& w) {
    // A folder made just after it was found missing would bring no event to
    // the folder above, watched a moment later: it is looked for once that
    // folder is watched, a few times over should it keep coming and going.
    for (int round = 0;; ++round) {
        disarm(w);
        for (fs::path at = w.folder; w.watch < 0; at = at.parent_path()) {
            w.watch = ::inotify_add_watch(inotify_.get(), at.c_str(), kFolderEvents);
            w.armedAt = at;
            if (w.watch < 0 && (at == at.root_path() || !at.has_parent_path())) return false;
        }
        std::error_code ec;
        if (w.armedAt == w.folder) {
            w.awaited = w.file.filename().string();
            return fs::exists(w.folder / w.awaited, ec);
        }
        w.awaited = w.folder.lexically_relative(w.armedAt).begin()->string();
        if (round == kRearmRounds || !fs::exists(w.armedAt / w.awaited, ec)) return false;
    }
}

bool FileWatcher::takeEvents(std::vector<bool>& changed) {
    bool any = false;
    const auto mark = [&](std::size_t i) {
        changed[i] = true;
        any = true;
    };
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(inotify_.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const std::string_view name =
                event.len > 0 ? std::string_view(buffer.data() + at + sizeof event) : "";
            at += sizeof event + event.len;
            for (std::size_t i = 0; i < watched_.size(); ++i) {
                Watched& w = watched_[i];
                if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    // Events were lost, a folder's going among them perhaps,
                    // so any of the files may have changed.
                    arm(w);
                    mark(i);
                } else if (w.watch != event.wd) {
                    continue;
                } else if ((event.mask & kFolderGone) != 0) {
                    // Its folder, or one above it, has gone: the file with it.
                    arm(w);
                    mark(i);
                } else if (name != w.awaited) {
                    continue;
                } else if (w.armedAt == w.folder) {
                    mark(i);
                } else if (arm(w)) {
                    // Its folder is back, with the file in it already.
                    mark(i);
                }
            }
        }
    }
    return any;
}

bool FileWatcher::rearmUnwatched(std::vector<bool>& changed) {
    bool any = false;
    for (std::size_t i = 0; i < watched_.size(); ++i) {
        if (watched_[i].watch >= 0) continue;
        if (arm(watched_[i])) {
            changed[i] = true;
            any = true;
        }
    }
    return any;
}

FileWatcher::Change FileWatcher::waitForChange(std::optional<std::chrono::milliseconds> limit) {
    std::vector<bool> changed(watched_.size(), false);
    // Used only with a limit.
    const Clock::time_point giveUp = Clock::now() + limit.value_or(std::chrono::milliseconds{});
    std::optional<Clock::time_point> quietFrom;
    std::array<pollfd, 2> sources{pollfd{inotify_.get(), POLLIN, 0},
                                  pollfd{stop_.get(), POLLIN, 0}};
    for (;;) {
        int timeout = -1;
        if (quietFrom) {
            timeout = millisecondsUntil(*quietFrom);
        } else if (limit) {
            timeout = millisecondsUntil(giveUp);
        }
        const bool unwatched = std::any_of(watched_.begin(), watched_.end(),
                                           [](const Watched& w) { return w.watch < 0; });
        if (unwatched && (timeout < 0 || timeout > kRearmRetry.count())) {
            timeout = static_cast<int>(kRearmRetry.count());
        }
        const int ready = ::poll(sources.data(), sources.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno(errno, "inotify");
        }
        if (sources[1].revents != 0) return {Outcome::stopped, {}};
        if (sources[0].revents != 0 && takeEvents(changed)) {
            quietFrom = Clock::now() + settle_;
            continue;
        }
        if (unwatched && ready == 0 && rearmUnwatched(changed)) {
            quietFrom = Clock::now() + settle_;
            continue;
        }
        const auto now = Clock::now();
        if (quietFrom && now >= *quietFrom) {
            Change change{Outcome::changed, {}};
            for (std::size_t i = 0; i < watched_.size(); ++i) {
                if (changed[i]) change.files.push_back(watched_[i].file);
            }
            return change;
        }
        if (!quietFrom && limit && now >= giveUp) return {Outcome::timedOut, {}};
    }
}

void FileWatcher::stop() const {
    const std::uint64_t one = 1;
    // The counter of an eventfd overflows only after 2^64 - 2 writes.
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
}

}  // namespace chirpomat

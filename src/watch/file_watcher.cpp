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

// Milliseconds from `now` until `until`, rounded up so that a wait never
// wakes just short of it; 0 once it has passed.
int millisecondsUntil(FileWatcher::Clock::time_point until, FileWatcher::Clock::time_point now) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT32_MAX));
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
    changed_.assign(watched_.size(), false);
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
    alignas(inotify_event) std::array<char, std::size_t{16} * 1024> buffer{};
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
                // Events were lost, a folder's going among them perhaps, so
                // any of the files may have changed.
                const bool lost = (event.mask & IN_Q_OVERFLOW) != 0;
                if (!lost && w.watch != event.wd) continue;
                if (lost || (event.mask & kFolderGone) != 0) {
                    // Its folder, or one above it, has gone: the file with it.
                    arm(w);
                    mark(i);
                } else if (name == w.awaited && (w.armedAt == w.folder || arm(w))) {
                    // The file in its own folder, or its folder back with the
                    // file in it already.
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

bool FileWatcher::anyUnwatched() const {
    return std::any_of(watched_.begin(), watched_.end(),
                       [](const Watched& w) { return w.watch < 0; });
}

std::optional<std::vector<fs::path>> FileWatcher::update(Clock::time_point now) {
    if (takeEvents(changed_)) quietFrom_ = now + settle_;
    if (!anyUnwatched()) {
        nextRearm_.reset();
    } else if (!nextRearm_) {
        nextRearm_ = now + kRearmRetry;
    } else if (now >= *nextRearm_) {
        if (rearmUnwatched(changed_)) quietFrom_ = now + settle_;
        nextRearm_ = now + kRearmRetry;
    }
    if (!quietFrom_ || now < *quietFrom_) return std::nullopt;
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < watched_.size(); ++i) {
        if (changed_[i]) files.push_back(watched_[i].file);
    }
    changed_.assign(watched_.size(), false);
    quietFrom_.reset();
    return files;
}

std::optional<FileWatcher::Clock::time_point> FileWatcher::dueAt() const {
    if (quietFrom_ && nextRearm_) return std::min(*quietFrom_, *nextRearm_);
    return quietFrom_ ? quietFrom_ : nextRearm_;
}

FileWatcher::Change FileWatcher::waitForChange(std::optional<std::chrono::milliseconds> limit) {
    std::optional<Clock::time_point> giveUp;
    if (limit) giveUp = Clock::now() + *limit;
    std::array<pollfd, 2> sources{pollfd{inotify_.get(), POLLIN, 0},
                                  pollfd{stop_.get(), POLLIN, 0}};
    for (;;) {
        // The limit bounds the wait for the first change only.
        std::optional<Clock::time_point> until = dueAt();
        if (giveUp && !quietFrom_) until = until ? std::min(*until, *giveUp) : giveUp;
        const int timeout = until ? millisecondsUntil(*until, Clock::now()) : -1;
        const int ready = ::poll(sources.data(), sources.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno(errno, "inotify");
        }
        if (sources[1].revents != 0) return {Outcome::stopped, {}};
        const Clock::time_point now = Clock::now();
        if (std::optional<std::vector<fs::path>> files = update(now)) {
            return {Outcome::changed, std::move(*files)};
        }
        if (giveUp && !quietFrom_ && now >= *giveUp) return {Outcome::timedOut, {}};
    }
}

void FileWatcher::stop() const {
    const std::uint64_t one = 1;
    // The counter of an eventfd overflows only after 2^64 - 2 writes.
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
}

}  // namespace chirpomat

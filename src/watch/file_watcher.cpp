#include "watch/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

std::filesystem::path folderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Milliseconds from now until `until`, rounded up so that a wait never
// wakes just short of it; 0 once it has passed.
int millisecondsUntil(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

}  // namespace

FileWatcher::FileWatcher(std::vector<std::filesystem::path> files, std::chrono::milliseconds settle)
    : settle_(settle),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      stop_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!inotify_.valid()) throw IoError::fromErrno(errno, "inotify");
    if (!stop_.valid()) throw IoError::fromErrno(errno, "eventfd");
    for (std::filesystem::path& file : files) {
        const std::filesystem::path folder = folderOf(file);
        // Adding a folder already watched gives back the watch it has.
        const int watch = ::inotify_add_watch(inotify_.get(), folder.c_str(), kFolderEvents);
        if (watch < 0) throw IoError::fromErrno(errno, folder);
        std::string name = file.filename().string();
        watched_.push_back({std::move(file), watch, std::move(name)});
    }
}

bool FileWatcher::takeEvents(std::vector<bool>& changed) {
    bool any = false;
    const auto mark = [&](auto&& concerns) {
        for (std::size_t i = 0; i < watched_.size(); ++i) {
            if (concerns(watched_[i])) {
                changed[i] = true;
                any = true;
            }
        }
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
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                // Events were lost, so any of the files may have changed.
                mark([](const Watched&) { return true; });
            } else if ((event.mask & kFolderGone) != 0) {
                mark([&](const Watched& w) { return w.folderWatch == event.wd; });
            } else {
                mark([&](const Watched& w) { return w.folderWatch == event.wd && w.name == name; });
            }
        }
    }
    return any;
}

FileWatcher::Change FileWatcher::waitForChange(std::optional<std::chrono::milliseconds> limit) {
    std::vector<bool> changed(watched_.size(), false);
    const std::optional<Clock::time_point> giveUp =
        limit ? std::optional(Clock::now() + *limit) : std::nullopt;
    std::optional<Clock::time_point> quietFrom;
    std::array<pollfd, 2> sources{pollfd{inotify_.get(), POLLIN, 0},
                                  pollfd{stop_.get(), POLLIN, 0}};
    for (;;) {
        int timeout = -1;
        if (quietFrom) {
            timeout = millisecondsUntil(*quietFrom);
        } else if (giveUp) {
            timeout = millisecondsUntil(*giveUp);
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
        const auto now = Clock::now();
        if (quietFrom && now >= *quietFrom) {
            Change change{Outcome::changed, {}};
            for (std::size_t i = 0; i < watched_.size(); ++i) {
                if (changed[i]) change.files.push_back(watched_[i].file);
            }
            return change;
        }
        if (!quietFrom && giveUp && now >= *giveUp) return {Outcome::timedOut, {}};
    }
}

void FileWatcher::stop() const {
    const std::uint64_t one = 1;
    // The counter of an eventfd overflows only after 2^64 - 2 writes.
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
}

}  // namespace chirpomat

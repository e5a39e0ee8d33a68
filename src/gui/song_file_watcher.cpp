#include "gui/song_file_watcher.h"

#include <algorithm>

#include "base/errors.h"

namespace chirpomat::gui {

SongFileWatcher::SongFileWatcher(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    due_.setSingleShot(true);
    tell_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &SongFileWatcher::update);
    connect(&tell_, &QTimer::timeout, this, [this] { changed_(); });
}

void SongFileWatcher::watch(const std::filesystem::path& path) {
    due_.stop();
    tell_.stop();
    events_.reset();
    watcher_.reset();
    if (path.empty()) return;
    try {
        watcher_.emplace(std::vector<std::filesystem::path>{path});
    } catch (const IoError&) {
        // The song stays open; only its saves go unseen, as they would
        // anywhere the system refuses a watch.
        return;
    }
    events_.emplace(watcher_->eventSource(), QSocketNotifier::Read);
    connect(&*events_, &QSocketNotifier::activated, this, &SongFileWatcher::update);
}

void SongFileWatcher::lookAgainIn(std::chrono::milliseconds delay) { tell_.start(delay); }

void SongFileWatcher::update() {
    if (!watcher_) return;
    const FileWatcher::Clock::time_point now = FileWatcher::Clock::now();
    if (watcher_->update(now)) {
        // Told from the event loop, not from within the notifier's signal:
        // what the window does then may open another song, and so end the
        // notifier.
        tell_.start(std::chrono::milliseconds{0});
    } else if (watcher_->settling()) {
        // The change seen tells of itself once the song is quiet.
        tell_.stop();
    }
    if (const auto due = watcher_->dueAt()) {
        due_.start(std::max(std::chrono::ceil<std::chrono::milliseconds>(*due - now),
                            std::chrono::milliseconds{0}));
    } else {
        due_.stop();
    }
}

}  // namespace chirpomat::gui

#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "watch/file_watcher.h"

namespace chirpomat::gui {

// Tells the window when its song has been saved, through the same watcher
// and timings as watch: once the song has stayed quiet for the settle time,
// after a save in place, by rename or by delete and write, or its folder
// going away or coming back. The watcher is waited on in the window's own
// event loop, so the window is told on its own thread.
class SongFileWatcher final : public QObject {
    Q_OBJECT

public:
    // `changed` runs after each quiet change; whoever is told looks at the
    // song to see what became of it.
    explicit SongFileWatcher(std::function<void()> changed, QObject* parent = nullptr);

    // Follows the file at `path` from now on, no longer the one before; an
    // empty path, or one whose folder cannot be watched, follows none.
    void watch(const std::filesystem::path& path);
    // Tells again after `delay`, unless the file changes before.
    void lookAgainIn(std::chrono::milliseconds delay);

private:
    // Hands what the watcher has seen by now on, and waits for what is due next.
    void update();

    std::function<void()> changed_;
    // Declared before events_, which must go before the descriptor it waits on.
    std::optional<FileWatcher> watcher_;     // none: no song followed
    std::optional<QSocketNotifier> events_;  // readable: the watcher has events
    QTimer due_;                             // the watcher's next settle end or retry
    // When the window is told next: at once after a change, or lookAgainIn's delay.
    QTimer tell_;
};

}  // namespace chirpomat::gui

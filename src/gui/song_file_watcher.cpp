#include "gui/song_file_watcher.h"

#include <QFileInfo>

namespace chirpomat::gui {

SongFileWatcher::SongFileWatcher(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    quiet_.setSingleShot(true);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SongFileWatcher::noticeChange);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SongFileWatcher::noticeChange);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        rearm();
        changed_();
    });
}

void SongFileWatcher::watch(const QString& path) {
    quiet_.stop();
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty()) {
        watcher_.removePaths(watched);
    }
    path_ = QFileInfo(path).absoluteFilePath();
    if (path_.isEmpty()) return;
    watcher_.addPath(QFileInfo(path_).absolutePath());
    rearm();
}

void SongFileWatcher::lookAgainIn(std::chrono::milliseconds delay) { quiet_.start(delay); }

void SongFileWatcher::noticeChange() {
    rearm();
    quiet_.start(kQuietTime);
}

void SongFileWatcher::rearm() {
    if (path_.isEmpty() || watcher_.files().contains(path_)) return;
    if (QFileInfo::exists(path_)) watcher_.addPath(path_);
}

}  // namespace chirpomat::gui

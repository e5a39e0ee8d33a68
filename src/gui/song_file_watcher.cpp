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
    rearm();
}

void SongFileWatcher::lookAgainIn(std::chrono::milliseconds delay) { quiet_.start(delay); }

void SongFileWatcher::noticeChange() {
    rearm();
    quiet_.start(kQuietTime);
}

void SongFileWatcher::rearm() {
    if (path_.isEmpty()) return;
    // A folder that goes away leaves the watch: the nearest folder above it
    // that is there tells when it is made anew, and it is watched again.
    QString folder = QFileInfo(path_).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).absolutePath();
        if (above == folder) break;
        folder = above;
    }
    if (const QStringList folders = watcher_.directories(); folders != QStringList{folder}) {
        if (!folders.isEmpty()) watcher_.removePaths(folders);
        watcher_.addPath(folder);
    }
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
}

}  // namespace chirpomat::gui

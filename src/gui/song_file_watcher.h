#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace chirpomat::gui {

// How long a file must stay quiet before a change counts: an editor that
// writes in several steps, or a temporary file it renames over the old one,
// is one change.
inline constexpr std::chrono::milliseconds kQuietTime{300};

// Tells when one file may have changed on disk, once it has been quiet for
// kQuietTime. Its folder is watched too, so the file is still followed after
// an editor renames a new one over it, or deletes it and writes it again;
// and while the folder is gone, the nearest one above it, so the file is
// followed again once its folder is made anew.
class SongFileWatcher final : public QObject {
    Q_OBJECT

public:
    // `changed` runs after each quiet change; it may be a false alarm (another
    // file of the folder changed), which whoever is told finds out.
    explicit SongFileWatcher(std::function<void()> changed, QObject* parent = nullptr);

    // Follows the file at `path` from now on, no longer the one before.
    void watch(const QString& path);
    // Tells again after `delay`, unless the file changes before.
    void lookAgainIn(std::chrono::milliseconds delay);

private:
    void noticeChange();
    // A file replaced by another leaves the watch, and so does a folder that
    // went away: the new ones take their places.
    void rearm();

    std::function<void()> changed_;
    QString path_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
};

}  // namespace chirpomat::gui

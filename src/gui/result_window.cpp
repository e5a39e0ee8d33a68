#include "gui/result_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QSignalBlocker>
#include <algorithm>

#include "state/errors.h"

namespace chirpomat::gui {
namespace {

// Often enough for the bar number to keep up with the music.
constexpr int kFollowMilliseconds = 50;

QString songName(const std::string& songPath) {
    return QFileInfo(QString::fromStdString(songPath)).fileName();
}

}  // namespace

ResultWindow::ResultWindow(SoundOutput& output, QWidget* parent)
    : QWidget(parent, Qt::Window), output_(output) {
    setObjectName(QStringLiteral("ResultWindow"));
    setWindowTitle(QStringLiteral("Chirpomat — результат"));

    songName_.setObjectName(QStringLiteral("ResultSongName"));
    QFont nameFont = songName_.font();
    nameFont.setBold(true);
    songName_.setFont(nameFont);
    bars_.setObjectName(QStringLiteral("ResultBars"));
    bytes_.setObjectName(QStringLiteral("ResultBytes"));
    time_.setObjectName(QStringLiteral("ResultTime"));
    play_.setObjectName(QStringLiteral("ResultPlay"));
    play_.setText(QStringLiteral("Играть"));
    stop_.setObjectName(QStringLiteral("ResultStop"));
    stop_.setText(QStringLiteral("Стоп"));
    position_.setObjectName(QStringLiteral("ResultPosition"));
    // A drag picks its bar once, when let go, instead of restarting the
    // music at every bar passed on the way.
    position_.setTracking(false);
    position_.setRange(1, 1);
    currentBar_.setObjectName(QStringLiteral("ResultCurrentBar"));
    status_.setObjectName(QStringLiteral("ResultStatus"));
    status_.setWordWrap(true);

    layout_.addWidget(&songName_, 0, 0, 1, 4);
    layout_.addWidget(&bars_, 1, 0);
    layout_.addWidget(&bytes_, 1, 1);
    layout_.addWidget(&time_, 1, 2);
    layout_.addWidget(&play_, 2, 0);
    layout_.addWidget(&stop_, 2, 1);
    layout_.addWidget(&position_, 3, 0, 1, 3);
    layout_.addWidget(&currentBar_, 3, 3);
    layout_.addWidget(&status_, 4, 0, 1, 4);
    layout_.setRowStretch(5, 1);
    resize(360, 170);

    playback_.setInterval(kFollowMilliseconds);
    connect(&playback_, &QTimer::timeout, this, &ResultWindow::followPlayback);
    connect(&play_, &QPushButton::clicked, this, &ResultWindow::play);
    connect(&stop_, &QPushButton::clicked, this, &ResultWindow::stop);
    connect(&position_, &QSlider::sliderMoved, this, &ResultWindow::showBar);
    connect(&position_, &QSlider::valueChanged, this, [this](int bar) {
        showBar(bar);
        // A new bar chosen while playing is where the music goes on.
        if (isPlaying()) play();
    });
    showBar(1);
    showButtons();
}

ResultWindow::~ResultWindow() { output_.stop(); }

void ResultWindow::showSong(const ConvertedSong& song, const ConversionSummary& summary) {
    stop();
    song_ = song;
    songName_.setText(songName(summary.songPath));
    bars_.setText(QStringLiteral("Тактов: %1").arg(summary.bars));
    bytes_.setText(QStringLiteral("Байт: %1").arg(summary.bytes));
    time_.setText(QStringLiteral("Время: %1 с").arg(summary.seconds));
    status_.clear();
    {
        const QSignalBlocker quiet(position_);
        position_.setRange(1, std::max(barCount(), 1));
        position_.setValue(1);
    }
    showBar(1);
    showButtons();
}

void ResultWindow::play() {
    if (!song_ || !output_.available() || barCount() == 0) return;
    stop();
    RenderSettings settings;
    settings.sampleRate = output_.sampleRate();
    settings.firstBar = position_.value() - 1;
    try {
        renderer_.emplace(*song_, settings);
    } catch (const Error& error) {
        status_.setText(QString::fromUtf8(error.what()));
        return;
    }
    firstBarPlayed_ = position_.value();
    output_.start([this](std::span<std::int16_t> out) { return renderer_->render(out); });
    playback_.start();
    showButtons();
}

void ResultWindow::stop() {
    output_.stop();
    playback_.stop();
    renderer_.reset();
    showButtons();
}

void ResultWindow::closeEvent(QCloseEvent* event) {
    stop();
    QWidget::closeEvent(event);
}

void ResultWindow::followPlayback() {
    if (!renderer_) return;
    if (!output_.playing()) {
        finishPlaying();
        return;
    }
    const int bar = static_cast<int>(
        std::clamp<std::int64_t>(renderer_->currentBar() + 1, 1, position_.maximum()));
    if (!position_.isSliderDown()) {
        const QSignalBlocker quiet(position_);
        position_.setValue(bar);
        showBar(bar);
    }
}

// Played to the end: ready to play the same part again.
void ResultWindow::finishPlaying() {
    stop();
    const QSignalBlocker quiet(position_);
    position_.setValue(firstBarPlayed_);
    showBar(firstBarPlayed_);
}

void ResultWindow::showBar(int bar) {
    currentBar_.setText(QStringLiteral("Такт %1 из %2").arg(bar).arg(std::max(barCount(), 1)));
}

void ResultWindow::showButtons() {
    // Asked each time: a device may come or go while the window is open.
    const bool available = output_.available();
    const QString reason =
        available ? QString() : QString::fromStdString(output_.unavailableReason());
    play_.setToolTip(reason);
    if (!available) status_.setText(reason);
    const bool playable = song_.has_value() && barCount() > 0 && available;
    play_.setEnabled(playable && !isPlaying());
    stop_.setEnabled(isPlaying());
    position_.setEnabled(song_.has_value() && barCount() > 0);
}

int ResultWindow::barCount() const { return song_ ? static_cast<int>(song_->barCount()) : 0; }

}  // namespace chirpomat::gui

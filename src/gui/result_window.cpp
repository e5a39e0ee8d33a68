/*
 * Shows one converted song and plays it from a chosen bar. showSong() ends any playback, keeps a
 * copy of the song and fills the labels, picture and loss list; play() then builds a renderer over
 * that copy, and the output pulls its samples from it. While music plays, a timer calls
 * followPlayback(), which moves the slider and playhead along and notices the end. The renderer's
 * presence is also the playing flag, so the output is stopped before the renderer is dropped, and
 * the buttons are refreshed after it changes. The slider counts bars from 1, the renderer and the
 * picture from 0.
 */
#include "gui/result_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>

#include "base/errors.h"
#include "base/translation.h"
#include "gui/caption_width.h"
#include "picture/picture_file.h"

namespace chirpomat::gui {
namespace {

// Often enough for the bar number to keep up with the music.
constexpr int kFollowMilliseconds = 50;

// The picture and the list side by side, with room for both.
constexpr int kPictureWidth = 720;
constexpr int kLossesWidth = 360;
constexpr int kButtonPadding = 8;

// Drops the folders from the path, both for the heading and for the file name savePicture()
// suggests.
QString songName(const std::string& songPath) {
    return QFileInfo(QString::fromStdString(songPath)).fileName();
}

// The save dialog, in the current folder where music.asm goes too.
QString askForPictureFile(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(
        parent, QString::fromUtf8(chirpomat::tr("Сохранить картинку")),
        QDir::current().filePath(suggested),
        QString::fromUtf8(chirpomat::tr("Картинка (*.png *.svg *.pdf)")));
}

}  // namespace

ResultWindow::ResultWindow(SoundOutput& output, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window),
      output_(output),
      prompts_(prompts),
      choosePictureFile_(askForPictureFile) {
    setObjectName(QStringLiteral("ResultWindow"));
    setWindowTitle(QString::fromUtf8(chirpomat::tr("Chirpomat — результат")));

    songName_.setObjectName(QStringLiteral("ResultSongName"));
    QFont nameFont = songName_.font();
    nameFont.setBold(true);
    songName_.setFont(nameFont);
    bars_.setObjectName(QStringLiteral("ResultBars"));
    bytes_.setObjectName(QStringLiteral("ResultBytes"));
    time_.setObjectName(QStringLiteral("ResultTime"));
    play_.setObjectName(QStringLiteral("ResultPlay"));
    play_.setText(QString::fromUtf8(chirpomat::tr("Играть")));
    stop_.setObjectName(QStringLiteral("ResultStop"));
    stop_.setText(QString::fromUtf8(chirpomat::tr("Стоп")));
    position_.setObjectName(QStringLiteral("ResultPosition"));
    // A drag picks its bar once, when let go, instead of restarting the
    // music at every bar passed on the way.
    position_.setTracking(false);
    // Bars count from 1, so even without a song the slider stands on a valid bar.
    position_.setRange(1, 1);
    currentBar_.setObjectName(QStringLiteral("ResultCurrentBar"));
    status_.setObjectName(QStringLiteral("ResultStatus"));
    status_.setWordWrap(true);
    savePicture_.setObjectName(QStringLiteral("ResultSavePicture"));
    savePicture_.setText(QString::fromUtf8(chirpomat::tr("Сохранить картинку…")));
    savePicture_.setMinimumWidth(captionWidth(savePicture_) + kButtonPadding);
    split_.setObjectName(QStringLiteral("ResultSplit"));
    split_.addWidget(&picture_);
    split_.addWidget(&losses_);
    // Extra width goes to the picture; the loss list keeps its own width when the window grows.
    split_.setStretchFactor(0, 1);
    split_.setStretchFactor(1, 0);
    split_.setSizes({kPictureWidth, kLossesWidth});

    layout_.addWidget(&songName_, 0, 0, 1, 4);
    layout_.addWidget(&bars_, 1, 0);
    layout_.addWidget(&bytes_, 1, 1);
    layout_.addWidget(&time_, 1, 2);
    layout_.addWidget(&play_, 2, 0);
    layout_.addWidget(&stop_, 2, 1);
    layout_.addWidget(&savePicture_, 2, 3);
    layout_.addWidget(&position_, 3, 0, 1, 3);
    layout_.addWidget(&currentBar_, 3, 3);
    layout_.addWidget(&voices_, 4, 0, 1, 4);
    layout_.addWidget(&status_, 5, 0, 1, 4);
    layout_.addWidget(&split_, 6, 0, 1, 4);
    layout_.setRowStretch(6, 1);
    layout_.setColumnStretch(2, 1);
    resize(1100, 600);
    // Placed now, not first when shown, so that every control has its size from the start.
    layout_.activate();

    playback_.setInterval(kFollowMilliseconds);
    connect(&playback_, &QTimer::timeout, this, &ResultWindow::followPlayback);
    connect(&play_, &QPushButton::clicked, this, &ResultWindow::play);
    connect(&stop_, &QPushButton::clicked, this, &ResultWindow::stop);
    connect(&savePicture_, &QPushButton::clicked, this, &ResultWindow::savePicture);
    // Heard from where the music is, without starting it again.
    connect(&voices_, &VoiceSwitches::selectionChanged, this, [this](const VoiceSelection& voices) {
        if (renderer_) renderer_->setVoices(voices);
    });
    connect(&losses_, &LossList::barChosen, this,
            [this](int keptBar) { picture_.revealBar(keptBar); });
    connect(&losses_, &LossList::noteChosen, this, [this](int keptBar, int pitch) {
        picture_.revealBar(keptBar);
        picture_.revealPitch(pitch);
    });
    // With tracking off, valueChanged waits for the release, so this signal is what keeps the bar
    // label in step during a drag.
    connect(&position_, &QSlider::sliderMoved, this, &ResultWindow::showBar);
    // Code that moves the slider itself blocks this signal; otherwise following the music would
    // land here and restart it at each new bar.
    connect(&position_, &QSlider::valueChanged, this, [this](int bar) {
        showBar(bar);
        // A new bar chosen while playing is where the music goes on.
        if (isPlaying()) play();
    });
    showBar(1);
    showButtons();
}

// The output outlives this window and its callback reads renderer_, so it has to let go before the
// members are destroyed.
ResultWindow::~ResultWindow() { output_.stop(); }

void ResultWindow::showSong(const ConvertedSong& song, const ConversionSummary& summary,
                            const PictureContent& picture, const LossRecord& losses) {
    stop();
    song_ = song;
    songPath_ = summary.songPath;
    picture_.showPicture(picture);
    losses_.showLosses(
        losses, picture.cut ? std::optional<std::int32_t>(picture.cut->keptBar) : std::nullopt);
    songName_.setText(songName(summary.songPath));
    bars_.setText(QString::fromStdString(trFormat("Тактов: {}", {std::to_string(summary.bars)})));
    bytes_.setText(QString::fromStdString(trFormat("Байт: {}", {std::to_string(summary.bytes)})));
    time_.setText(
        QString::fromStdString(trFormat("Время: {} с", {std::to_string(summary.seconds)})));
    status_.clear();
    {
        // Changing the range can move the value and emit valueChanged. Both changes are made
        // silently, and the label is set once afterwards. barCount() reads song_, which must
        // already be the new song; a song without bars still gets the range 1 to 1.
        const QSignalBlocker quiet(position_);
        position_.setRange(1, std::max(barCount(), 1));
        position_.setValue(1);
    }
    showBar(1);
    showButtons();
}

void ResultWindow::play() {
    if (!song_ || !output_.available() || barCount() == 0) return;
    // Ends the previous run before its renderer is replaced, since the output's callback reads
    // that same member. The slider is untouched, so its value below is still the bar chosen.
    stop();
    RenderSettings settings;
    settings.sampleRate = output_.sampleRate();
    // Slider bar 5 is the renderer's bar 4.
    settings.firstBar = position_.value() - 1;
    settings.voices = voices_.selection();
    try {
        // If construction throws, renderer_ stays empty, so the window counts as stopped and the
        // buttons stop() has just set remain right.
        renderer_.emplace(*song_, settings);
    } catch (const Error& error) {
        status_.setText(QString::fromUtf8(error.what()));
        return;
    }
    firstBarPlayed_ = position_.value();
    // The callback dereferences renderer_ unchecked, so the renderer must exist from here until
    // output_.stop().
    output_.start([this](std::span<std::int16_t> out) { return renderer_->render(out); });
    playback_.start();
    showButtons();
}

// Harmless when nothing plays, which play(), showSong() and closeEvent() rely on. The output stops
// first because it draws on the renderer, and the buttons come last because they look at whether
// the renderer is gone.
void ResultWindow::stop() {
    output_.stop();
    playback_.stop();
    renderer_.reset();
    picture_.setPlayhead(std::nullopt);
    showButtons();
}

void ResultWindow::savePicture() {
    const auto& picture = picture_.picture();
    if (!picture) return;
    // Just the last extension is replaced: "my.song.mid" is offered as "my.song.png".
    const QString suggested = QFileInfo(songName(songPath_)).completeBaseName() + ".png";
    const QString file = choosePictureFile_(this, suggested);
    if (file.isEmpty()) return;
    // The event loop must never see an exception: the error box says what went wrong.
    runShowingErrors(
        prompts_, [&] { writePictureFile(std::filesystem::path(file.toStdString()), *picture); });
}

void ResultWindow::closeEvent(QCloseEvent* event) {
    stop();
    QWidget::closeEvent(event);
}

void ResultWindow::followPlayback() {
    if (!renderer_) return;
    // The renderer is still there but the output has fallen silent, so playback ended without
    // stop() being called.
    if (!output_.playing()) {
        finishPlaying();
        return;
    }
    // From the renderer's count to the slider's, kept in range: with 8 bars, index 4 shows as 5,
    // and index 8, past the last bar, still shows as 8.
    const int bar = static_cast<int>(
        std::clamp<std::int64_t>(renderer_->currentBar() + 1, 1, position_.maximum()));
    // While the user holds the handle, it and the label are left alone; the playhead below goes on
    // moving.
    if (!position_.isSliderDown()) {
        const QSignalBlocker quiet(position_);
        position_.setValue(bar);
        showBar(bar);
    }
    picture_.setPlayhead(rowHeard());
}

std::int64_t ResultWindow::rowHeard() const {
    // Rows last the same time each, so the samples given say which row is heard.
    const auto& picture = picture_.picture();
    const std::int64_t rowsPerBar = picture ? picture->content().rowsPerBar : 0;
    // Converted to double first, so the division keeps part rows until the final cast drops them.
    const double rowsDone = static_cast<double>(renderer_->samplesDone()) * kDefaultRowsPerSecond /
                            renderer_->sampleRate();
    // The renderer's samples count from where Play began, so the rows before that bar are added.
    // Starting at bar 5 with 16 rows to a bar and 10.7 rows done gives 4 * 16 + 10 = 74.
    return std::int64_t{firstBarPlayed_ - 1} * rowsPerBar + static_cast<std::int64_t>(rowsDone);
}

// Played to the end: ready to play the same part again.
void ResultWindow::finishPlaying() {
    // stop() leaves firstBarPlayed_ as it was, so the slider can go back to it.
    stop();
    const QSignalBlocker quiet(position_);
    position_.setValue(firstBarPlayed_);
    showBar(firstBarPlayed_);
}

void ResultWindow::showBar(int bar) {
    currentBar_.setText(QString::fromStdString(
        trFormat("Такт {} из {}", {std::to_string(bar), std::to_string(std::max(barCount(), 1))})));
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
    // Needs no sound device, unlike Play: a bar can be picked even when nothing can be heard.
    position_.setEnabled(song_.has_value() && barCount() > 0);
    savePicture_.setEnabled(picture_.picture().has_value());
}

int ResultWindow::barCount() const { return song_ ? static_cast<int>(song_->barCount()) : 0; }

}  // namespace chirpomat::gui

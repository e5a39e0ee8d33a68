#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/conversion_summary.h"
#include "audio/song_renderer.h"
#include "audio/sound_output.h"
#include "song/converted_song.h"

namespace chirpomat::gui {

// The converted song beside the main window: the report's figures again,
// and the song played as the player would play it, from any bar.
class ResultWindow final : public QWidget {
    Q_OBJECT

public:
    // A window of its own over `parent`; it plays through `output`, which
    // must outlive it.
    explicit ResultWindow(SoundOutput& output, QWidget* parent = nullptr);
    ~ResultWindow() override;
    ResultWindow(const ResultWindow&) = delete;
    ResultWindow& operator=(const ResultWindow&) = delete;

    // Stops what plays and shows a copy of `song` with the report's figures.
    void showSong(const ConvertedSong& song, const ConversionSummary& summary);
    // Plays from the bar the slider shows to the end.
    void play();
    // Stops playing; the slider stays at the bar reached.
    void stop();
    // Whether the song is playing.
    bool isPlaying() const { return renderer_.has_value(); }

protected:
    // A closed window is not heard either.
    void closeEvent(QCloseEvent* event) override;

private:
    // While playing: the bar heard onto the slider, and the end noticed.
    void followPlayback();
    void finishPlaying();
    void showBar(int bar);
    void showButtons();
    int barCount() const;

    SoundOutput& output_;
    std::optional<ConvertedSong> song_;
    // Reads song_, so it is reset before song_ changes.
    std::optional<SongRenderer> renderer_;
    int firstBarPlayed_ = 1;  // the slider's bar when Play began, from 1

    // Before the widgets it places, so it outlives them.
    QGridLayout layout_{this};
    QLabel songName_{this};
    QLabel bars_{this};
    QLabel bytes_{this};
    QLabel time_{this};
    QPushButton play_{this};
    QPushButton stop_{this};
    QSlider position_{Qt::Horizontal, this};
    QLabel currentBar_{this};
    QLabel status_{this};
    QTimer playback_;
};

}  // namespace chirpomat::gui

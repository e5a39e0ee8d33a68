#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/user_prompts.h"
#include "audio/song_renderer.h"
#include "audio/sound_output.h"
#include "gui/loss_list.h"
#include "gui/picture_view.h"
#include "gui/voice_switches.h"
#include "picture/picture_content.h"
#include "report/conversion_summary.h"
#include "song/converted_song.h"
#include "state/loss_record.h"

namespace chirpomat::gui {

// Asks over `parent` where to save the picture, offering `suggested`; an
// empty answer cancels.
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

// The converted song beside the main window: the report's figures again, the
// picture of what became of the song with the notes it lost beside it, and
// the song played as the player would play it, from any bar, with any of its
// voices muted or soloed.
class ResultWindow final : public QWidget {
    Q_OBJECT

public:
    // A window of its own over `parent`; it plays through `output` and shows
    // its errors through `prompts`, which must both outlive it.
    ResultWindow(SoundOutput& output, UserPrompts& prompts, QWidget* parent = nullptr);
    ~ResultWindow() override;
    ResultWindow(const ResultWindow&) = delete;
    ResultWindow& operator=(const ResultWindow&) = delete;

    // Stops what plays and shows a copy of `song` with the report's figures,
    // the picture of `picture` and the notes `losses` lists.
    void showSong(const ConvertedSong& song, const ConversionSummary& summary,
                  const PictureContent& picture, const LossRecord& losses);
    // Asks for a file name and writes the whole picture there; a failure is
    // shown in the error box.
    void savePicture();
    // Asks through `chooser` instead of the file dialog from now on.
    void setPictureFileChooser(PictureFileChooser chooser) {
        choosePictureFile_ = std::move(chooser);
    }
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
    // The row heard, counted in the picture from its first bar.
    std::int64_t rowHeard() const;

    SoundOutput& output_;
    UserPrompts& prompts_;
    PictureFileChooser choosePictureFile_;
    std::optional<ConvertedSong> song_;
    std::string songPath_;  // the song converted, whose name the picture file is offered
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
    VoiceSwitches voices_{this};
    QLabel status_{this};
    QPushButton savePicture_{this};
    QSplitter split_{Qt::Horizontal, this};
    PictureView picture_{&split_};
    LossList losses_{&split_};
    QTimer playback_;
};

}  // namespace chirpomat::gui

#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/application.h"
#include "audio/sound_output.h"
#include "gui/fit_dialog.h"
#include "gui/result_window.h"
#include "gui/showing_prompts.h"
#include "gui/song_file_watcher.h"
#include "gui/window_form.h"

namespace chirpomat::gui {

// The window over the headless model: it shows `Controls`, hands what the
// person changed back to them, and leaves every decision to `Application`.
// Which widget shows what and runs which command is the form table's
// (window_form.cpp); this class only follows it.
class MainWindow final : public QWidget {
    Q_OBJECT

public:
    // The Result window plays through `soundOutput`, which must outlive the window.
    MainWindow(UserPrompts& prompts, MidiOut& midiOut, SoundOutput& soundOutput,
               QWidget* parent = nullptr);

    Application& application() { return app_; }

    // Start-up and shut-down of the model, with their errors in the error box.
    void start();
    void finish();
    // Open, as its button does.
    void open();
    // Shows and raises the Result window, which holds the last converted song.
    void showResult();
    // Opens the settings search over the song and the controls, as its button does.
    void fit();

private:
    // Every command goes through here: the widgets' values into the model,
    // the command under the model's error box, the model's values back out.
    void run(Command command);
    // Returns false when the command failed.
    bool run(const std::function<void()>& command);
    // Convert, then the new song in the Result window.
    void convert();
    // The last Convert's song into the Result window; false when there is none.
    bool showConvertedSong();
    // The open song changed on disk: the model opens and converts it again,
    // and the Result window, when it is open, shows and plays the new song.
    void followSongOnDisk();
    // Watches the song Open chose, once it has chosen another.
    void watchOpenSong();
    // Once another song is in the window, what a search of the old one
    // found can no longer be applied.
    void dropSearchOfOtherSong();
    void readWidgets();
    void showControls();

    void placeControls();
    void arrangeTabOrder();
    void connectHandlers();
    void placeResultButton();

    ShowingPrompts prompts_;
    Application app_;

    FormWidgets widgets_{*this};
    // The one control beyond the original form: it reopens the Result
    // window, in the gap between "Открыть" and "Конвертировать".
    QPushButton resultButton_{this};
    ResultWindow resultWindow_;
    // The last settings search; a new one replaces it, stopping it if it still runs.
    std::unique_ptr<FitDialog> fitDialog_;
    SongFileWatcher songWatcher_{[this] { followSongOnDisk(); }, this};
    std::string watchedSong_;
    // A command is running, maybe with a dialog's event loop over it: the
    // model must not change under it.
    bool busy_ = false;
};

}  // namespace chirpomat::gui

#pragma once

#include <QWidget>
#include <functional>

#include "app/application.h"
#include "gui/showing_prompts.h"
#include "gui/window_form.h"

namespace chirpomat::gui {

// The window over the headless model: it shows `Controls`, hands what the
// person changed back to them, and leaves every decision to `Application`.
// Which widget shows what and runs which command is the form table's
// (window_form.cpp); this class only follows it.
class MainWindow final : public QWidget {
    Q_OBJECT

public:
    MainWindow(UserPrompts& prompts, MidiOut& midiOut, QWidget* parent = nullptr);

    Application& application() { return app_; }

    // Start-up and shut-down of the model, with their errors in the error box.
    void start();
    void finish();
    // Open, as its button does.
    void open();

private:
    // Every command goes through here: the widgets' values into the model,
    // the command under the model's error box, the model's values back out.
    void run(Command command);
    void run(const std::function<void()>& command);
    void readWidgets();
    void showControls();

    void placeControls();
    void arrangeTabOrder();
    void connectHandlers();

    ShowingPrompts prompts_;
    Application app_;

    FormWidgets widgets_{*this};
};

}  // namespace chirpomat::gui

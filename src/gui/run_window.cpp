/*
 * Sets up the application, the window and the services it is given, then runs the event loop
 * between start and finish.
 */
#include "gui/run_window.h"

#include <QApplication>

#include "gui/main_window.h"
#include "gui/qt_prompts.h"
#include "gui/qt_sound_output.h"
#include "gui/rtmidi_out.h"

namespace chirpomat::gui {

int runWindow(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Chirpomat"));

    QtPrompts prompts;
    RtMidiOut midiOut;
    QtSoundOutput soundOutput;
    MainWindow window(prompts, midiOut, soundOutput);
    window.start();
    window.show();
    if (argc == 2) {
        // Set before open() asks for a file, so the argument stands in for the dialog's answer.
        prompts.answerNextFileDialog(argv[1]);
        window.open();
    }
    const int status = QApplication::exec();
    window.finish();
    return status;
}

}  // namespace chirpomat::gui

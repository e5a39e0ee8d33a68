// The window as its own program, so the command line loads none of Qt,
// RtMidi or ALSA. `chirpomat` with no command replaces itself with this.
#include <iostream>

#include "app/window_display.h"
#include "gui/run_window.h"
#include "state/interrupt_cleanup.h"
#include "state/translation.h"

namespace {

// The status the command line gives a command that failed.
constexpr int kExitFailed = 1;

}  // namespace

int main(int argc, char** argv) {
    chirpomat::useUserLanguage();
    // Checked here rather than by the command line, so the window started on
    // its own says it too. Qt would abort with a message about platform
    // plugins that does not say what to do instead.
    if (!chirpomat::windowHasDisplay(chirpomat::processEnvironment)) {
        std::cerr << chirpomat::tr(
                         "chirpomat: no display to open the window on; use 'chirpomat "
                         "convert SONG' (see 'chirpomat --help')")
                  << '\n';
        return kExitFailed;
    }
    // The window writes music.asm, set.txt and templates.txt as the commands
    // do, so an interrupt removes what an unfinished write left, here as
    // there. Made before Qt starts any thread.
    const chirpomat::InterruptCleanup interrupts;
    return chirpomat::gui::runWindow(argc, argv);
}

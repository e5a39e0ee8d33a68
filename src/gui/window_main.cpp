// The window as its own program, so the command line loads none of Qt,
// RtMidi or ALSA. `chirpomat` with no command replaces itself with this.
#include <iostream>

#include "app/window_display.h"
#include "base/interrupt_cleanup.h"
#include "base/translation.h"
#include "gui/run_window.h"
#include "gui/x11_display.h"

namespace {

// The status the command line gives a command that failed.
constexpr int kExitFailed = 1;

}  // namespace

int main(int argc, char** argv) {
    chirpomat::useUserLanguage();
    // Checked here rather than by the command line, so the window started on
    // its own says it too.
    const auto opens = [](const chirpomat::NamedDisplay& display) {
        if (display.kind == chirpomat::NamedDisplay::Kind::x11) {
            return chirpomat::gui::x11DisplayOpens(display.name);
        }
        return chirpomat::waylandDisplayOpens(display.name,
                                              chirpomat::processEnvironment("XDG_RUNTIME_DIR"));
    };
    if (const auto problem =
            chirpomat::windowDisplayProblem(chirpomat::processEnvironment, opens)) {
        std::cerr << *problem << '\n';
        return kExitFailed;
    }
    // The window writes music.asm, set.txt and templates.txt as the commands
    // do, so an interrupt removes what an unfinished write left, here as
    // there. Made before Qt starts any thread.
    const chirpomat::InterruptCleanup interrupts;
    return chirpomat::gui::runWindow(argc, argv);
}

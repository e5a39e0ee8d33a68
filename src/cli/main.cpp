#include <iostream>
#include <string_view>

#include "app/window_display.h"
#include "commands.h"
#include "state/interrupt_cleanup.h"

#ifdef CHIRPOMAT_HAVE_GUI
#include "gui/run_window.h"
#endif

namespace {

bool isCommandLine(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string_view first = argv[1];
    // A lone song name opens the window on it; anything else is a command.
    return !(argc == 2 && !first.starts_with('-') && !chirpomat::cli::isCommandName(first));
}

int runWindowIfPossible([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef CHIRPOMAT_HAVE_GUI
    // Qt would abort with a message about platform plugins that does not say
    // what to do instead.
    if (!chirpomat::windowHasDisplay(chirpomat::processEnvironment)) {
        std::cerr << "chirpomat: no display to open the window on; use 'chirpomat convert SONG' "
                     "(see 'chirpomat --help')\n";
        return chirpomat::cli::kExitFailed;
    }
    return chirpomat::gui::runWindow(argc, argv);
#else
    std::cerr << "This build has no window; use 'chirpomat open SONG' or 'chirpomat convert SONG'.\n";
    return chirpomat::cli::kExitUsage;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // First of all, while this is the only thread: every thread started later
    // inherits the blocked signals, so only the cleanup's own thread takes them.
    const chirpomat::InterruptCleanup interrupts;
    if (isCommandLine(argc, argv)) {
        return chirpomat::cli::runCommandLine(argc, argv, std::cout, std::cerr);
    }
    return runWindowIfPossible(argc, argv);
}

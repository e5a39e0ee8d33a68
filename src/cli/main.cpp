#include <iostream>
#include <span>
#include <string_view>

#include "base/interrupt_cleanup.h"
#include "base/translation.h"
#include "commands.h"
#include "window_start.h"

namespace {

bool isCommandLine(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string_view first = argv[1];
    // A lone song name opens the window on it; anything else is a command.
    return !(argc == 2 && !first.starts_with('-') && !chirpomat::cli::isCommandName(first));
}

}  // namespace

int main(int argc, char** argv) {
    chirpomat::useUserLanguage();
    // The window replaces this process, and a blocked signal mask outlives
    // that; so it starts before the interrupt cleanup blocks anything.
    if (!isCommandLine(argc, argv)) {
        const std::span<char* const> args(argv, static_cast<std::size_t>(argc));
        // A caller may pass not even the program's name.
        return chirpomat::cli::startWindow(args.subspan(args.empty() ? 0 : 1), std::cerr);
    }

    // While this is the only thread: every thread started later inherits the
    // blocked signals, so only the cleanup's own thread takes them.
    const chirpomat::InterruptCleanup interrupts;
    return chirpomat::cli::runCommandLine(argc, argv, std::cout, std::cerr);
}

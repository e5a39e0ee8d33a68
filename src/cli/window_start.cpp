#include "window_start.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/translation.h"
#include "command_steps.h"

namespace chirpomat::cli {

#ifdef CHIRPOMAT_WINDOW_PROGRAM

int startWindow(std::span<char* const> songArgs, std::ostream& err) {
    // The executable's own file, not argv[0] or PATH: started through a link,
    // by a relative name or from another directory, the window is still the
    // one installed or built beside it.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        err << trFormat(
                   "chirpomat: cannot find its own executable to start the window beside "
                   "it: {}",
                   {error.message()})
            << '\n';
        return kExitFailed;
    }
    std::string window = (self.parent_path() / CHIRPOMAT_WINDOW_PROGRAM).string();
    std::vector<char*> argv{window.data()};
    argv.insert(argv.end(), songArgs.begin(), songArgs.end());
    argv.push_back(nullptr);
    // execv, not a shell: a song name is passed on byte for byte.
    ::execv(window.c_str(), argv.data());

    const int failure = errno;
    if (failure == ENOENT) {
        err << trFormat(
                   "chirpomat: the window program {} is missing; use 'chirpomat convert "
                   "SONG' (see 'chirpomat --help')",
                   {window})
            << '\n';
    } else {
        err << trFormat("chirpomat: cannot start the window program {}: {}",
                        {window, std::generic_category().message(failure)})
            << '\n';
    }
    return kExitFailed;
}

#else

int startWindow(std::span<char* const>, std::ostream& err) {
    err << tr("This build has no window; use 'chirpomat open SONG' or 'chirpomat convert SONG'.")
        << '\n';
    return kExitUsage;
}

#endif

}  // namespace chirpomat::cli

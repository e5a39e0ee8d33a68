#pragma once

#include <iosfwd>
#include <span>

namespace chirpomat::cli {

// Replaces this process with the window program, which lies beside this
// executable, handing it `songArgs` (none, or the song to open) unchanged.
// Returns only when the window cannot start, with the exit status, after
// telling `err` why. It must run before anything blocks a signal or starts a
// thread: the window inherits the signal mask.
int startWindow(std::span<char* const> songArgs, std::ostream& err);

}  // namespace chirpomat::cli

#pragma once

namespace chirpomat::gui {

// Runs the window until it is closed; a single argument is a song to open at
// start, as if chosen in the file dialog. Returns the exit status.
int runWindow(int argc, char** argv);

}  // namespace chirpomat::gui

#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/song_renderer.h"

namespace chirpomat::cli {

// What `chirpomat render` was asked to do.
struct RenderRequest {
    std::string song = "music.asm";  // the converted song to hear
    std::optional<std::string> out;  // the sound file; none: the song's name with .wav
    int rate = 44100;                // samples a second
    double rowsPerSecond = kDefaultRowsPerSecond;  // the player's row rate
    std::int64_t fromBar = 1;                      // the first bar heard, counted from 1
    std::optional<std::int64_t> bars;              // how many bars; none: to the end
    std::vector<int> solo;                         // voices soloed, from 1
    std::vector<int> mute;                         // voices muted, from 1
    std::optional<std::string> stems;              // a folder for one file per voice heard
    bool normalize = false;                        // whether the peak goes to -1 dBFS
};

// Adds the `render` command and its options to `cli`, filling `request`.
CLI::App* addRenderCommand(CLI::App& cli, RenderRequest& request);

// Renders as asked; a failure goes to `err`. `showProgress`: err is a
// terminal, where a long render shows how far it has got. Returns the exit
// status.
int runRender(const RenderRequest& request, std::ostream& out, std::ostream& err,
              bool showProgress);

}  // namespace chirpomat::cli

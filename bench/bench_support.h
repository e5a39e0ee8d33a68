#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "midi/midi_out.h"
#include "song/converted_song.h"
#include "state/pattern_store.h"
#include "support/byte_files.h"
#include "support/midi_bytes.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/tested_application.h"

namespace chirpomat::bench {

using test::appendVlq;
using test::Bytes;
using test::ScratchDir;

// The program started with a copy of `song` in the current directory as the
// file the Open dialog answers.
class Session {
public:
    // Starts the program from the default settings, with a copy of `song` as every answer of
    // the file dialog.
    explicit Session(const std::filesystem::path& song);

    // The program, for its controls.
    chirpomat::test::TestedApplication& app() { return app_; }
    // How the last successful Convert's last pass ran, and how far it got.
    const std::optional<PassSettings>& lastPass() const { return app_.lastPass(); }
    const std::optional<PassExtent>& lastExtent() const { return app_.lastExtent(); }
    // Open, as its button does; false when it failed.
    bool open() {
        return app_.dispatch([this] { app_.openSong(); });
    }
    // Convert, as its button does; false when it failed.
    bool convert() {
        return app_.dispatch([this] { app_.convert(); });
    }
    // Chooses the step whose text is `step`; false when Open did not offer it.
    bool selectStep(std::int32_t step);
    // The last error shown, empty when there was none.
    std::string lastError() const { return prompts_.lastError(); }
    // The last message shown, empty when there was none.
    std::string lastMessage() const { return prompts_.lastMessage(); }
    // Rows the sampler walked in the last pass; 0 when the last Convert failed.
    std::int64_t rowsOfLastPass() const;

private:
    test::ScriptedPrompts prompts_;
    SilentMidiOut midiOut_;
    chirpomat::test::TestedApplication app_;
};

// One conversion benchmark for every song file in `songDir`.
void registerSongBenchmarks(const std::filesystem::path& songDir);

// Rendering a three-minute song of `songDir` to samples, once and repeated.
void registerRenderBenchmarks(const std::filesystem::path& songDir);

// Drawing the picture of a 1500-bar song, whole and as much as a window shows.
void registerPictureBenchmarks(const std::filesystem::path& songDir);

// The process's peak resident set so far, in MiB.
double peakRssMiB();

// What the operating system counted for a finished child process.
struct ChildUsage {
    double cpuMs = 0.0;       // its own CPU time, user and system
    double peakRssMiB = 0.0;  // its largest resident set
};

// Runs `program` with `args`, its standard output and error thrown away, and
// waits for it. nullopt when it did not start or did not exit with 0.
std::optional<ChildUsage> runToCleanExit(const std::string& program,
                                         const std::vector<std::string>& args);

}  // namespace chirpomat::bench

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/user_prompts.h"
#include "instruments/preview.h"
#include "support/midi_bytes.h"

namespace chirpomat::bench {

using test::Bytes;
using test::ScratchDir;

// Appends a variable-length number to event bytes being built.
void appendVlq(Bytes& out, std::uint32_t value);

class QuietPrompts final : public UserPrompts {
public:
    explicit QuietPrompts(std::string song) : song_(std::move(song)) {}
    std::optional<std::string> chooseMidiFile() override { return song_; }
    void showMessage(std::string_view text) override { lastMessage = text; }
    std::optional<std::string> inputBox(std::string_view, std::string_view,
                                        std::string_view) override {
        return std::nullopt;
    }
    void showError(std::string_view text) override { lastError = text; }

    std::string lastMessage;
    std::string lastError;

private:
    std::string song_;
};

// The program started with `song` as the file the Open dialog answers.
class Session {
public:
    explicit Session(const std::filesystem::path& song);

    Application& app() { return app_; }
    const ConversionState& state() const { return app_.state(); }
    bool open() { return app_.dispatch([this] { app_.openSong(); }); }
    bool convert() { return app_.dispatch([this] { app_.convert(); }); }
    // Chooses the step whose text is `step`; false when Open did not offer it.
    bool selectStep(std::int32_t step);
    const std::string& lastError() const { return prompts_.lastError; }
    const std::string& lastMessage() const { return prompts_.lastMessage; }
    // Rows the sampler walked in the last pass.
    std::int64_t rowsOfLastPass() const;

private:
    QuietPrompts prompts_;
    SilentMidiOut midiOut_;
    Application app_;
};

// One conversion benchmark for every song file in `songDir`.
void registerSongBenchmarks(const std::filesystem::path& songDir);

// The process's peak resident set so far, in MiB.
double peakRssMiB();

}  // namespace chirpomat::bench

#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/user_prompts.h"

namespace chirpomat::cli {

// Answers the program's questions from the command line. Message boxes go to
// standard error as they come, except the last one, which a command may
// claim as its result.
class CliPrompts final : public UserPrompts {
public:
    CliPrompts(std::string song, std::ostream& err) : song_(std::move(song)), err_(err) {}
    ~CliPrompts() override;

    std::optional<std::string> chooseMidiFile() override { return song_; }
    void showMessage(std::string_view text) override;
    std::optional<std::string> inputBox(std::string_view, std::string_view,
                                        std::string_view) override {
        return std::nullopt;
    }
    void showError(std::string_view text) override;

    // The message shown last, taken out of the queue for standard error.
    std::optional<std::string> takeLastMessage();

private:
    void flushHeld();

    std::string song_;
    std::ostream& err_;
    std::optional<std::string> held_;
};

// Message boxes break lines with CR LF; a terminal wants LF.
std::string toTerminalLines(std::string_view text);

}  // namespace chirpomat::cli

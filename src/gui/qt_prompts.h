#pragma once

#include <optional>
#include <string>

#include "app/user_prompts.h"

namespace chirpomat::gui {

// Asks with Qt dialogs over the active window.
class QtPrompts final : public UserPrompts {
public:
    // The next file dialog is answered with `path` instead of being shown,
    // so a song named on the command line opens as if chosen.
    void answerNextFileDialog(std::string path) { nextFile_ = std::move(path); }

    std::optional<std::string> chooseMidiFile() override;
    void showMessage(std::string_view text) override;
    std::optional<std::string> inputBox(std::string_view caption, std::string_view prompt,
                                        std::string_view initial) override;
    void showError(std::string_view text) override;

private:
    std::optional<std::string> nextFile_;
};

}  // namespace chirpomat::gui

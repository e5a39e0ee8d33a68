#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chirpomat {

// What a person answers or is shown. The window asks with dialogs; the
// command line answers from its arguments, and shows messages and errors on
// standard error; tests answer from a script.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // The file dialog; nullopt when the person cancels.
    virtual std::optional<std::string> chooseMidiFile() = 0;
    // A message box captioned "Chirpomat" with one OK button.
    virtual void showMessage(std::string_view text) = 0;
    // The input box; nullopt when the person cancels.
    virtual std::optional<std::string> inputBox(std::string_view caption, std::string_view prompt,
                                                std::string_view initial) = 0;
    // The error box that ends a failed command.
    virtual void showError(std::string_view text) = 0;
};

// Runs `handler` as the window's event dispatcher does: an error ends it and
// is shown in `prompts`' error box; the program goes on. Returns false when
// the handler failed.
bool runShowingErrors(UserPrompts& prompts, const std::function<void()>& handler);

}  // namespace chirpomat

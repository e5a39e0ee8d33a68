#pragma once

#include <functional>
#include <utility>

#include "app/user_prompts.h"

namespace chirpomat::gui {

// Brings the window up to date with the model before any dialog opens, so a
// report or question appears over what the command has done so far (the
// relabelled rows behind "Влезло всё:", for one), not over stale values.
class ShowingPrompts final : public UserPrompts {
public:
    ShowingPrompts(UserPrompts& prompts, std::function<void()> show)
        : prompts_(prompts), show_(std::move(show)) {}

    std::optional<std::string> chooseMidiFile() override {
        show_();
        return prompts_.chooseMidiFile();
    }
    void showMessage(std::string_view text) override {
        show_();
        prompts_.showMessage(text);
    }
    std::optional<std::string> inputBox(std::string_view caption, std::string_view prompt,
                                        std::string_view initial) override {
        show_();
        return prompts_.inputBox(caption, prompt, initial);
    }
    void showError(std::string_view text) override {
        show_();
        prompts_.showError(text);
    }

private:
    UserPrompts& prompts_;
    std::function<void()> show_;
};

}  // namespace chirpomat::gui

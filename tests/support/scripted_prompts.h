#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_prompts.h"

namespace chirpomat::test {

// Answers the program's questions from a script and writes down every box it
// is asked to show. Once a script runs out, each further question gets the
// standing answer, which by default cancels as a person may.
class ScriptedPrompts final : public UserPrompts {
public:
    // Answers to the file dialog, used one per question; nullopt cancels.
    std::deque<std::optional<std::string>> fileAnswers;
    // Answers to the input box, used one per question; nullopt cancels.
    std::deque<std::optional<std::string>> inputAnswers;
    // What the file dialog answers once fileAnswers is used up.
    std::optional<std::string> standingFileAnswer;
    // What the input box answers once inputAnswers is used up.
    std::optional<std::string> standingInputAnswer;
    // Every message box's text, in the order shown.
    std::vector<std::string> messages;
    // Every error box's text, in the order shown.
    std::vector<std::string> errors;
    // Runs while a message box would be up, to see what it is shown over.
    std::function<void()> duringMessage = [] {};

    // The next scripted file, else the standing answer.
    std::optional<std::string> chooseMidiFile() override;
    // Keeps the text, then runs duringMessage.
    void showMessage(std::string_view text) override;
    // The next scripted input, else the standing answer; the texts of the box are not kept.
    std::optional<std::string> inputBox(std::string_view caption, std::string_view prompt,
                                        std::string_view initial) override;
    // Keeps the text.
    void showError(std::string_view text) override;

    // The last error shown, empty when there was none.
    std::string lastError() const;
    // The last message shown, empty when there was none.
    std::string lastMessage() const;
};

}  // namespace chirpomat::test

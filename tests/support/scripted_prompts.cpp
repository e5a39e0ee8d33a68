/*
 * Replays prepared answers and logs what is shown. Both question methods draw from their own queue
 * through nextAnswer, while the show methods append to lists that lastError and lastMessage read
 * from the end.
 */
#include "support/scripted_prompts.h"

#include <utility>

namespace chirpomat::test {
namespace {

std::optional<std::string> nextAnswer(std::deque<std::optional<std::string>>& script,
                                      const std::optional<std::string>& standing) {
    // A nullopt in the queue is used up as one cancelled question; the standing answer comes in
    // only when the queue is empty, and is not used up.
    if (script.empty()) return standing;
    std::optional<std::string> answer = std::move(script.front());
    script.pop_front();
    return answer;
}

}  // namespace

std::optional<std::string> ScriptedPrompts::chooseMidiFile() {
    return nextAnswer(fileAnswers, standingFileAnswer);
}

void ScriptedPrompts::showMessage(std::string_view text) {
    messages.emplace_back(text);
    // Runs after the text is stored, so the callback can already read it through lastMessage. It
    // must hold a callable, as an empty std::function throws.
    duringMessage();
}

std::optional<std::string> ScriptedPrompts::inputBox(std::string_view, std::string_view,
                                                     std::string_view) {
    return nextAnswer(inputAnswers, standingInputAnswer);
}

void ScriptedPrompts::showError(std::string_view text) { errors.emplace_back(text); }

std::string ScriptedPrompts::lastError() const { return errors.empty() ? "" : errors.back(); }

std::string ScriptedPrompts::lastMessage() const { return messages.empty() ? "" : messages.back(); }

}  // namespace chirpomat::test

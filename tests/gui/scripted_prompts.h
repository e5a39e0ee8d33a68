#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/user_prompts.h"
#include "instruments/preview.h"

namespace chirpomat::test {

// Answers dialogs from queues and writes down every box it is asked to show.
// An empty queue answers as a person who cancels.
class ScriptedPrompts final : public UserPrompts {
public:
    std::deque<std::string> files;
    std::deque<std::string> inputs;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    // Runs while a message box would be up, to see what it is shown over.
    std::function<void()> duringMessage = [] {};

    std::optional<std::string> chooseMidiFile() override { return take(files); }
    void showMessage(std::string_view text) override {
        messages.emplace_back(text);
        duringMessage();
    }
    std::optional<std::string> inputBox(std::string_view, std::string_view,
                                        std::string_view) override {
        return take(inputs);
    }
    void showError(std::string_view text) override { errors.emplace_back(text); }

private:
    static std::optional<std::string> take(std::deque<std::string>& queue) {
        if (queue.empty()) return std::nullopt;
        std::string answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }
};

class RecordingMidiOut final : public MidiOut {
public:
    std::vector<std::uint32_t> sent;
    void sendShortMessage(std::uint32_t message) override { sent.push_back(message); }
};

}  // namespace chirpomat::test

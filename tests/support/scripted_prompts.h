#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/user_prompts.h"
#include "instruments/preview.h"

namespace chirpomat::test {

// Answers the program's questions from a script and writes down what it shows.
class ScriptedPrompts : public UserPrompts {
public:
    std::deque<std::optional<std::string>> files;   // answers to the file dialog
    std::deque<std::optional<std::string>> inputs;  // answers to the input box
    std::vector<std::string> messages;
    std::vector<std::string> errors;

    std::optional<std::string> chooseMidiFile() override { return next(files); }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    std::optional<std::string> inputBox(std::string_view, std::string_view, std::string_view) override {
        return next(inputs);
    }
    void showError(std::string_view text) override { errors.emplace_back(text); }

private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& queue) {
        if (queue.empty()) return std::nullopt;
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

class RecordingMidiOut : public MidiOut {
public:
    std::vector<std::uint32_t> sent;
    bool opened = false;
    void open() override { opened = true; }
    void close() override { opened = false; }
    void sendShortMessage(std::uint32_t message) override { sent.push_back(message); }
};

}  // namespace chirpomat::test

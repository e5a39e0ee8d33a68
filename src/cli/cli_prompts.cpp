/*
 * Holds back the newest message: a later message or error first prints the held one, keeping their
 * order, and the destructor prints whatever takeLastMessage has not claimed.
 */
#include "cli_prompts.h"

#include <ostream>

namespace chirpomat::cli {

std::string toTerminalLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}

CliPrompts::~CliPrompts() { flushHeld(); }

void CliPrompts::flushHeld() {
    if (held_) err_ << toTerminalLines(*held_) << '\n';
    held_.reset();
}

void CliPrompts::showMessage(std::string_view text) {
    flushHeld();
    held_ = std::string(text);
}

void CliPrompts::showError(std::string_view text) {
    flushHeld();
    err_ << toTerminalLines(text) << '\n';
}

std::optional<std::string> CliPrompts::takeLastMessage() {
    // Moving from an optional leaves it engaged, so without the reset the destructor would print a
    // moved-from string.
    auto last = std::move(held_);
    held_.reset();
    return last;
}

}  // namespace chirpomat::cli

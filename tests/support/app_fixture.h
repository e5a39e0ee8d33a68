#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "support/midi_bytes.h"
#include "support/scripted_prompts.h"

namespace chirpomat::test {

inline const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

inline Bytes tempoEvent(std::uint32_t micros) {
    return {0x00, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16),
            static_cast<std::uint8_t>(micros >> 8), static_cast<std::uint8_t>(micros)};
}

// A started program in a scratch directory, with songs written on demand.
class AppTest : public ::testing::Test {
protected:
    AppTest() { app.startUp(); }

    // Writes a format-0 song and opens it as a person would.
    void open(const std::string& name, int division, const Bytes& body) {
        writeBytes(name, smf(0, division, {cat({body, kEnd})}));
        prompts.files.push_back(name);
        app.openSong();
    }
    // Runs a handler as the window does, keeping the error text.
    bool run(void (Application::*handler)()) {
        return app.dispatch([&] { (app.*handler)(); });
    }
    std::string lastError() const { return prompts.errors.empty() ? "" : prompts.errors.back(); }

    ScratchDir dir;
    ScriptedPrompts prompts;
    RecordingMidiOut midiOut;
    Application app{prompts, midiOut};
};

}  // namespace chirpomat::test

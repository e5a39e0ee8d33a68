#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "support/byte_files.h"
#include "support/midi_bytes.h"
#include "support/recording_midi_out.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/tested_application.h"

namespace chirpomat::test {

// A started program in a scratch directory, with songs written on demand.
class AppTest : public ::testing::Test {
protected:
    AppTest() { app.startUp(); }

    // Writes a format-0 song and opens it as a person would.
    void open(const std::string& name, int division, const Bytes& body) {
        writeBytes(name, smf(0, static_cast<std::uint16_t>(division), {cat({body, kEndOfTrack})}));
        prompts.fileAnswers.push_back(name);
        app.openSong();
    }
    // Opens song.mid at division 96 and chooses step 24: 16 rows a bar.
    void openWithStep24(const Bytes& body) {
        open("song.mid", 96, body);
        chooseStep("24");
    }
    // Chooses `step` from the steps Open offered, as a person would.
    void chooseStep(std::string_view step) {
        const auto& items = app.controls().stepChoice.items;
        const auto at = std::find(items.begin(), items.end(), step);
        ASSERT_NE(at, items.end()) << "step " << step << " is not offered";
        app.controls().stepChoice.select(static_cast<int>(at - items.begin()));
    }
    // Runs a handler as the window does, keeping the error text.
    bool run(void (Application::*handler)()) {
        return app.dispatch([&] { (app.*handler)(); });
    }
    // The last error shown, empty when there was none.
    std::string lastError() const { return prompts.lastError(); }

    ScratchDir dir;
    ScriptedPrompts prompts;
    RecordingMidiOut midiOut;
    TestedApplication app{prompts, midiOut};
};

}  // namespace chirpomat::test

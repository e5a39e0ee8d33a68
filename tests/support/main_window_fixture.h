#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "gui/main_window.h"
#include "support/byte_files.h"
#include "support/recording_midi_out.h"
#include "support/recording_sound_output.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/window_controls.h"

namespace chirpomat::test {

// A started, shown main window in a scratch directory, so set.txt,
// templates.txt and music.asm are the test's own; its sounds go to a
// recording MIDI and sound output. Its controls are reached by the form's
// objectNames ("Button1", "Edit8", ...).
class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture() {
        window.start();
        window.show();
    }

    template <class Widget>
    Widget& control(std::string_view name) {
        return test::control<Widget>(window, name);
    }
    void click(std::string_view button) { test::click(window, button); }
    void setEdit(std::string_view name, const QString& text) { typeInto(window, name, text); }

    // Opens a copy of `song` in the scratch directory with Open, the file
    // dialog answered ahead.
    void openFile(const std::filesystem::path& song) {
        prompts.fileAnswers.push_back(copyHere(song));
        click("Button2");
    }
    // Converts with `budget` as the memory there is; an error box throws.
    void convertWithBudget(const QString& budget) {
        setEdit("Edit8", budget);
        click("Button1");
        if (!prompts.errors.empty()) throw std::runtime_error(prompts.errors.back());
    }

    ScratchDir scratch;
    ScriptedPrompts prompts;
    RecordingMidiOut midi;
    RecordingSoundOutput sound;
    gui::MainWindow window{prompts, midi, sound};
};

}  // namespace chirpomat::test

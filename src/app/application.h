#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/user_prompts.h"
#include "instruments/note_handling.h"
#include "instruments/preview.h"
#include "instruments/template_library.h"
#include "state/conversion_state.h"

namespace chirpomat {

class MidiFile;
class PatternEngine;

inline constexpr const char* kSettingsFile = "set.txt";
inline constexpr const char* kTemplatesFile = "templates.txt";
inline constexpr const char* kOutputFile = "music.asm";

// The main window without the window: every command a person can give, on
// the values of the controls. The Qt window and the command line both drive
// the program through this class alone.
class Application {
public:
    Application(UserPrompts& prompts, MidiOut& midiOut);

    ConversionState& state() { return state_; }
    const ConversionState& state() const { return state_; }
    Controls& controls() { return controls_; }
    const Controls& controls() const { return controls_; }

    // Runs a handler as the window's event dispatcher does: an error ends the
    // handler and is shown in the error box; the program goes on.
    // Returns false when the handler failed.
    bool dispatch(const std::function<void()>& handler);

    // Start-up and shut-down.
    void formCreate();
    void formDestroy();

    // Open: choose a song, analyse it, list its instruments and offer steps.
    void button2Click();
    void makeshag();
    void comboBox2Change();

    // Convert, with the second pass that fits the song into the budget.
    void button1Click();

    // The instrument editor and the template library.
    void listBox1Click();
    void button7Click();
    void comboBox1Change();
    void button4Click();
    void button3Click();
    // Clears the channel programs and the instruments' counters.
    void button6Click();

    // The preview: a press plays the chosen row's instrument, a release ends it.
    void button8MouseDown();
    void button8MouseUp();

    // Puts instrument `index` in the editor as choosing its row would, also
    // when the song does not list it (the command line edits any instrument).
    void editInstrument(int index);

private:
    NoteSwitches noteSwitches() const;
    // Reads `song` from its start in the pass `converting` selects; the
    // conversion pass drives `engine`.
    void readSong(MidiFile& song, PatternEngine* engine);
    void runPass(MidiFile& song);
    // Bars to drop from the start bar box, no bars yet, every voice free.
    void restartFromFirstBar();
    void relabelInstrumentList();

    UserPrompts& prompts_;
    MidiOut& midiOut_;
    ConversionState state_;
    Controls controls_;
    TemplateLibrary templates_{kTemplatesFile};
};

}  // namespace chirpomat

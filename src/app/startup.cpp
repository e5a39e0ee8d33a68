#include <exception>

#include "app/application.h"
#include "app/pass_listener.h"
#include "app/settings.h"
#include "instruments/instrument_table.h"
#include "midi/header_loader.h"
#include "midi/track_reader.h"
#include "state/errors.h"

namespace chirpomat {

Application::Application(UserPrompts& prompts, MidiOut& midiOut)
    : prompts_(prompts), midiOut_(midiOut) {}

bool Application::dispatch(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::bad_alloc&) {
        prompts_.showError("Out of memory");
    } catch (const std::exception& e) {
        prompts_.showError(e.what());
    }
    return false;
}

namespace {

// A file that is not there yet is the first run, not a failure.
bool isMissing(const std::filesystem::path& path) {
    std::error_code ec;
    return !std::filesystem::exists(path, ec) && !ec;
}

}  // namespace

void Application::formCreate() {
    // Each file is read on its own, so one unreadable file leaves the rest of
    // start-up done; the first failure is reported when start-up is over.
    std::exception_ptr firstError;
    if (!isMissing(kSettingsFile)) {
        try {
            const Settings s = readSettings(kSettingsFile);
            controls_.edit8 = s.budgetText;
            if (s.dbDirectives) controls_.radioButton1 = true;
        } catch (const Error&) {
            firstError = std::current_exception();
        }
    }
    clearin(state_);
    midiOut_.open();
    state_.tempo = 0.0;
    state_.tempoMicros = 0;
    state_.freeAllVoices();
    state_.programs.fill(0);
    for (TInstrument& inst : state_.instruments) inst.notes = inst.sounding = inst.peak = 0;
    bolda(state_);
    button6Click();
    if (!isMissing(kTemplatesFile)) {
        try {
            const auto names = templates_.names();
            controls_.comboBox1.items.insert(controls_.comboBox1.items.end(), names.begin(),
                                             names.end());
        } catch (const Error&) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

void Application::formDestroy() { midiOut_.close(); }

void Application::button6Click() { clearCounters(state_); }

void Application::readSong(MidiFile& song, PatternEngine* engine) {
    song.rewind();
    loadeng(state_, song);
    PassListener listener(state_, [this] { return noteSwitches(); }, prompts_, engine);
    dotrack(state_, song, listener, controls_.trackBar1);
}

NoteSwitches Application::noteSwitches() const {
    return NoteSwitches{controls_.checkBox2, controls_.checkBox3, controls_.checkBox4};
}

}  // namespace chirpomat

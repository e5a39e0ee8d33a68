#include <exception>

#include "app/application.h"
#include "base/errors.h"
#include "base/translation.h"
#include "conversion/setting_boxes.h"
#include "conversion/song_reading.h"
#include "instruments/instrument_table.h"
#include "settings/set_txt_file.h"

namespace chirpomat {

Application::Application(UserPrompts& prompts, MidiOut& midiOut)
    : prompts_(prompts), midiOut_(midiOut) {}

bool runShowingErrors(UserPrompts& prompts, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::bad_alloc&) {
        prompts.showError(tr("Out of memory"));
    } catch (const std::exception& e) {
        prompts.showError(e.what());
    }
    return false;
}

bool Application::dispatch(const std::function<void()>& handler) {
    return runShowingErrors(prompts_, handler);
}

namespace {

// A file that is not there yet is the first run, not a failure.
bool isMissing(const std::filesystem::path& path) {
    std::error_code ec;
    return !std::filesystem::exists(path, ec) && !ec;
}

}  // namespace

void Application::startUp() {
    // Each file is read on its own, so one unreadable file leaves the rest of
    // start-up done; the first failure is reported when start-up is over.
    std::exception_ptr firstError;
    if (!isMissing(kSettingsFile)) {
        try {
            const Settings s = readSettings(kSettingsFile);
            static_cast<SettingBoxes&>(controls_) = savedStartBoxes(s.budgetText, s.dbDirectives);
        } catch (const Error&) {
            firstError = std::current_exception();
        }
    }
    giveDefaultVoiceLines(state_.instruments);
    midiOut_.open();
    state_.song.setTempo(kDefaultTempoMicros);
    state_.freeAllVoices();
    nameInstruments(state_.instruments);
    clearCounters();
    if (!isMissing(kTemplatesFile)) {
        try {
            const auto names = templates_.names();
            controls_.templateChoice.items.insert(controls_.templateChoice.items.end(),
                                                  names.begin(), names.end());
        } catch (const Error&) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

void Application::shutDown() { midiOut_.close(); }

void Application::clearCounters() { chirpomat::clearCounters(state_); }

void Application::readSong(MidiFile& song) {
    const std::function<void(std::string_view)> show = [this](std::string_view message) {
        prompts_.showMessage(message);
    };
    PassWiring wiring;
    wiring.switches = noteSwitches();
    // Open turns the drums on before it reads; a song opened anew on its own
    // keeps the box as it is but must list the same instruments.
    wiring.switches.drums = true;
    wiring.onMessage = &show;
    // Another song's tempo does not carry over: one that sets none plays at
    // the default throughout.
    state_.song.setTempo(kDefaultTempoMicros);
    ++songReadings_;
    readWholeSong(state_, song, wiring);
}

NoteSwitches Application::noteSwitches() const {
    return NoteSwitches{controls_.drums, controls_.drumsOnly, controls_.takeover};
}

}  // namespace chirpomat

#include <cstdio>

#include "app/application.h"
#include "app/settings.h"
#include "app/speed.h"
#include "engine/pattern_engine.h"
#include "midi/midi_file.h"
#include "state/errors.h"
#include "state/exact_math.h"

namespace chirpomat {
namespace {

// General number format: up to 15 significant digits, no trailing zeros.
std::string formatGeneral(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string report(std::string_view heading, std::int32_t bars, std::int32_t bytes,
                   std::int32_t rowsperbar) {
    const std::int32_t rows = wrap32(std::int64_t{bars} * rowsperbar);
    return std::string(heading) + "\r\n" + std::to_string(bars) + " тактов\r\n" +
           std::to_string(bytes) + " байт\r\n" + std::to_string(playingSeconds(rows)) +
           " секунд";
}

}  // namespace

void Application::runPass(MidiFile& song) {
    PatternEngine engine(state_, kOutputFile);
    readSong(song, &engine);
}

void Application::restartFromFirstBar() {
    state_.skipbars = parseInteger(controls_.startBarText);
    state_.barcount = 0;
    state_.patterns.clear();
    state_.barindex = 0;
    state_.freeAllVoices();
}

void Application::relabelInstrumentList() {
    auto& rows = controls_.instrumentRows.items;
    for (std::size_t i = 0; i < rows.size() && i < state_.listmap.size(); ++i) {
        const int b = state_.listmap[i];
        const TInstrument& inst = state_.instruments[b];
        // An instrument left without lines is shown as if it had one, so its
        // row still tells how often it was struck.
        const int lines = inst.lineCount() > 0 ? inst.lineCount() : 1;
        std::string text = state_.names[b] + "  -  " + std::to_string(inst.notes / lines);
        if (inst.peak != 0) {
            text += '\\';
            text += formatGeneral(static_cast<double>(inst.peak) / lines);
        }
        rows[i] = std::move(text);
    }
}

void Application::convert() {
    writeSettings(kSettingsFile, Settings{controls_.budgetText, controls_.byteDirectives == ByteDirectives::db});
    state_.bendrange.fill(2.0);
    storeEditedInstrument();
    clearCounters();

    restartFromFirstBar();
    state_.barlimit = kNoBarLimit;
    state_.memlimit = parseInteger(controls_.budgetText);
    const bool db = controls_.byteDirectives == ByteDirectives::db;
    state_.bytedir = db ? "db" : ".byte";
    state_.worddir = db ? "dw" : ".word";
    state_.transpose = wrap32(std::int64_t{parseInteger(controls_.transposeText)} - 24);
    state_.converting = true;
    state_.tick = 0;
    state_.row = 0;
    state_.shag = parseInteger(controls_.stepChoice.chosenText());
    if (state_.shag == 0) throw Error("Division by zero");
    state_.rowsperbar = wrap32(std::int64_t{state_.division} * 4 / state_.shag);
    if (state_.rowsperbar > kMaxRowsPerBar || state_.rowsperbar <= 0) {
        throw LimitError("Шаг " + std::to_string(state_.shag) + " слишком мелкий: в такте " +
                         std::to_string(state_.rowsperbar) + " строк, а помещается не больше " +
                         std::to_string(kMaxRowsPerBar));
    }

    // Both passes read the song as it was when this Convert began.
    MidiFile song = MidiFile::load(state_.midiname);
    state_.checkover = true;
    runPass(song);
    relabelInstrumentList();

    if (state_.overbar == -1) {
        prompts_.showMessage(
            report("Влезло всё:", state_.barcount, state_.usedbytes, state_.rowsperbar));
        return;
    }

    state_.tick = 0;
    state_.row = 0;
    restartFromFirstBar();
    state_.stopflag = false;
    state_.barlimit = state_.overbar;
    state_.checkover = false;
    state_.memlimit = kNoMemLimit;
    runPass(song);
    prompts_.showMessage(
        report("Влезло не всё:", state_.barlimit, state_.usedbytes, state_.rowsperbar));
}

}  // namespace chirpomat

/*
 * Moves voice lines between the instrument list, the editor's controls and the templates, and
 * plays an instrument while a preview runs. The controls hold a working copy of one instrument,
 * the one editedInstrument_ names; storeEditedInstrument writes that copy back, so it has to run
 * before showInEditor replaces the copy. editorTemplate_ remembers the lines as they were last
 * filled in, which is how a later store tells untouched template lines from edited ones.
 */
#include <algorithm>
#include <array>

#include "app/application.h"
#include "base/cp1251.h"
#include "base/errors.h"
#include "base/translation.h"
#include "instruments/preview.h"
#include "instruments/voice_line.h"

namespace chirpomat {

namespace {

// One line each, joined with the original's line breaks where it is shown.
constexpr std::array kHelpLines{
    trLater("1-ое число - смещение в полутонах"),
    trLater("2-ое  ...  - минимальный уровень громкости для игры голоса"),
    trLater("3-ое  ...  - байт питча"),
    trLater("4-ое  ...  - задержка перед началом игры голоса"),
    trLater("5-ое  ...  - максимамльное время звучания голоса (0 - вечно)"),
};

}  // namespace

void Application::editInstrument(int index) {
    // Storing first also when the same instrument is chosen again keeps what
    // was typed instead of throwing it away.
    storeEditedInstrument();
    showInEditor(index);
}

// Replaces the editor's contents without storing them first, so a caller that wants to keep what
// was typed must store before calling.
void Application::showInEditor(int index) {
    editedInstrument_ = index;
    controls_.voiceLinesText.clear();
    const Instrument& inst = state_.instruments[index];
    controls_.editedInstrumentName = state_.instruments.names[index];
    controls_.useInstrument = inst.use;
    // lastLine is an inclusive index: 2 shows three lines, and a negative value shows none.
    for (int l = 0; l <= inst.lastLine; ++l)
        controls_.voiceLinesText.push_back(formatVoiceLine(inst.lines[l]));
    const std::string& name = templateNames_[static_cast<std::size_t>(index)];
    editorTemplate_ = EditorTemplate{name, controls_.voiceLinesText};
    // The template its lines came from, else the box's caption: a name left
    // from the instrument before would claim lines it never gave.
    ComboBox& box = controls_.templateChoice;
    const auto item = std::find(box.items.begin(), box.items.end(), name);
    if (!name.empty() && item != box.items.end()) {
        box.select(static_cast<int>(item - box.items.begin()));
    } else {
        // With no item chosen, loadTemplate does nothing, even though the box still shows a name
        // that is missing from its list.
        box.itemIndex = -1;
        box.text = name.empty() ? tr("Биперные Инструменты") : name;
    }
}

void Application::chooseInstrument(int row) {
    controls_.instrumentRows.itemIndex = row;
    // Rows skip instruments without notes, so the row number is not the instrument's index: if
    // only 0 and 33 play, row 1 edits 33. A row outside the list is still recorded as the
    // selection, but the editor keeps its instrument.
    if (row < 0 || static_cast<std::size_t>(row) >= listedInstruments_.size()) return;
    editInstrument(listedInstruments_[row]);
}

void Application::storeEditedInstrument() {
    if (editedInstrument_ == -1) return;
    Instrument& inst = state_.instruments[editedInstrument_];
    inst.use = controls_.useInstrument;
    storeVoiceLines(inst, controls_.voiceLinesText);
    // Lines changed by hand are no longer the template's.
    templateNames_[static_cast<std::size_t>(editedInstrument_)] =
        controls_.voiceLinesText == editorTemplate_.lines ? editorTemplate_.name : std::string();
}

// Fills only the editor; the instrument itself gets these lines at the next storeEditedInstrument.
void Application::loadTemplate() {
    const ComboBox& box = controls_.templateChoice;
    if (box.itemIndex < 0) return;
    controls_.voiceLinesText.clear();
    controls_.voiceLinesText = templates_.load(box.items[box.itemIndex]);
    editorTemplate_ = EditorTemplate{box.items[box.itemIndex], controls_.voiceLinesText};
}

void Application::addTemplate() {
    const auto answer = prompts_.inputBox("Chirpomat", tr("Введите название инструмента"), "");
    if (!answer || answer->empty()) return;
    if (!utf8ToCp1251(*answer)) {
        throw Error(trFormat(
            "Название \"{}\" нельзя сохранить: в нём есть буквы вне кодировки Windows-1251",
            {*answer}));
    }
    // Both encoding checks throw before the box's list or the templates are changed. Lines that do
    // not parse as voice lines are left out, and the others are passed on as typed, not in their
    // converted bytes.
    std::vector<std::string> lines;
    for (const std::string& line : controls_.voiceLinesText) {
        const auto bytes = utf8ToCp1251(line);
        if (!bytes) {
            throw Error(trFormat(
                "Строку \"{}\" нельзя сохранить: в ней есть буквы вне кодировки Windows-1251",
                {line}));
        }
        if (isVoiceLineText(*bytes)) lines.push_back(line);
    }
    controls_.templateChoice.items.push_back(*answer);
    templates_.append(*answer, lines);
}

void Application::showHelp() {
    std::string help;
    for (const char* line : kHelpLines) {
        if (!help.empty()) help += "\r\n";
        help += tr(line);
    }
    prompts_.showMessage(help);
}

void Application::startPreview() {
    const int r = controls_.instrumentRows.itemIndex;
    if (r < 0 || static_cast<std::size_t>(r) >= listedInstruments_.size()) return;
    const PreviewMessages m = previewMessages(listedInstruments_[r]);
    // The program change goes first so that the note already sounds with the chosen instrument.
    midiOut_.sendShortMessage(m.programChange);
    previewNoteOn_ = m.noteOn;
    midiOut_.sendShortMessage(m.noteOn);
}

void Application::stopPreview() {
    // Before the first press there is no note to end.
    if (previewNoteOn_ == 0) return;
    // Built from the remembered note-on rather than the selected row, so the right note ends even
    // if the selection has moved meanwhile.
    midiOut_.sendShortMessage(previewNoteOff(previewNoteOn_));
}

}  // namespace chirpomat

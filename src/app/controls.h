#pragma once

#include <string>
#include <vector>

#include "base/translation.h"
#include "conversion/conversion_settings.h"

namespace chirpomat {

struct ListBox {
    std::vector<std::string> items;
    int itemIndex = -1;

    void clear() {
        items.clear();
        itemIndex = -1;
    }
};

// An editable combo box: `text` is what the edit field shows, a chosen
// item's text or whatever was typed.
struct ComboBox {
    std::vector<std::string> items;
    int itemIndex = -1;
    std::string text;

    void select(int index) {
        itemIndex = index;
        text = index >= 0 ? items[index] : std::string();
    }
    // The chosen item's text; empty when the text was typed instead.
    std::string chosenText() const { return itemIndex >= 0 ? items[itemIndex] : std::string(); }
};

// The values of the main window's controls that the commands read and write.
// The window shows exactly these; the commands never touch a widget. The
// conversion settings' boxes are the page's as well; numbers stay text, as
// typed, until a command reads them.
struct Controls : SettingBoxes {
    ComboBox stepChoice{{}, -1, tr("Скорость")};  // ticks per row, from those Open offers
    bool useInstrument = false;  // "Использовать": the edited instrument is converted
    ListBox instrumentRows;      // the song's instruments, each with how often it is struck
    std::string speedText = tr("Скорость - ");  // the chosen step's playing speed
    std::string editedInstrumentName = tr("Обработка инструментов");  // the editor's caption
    std::vector<std::string> voiceLinesText;  // the edited instrument's voice lines, one a line
    ComboBox templateChoice{{}, -1, tr("Биперные Инструменты")};  // the names in templates.txt
    // The line under the form: what the window did on its own (the song
    // followed on disk, its settings restored), empty when there is nothing to tell.
    std::string statusText;
};

}  // namespace chirpomat

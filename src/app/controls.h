#pragma once

#include <string>
#include <vector>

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
// The window shows exactly these; the commands never touch a widget.
struct Controls {
    std::string edit1 = "0";      // "Начать с такта"
    std::string edit3 = "0";      // "Транспонирование"
    std::string edit8 = "19797";  // "Памяти доступно"
    bool radioButton1 = false;    // "DB/DW"; otherwise ".byte/.word"
    ComboBox comboBox2{{}, -1, "Скорость"};
    int trackBar1 = 0;          // "Смещение выборки", 0 to 99
    bool checkBox1 = false;     // "Использовать"
    bool checkBox2 = true;      // "Барабаны"
    bool checkBox3 = false;     // "Только барабаны"
    bool checkBox4 = false;     // "Преодоление переполнения"
    ListBox listBox1;
    std::string label1 = "Скорость - ";
    std::string groupBox1 = "Обработка инструментов";
    std::vector<std::string> memo2;  // one entry a line
    ComboBox comboBox1{{}, -1, "Биперные Инструменты"};
};

}  // namespace chirpomat

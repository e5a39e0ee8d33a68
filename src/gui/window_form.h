#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSlider>
#include <QWidget>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/application.h"

namespace chirpomat::gui {

class FormWidgets;
class MainWindow;

// A command of the model that a widget runs.
using Command = void (Application::*)();

// What a widget shows of `Controls` and which commands it runs, one kind for
// each way the form uses a widget. Each pairs a widget of a given type with a
// value of the type it can show, so a mismatch does not compile.

// A label with a fixed caption.
struct Caption {
    QLabel FormWidgets::*widget;  // the label
};
// A button that runs `command` when clicked.
struct Click {
    QPushButton FormWidgets::*widget;  // the button
    Command command;                   // run on a click
};
// A button that runs a command of the window itself: one that opens a dialog
// the model knows nothing of.
struct WindowClick {
    QPushButton FormWidgets::*widget;  // the button
    void (MainWindow::*command)();     // run on a click
};
// A button that runs one command when pressed and another when released.
struct Hold {
    QPushButton FormWidgets::*widget;  // the button
    Command press;                     // run when the button goes down
    Command release;                   // run when it comes up again
};
// An edit box for a number kept as typed.
struct TextBox {
    QLineEdit FormWidgets::*widget;  // the edit box
    std::string Controls::*value;    // its text
};
// A check box for a yes-or-no value.
struct Switch {
    QCheckBox FormWidgets::*widget;  // the check box
    bool Controls::*value;           // whether it is checked
};
// A radio button, checked while `value` is `meaning`.
struct Option {
    QRadioButton FormWidgets::*widget;  // the radio button
    ByteDirectives Controls::*value;    // the value its group chooses
    ByteDirectives meaning;             // the value this button stands for
};
// An editable combo box; activating an item runs `command`.
struct Choice {
    QComboBox FormWidgets::*widget;  // the combo box
    ComboBox Controls::*value;       // its items, the chosen one and the text
    Command command;                 // run when an item is activated
};
// A list whose newly chosen row is handed to `command`.
struct Rows {
    QListWidget FormWidgets::*widget;       // the list
    ListBox Controls::*value;               // its rows and the chosen one
    void (Application::*command)(int row);  // run with the row chosen
};
// A slider over 0-99 percent.
struct Percent {
    QSlider FormWidgets::*widget;  // the slider
    int Controls::*value;          // its position
};
// A label that shows a text of the model.
struct Text {
    QLabel FormWidgets::*widget;   // the label
    std::string Controls::*value;  // what it shows
};
// A one-line label for a text of the model that may be longer than the
// label: cut short with "…" there, and whole in its tooltip.
struct Status {
    QLabel FormWidgets::*widget;   // the label
    std::string Controls::*value;  // what it shows
};
// A group box titled with a text of the model, shown as written.
struct Title {
    QGroupBox FormWidgets::*widget;  // the group box
    std::string Controls::*value;    // its title
};
// A memo of lines.
struct Lines {
    QPlainTextEdit FormWidgets::*widget;        // the memo
    std::vector<std::string> Controls::*value;  // its lines
};

// How one widget of the form is bound to the model.
using Binding = std::variant<Caption, Click, WindowClick, Hold, TextBox, Switch, Option, Choice,
                             Rows, Percent, Text, Status, Title, Lines>;

// How a widget departs from the window's usual look.
enum class Look {
    normal,
    smallFont,  // a smaller font, to fit a long caption
    hidden,     // present in the form but never shown
};

// One widget of the original form and what it does.
struct FormControl {
    std::string_view name;  // its name in the original form: its objectName, by which tests find it
    QRect geometry;         // its place in pixels, within its parent
    const char* caption;    // its fixed text (UTF-8), looked up where shown; "" for none
    int tabStop;            // its place in the Tab order, from 1; 0 when Tab passes it by
    Look look;              // how it departs from the usual look
    Binding binding;        // the widget, and what it shows and runs
};

// The original form's widgets, created on the window. The form table in
// window_form.cpp is the one place that says where each goes, what it shows
// and what it runs; everything else reaches the widgets through it.
class FormWidgets {
public:
    // Creates every widget on `window`, not yet placed.
    explicit FormWidgets(QWidget& window) : window_(window) {}
    FormWidgets(const FormWidgets&) = delete;
    FormWidgets& operator=(const FormWidgets&) = delete;

    // The form table: every widget, in the order of the original form.
    static std::span<const FormControl> controls();

    // The widget that `control` describes.
    QWidget& widget(const FormControl& control);

private:
    QWidget& window_;

    // Named for what each widget is for; the original form's names live on
    // only as the table's `name`s. Members in creation order: a child must
    // come after its parent so it is destroyed first.
    QPushButton openButton_{&window_};
    QPushButton convertButton_{&window_};
    // Beyond the original form: the settings search, below Convert.
    QPushButton fitButton_{&window_};
    QListWidget instrumentList_{&window_};
    QLabel stepLabel_{&window_};
    QComboBox stepChoice_{&window_};
    QLabel speedText_{&window_};
    QLabel directivesLabel_{&window_};
    QRadioButton dbOption_{&window_};
    QRadioButton dotByteOption_{&window_};
    QLabel transposeLabel_{&window_};
    QLineEdit transposeEdit_{&window_};
    QLabel budgetLabel_{&window_};
    QLineEdit budgetEdit_{&window_};
    QLabel startBarLabel_{&window_};
    QLineEdit startBarEdit_{&window_};
    QCheckBox takeoverCheck_{&window_};
    QLabel offsetLabel_{&window_};
    QSlider offsetSlider_{Qt::Horizontal, &window_};
    QLabel versionLabel_{&window_};
    QCheckBox drumsCheck_{&window_};
    QCheckBox drumsOnlyCheck_{&window_};
    QGroupBox instrumentEditor_{&window_};
    QCheckBox useInstrumentCheck_{&instrumentEditor_};
    QPushButton previewButton_{&instrumentEditor_};
    QPushButton helpButton_{&instrumentEditor_};
    QComboBox templateChoice_{&instrumentEditor_};
    QPushButton addTemplateButton_{&instrumentEditor_};
    QPlainTextEdit voiceLinesEdit_{&instrumentEditor_};
    QPushButton storeInstrumentButton_{&instrumentEditor_};
    QPushButton clearCountersButton_{&instrumentEditor_};
    // Beyond the original form: what the window did on its own.
    QLabel statusLine_{&window_};
};

}  // namespace chirpomat::gui

/*
 * Describes the whole form as one constant table and checks it while compiling. A row ties a
 * widget to a value of Controls and to commands through member pointers, so the table holds no
 * live object and serves whichever FormWidgets it is applied to. MainWindow walks the rows to read
 * and show values, and widget() turns a row back into the actual widget. A widget that is a member
 * of FormWidgets but has no row is therefore passed over by those walks.
 */
#include "gui/window_form.h"

#include <algorithm>
#include <array>

#include "base/translation.h"
#include "conversion/conversion_settings.h"
#include "gui/main_window.h"

namespace chirpomat::gui {
namespace {

// Whether the widget of `binding` carries a fixed caption: buttons and the
// labels that show nothing of the model.
constexpr bool takesCaption(const Binding& binding) {
    // Text, Status and Title are left out because their text comes from the model at run time. A
    // new binding kind with a fixed caption has to be added here, or captionsFit rejects its rows.
    return std::holds_alternative<Caption>(binding) || std::holds_alternative<Click>(binding) ||
           std::holds_alternative<WindowClick>(binding) || std::holds_alternative<Hold>(binding) ||
           std::holds_alternative<Switch>(binding) || std::holds_alternative<Option>(binding);
}

// True when each row has a caption exactly if its kind takes one.
constexpr bool captionsFit(std::span<const FormControl> form) {
    return std::all_of(form.begin(), form.end(), [](const FormControl& control) {
        // The two sides must differ. A button with a caption gives false != true and passes; a
        // list without one gives true != false and passes; a button with an empty caption gives
        // true != true and fails. The caption must not be null, as its first character is read.
        return (control.caption[0] == '\0') != takesCaption(control.binding);
    });
}

// Compares each row with those after it, so every pair is looked at once. Names become object
// names, and a lookup by a shared name could not tell two widgets apart.
constexpr bool namesAreUnique(std::span<const FormControl> form) {
    for (std::size_t i = 0; i < form.size(); ++i) {
        for (std::size_t j = i + 1; j < form.size(); ++j) {
            if (form[i].name == form[j].name) return false;
        }
    }
    return true;
}

// Tab must visit each stop once: the stops are 1, 2, ... with none left out.
constexpr bool tabStopsFormAChain(std::span<const FormControl> form) {
    // Rows with 0 are outside the chain and do not count. Hidden widgets do count when they have a
    // number, as the two hidden buttons with 9 and 10 do.
    const auto stops = std::count_if(
        form.begin(), form.end(), [](const FormControl& control) { return control.tabStop != 0; });
    // With n stops, finding exactly one holder for each of 1 to n leaves no stop over for a number
    // outside that range. Stops 1, 2, 4 make n = 3 and fail at 3, which nobody holds; stops 1, 1,
    // 2 fail at 1, which has two holders. Taking a stop out of the middle thus means renumbering
    // the later ones.
    for (int stop = 1; stop <= stops; ++stop) {
        const auto holders = std::count_if(
            form.begin(), form.end(), [stop](const FormControl& c) { return c.tabStop == stop; });
        if (holders != 1) return false;
    }
    return true;
}

// The caption of the conversion setting `key`, the page's as well.
constexpr const char* caption(std::string_view key) { return conversionSetting(key).caption; }

}  // namespace

// The array size must follow the number of rows. Too many rows do not compile, and a size too
// large leaves a blank row whose null caption captionsFit cannot read in a constant expression, so
// that stops the build as well. Positions are relative to the parent given in the class: CheckBox1
// at 8, 16 inside GroupBox1 at 392, 40 lies at 400, 56 in the window, while StatusLine is a child
// of the window again.
std::span<const FormControl> FormWidgets::controls() {
    using enum Look;
    using W = FormWidgets;
    using C = Controls;
    using A = Application;
    // Laid out by hand as a table: a widget a row, with what it shows and
    // runs on the line below.
    // clang-format off
    static constexpr std::array<FormControl, 32> kForm{{
        {"Button2",      {8, 8, 75, 25},      trLater("Открыть"),                      2,  normal,
         Click{&W::openButton_, &A::openSong}},
        {"Button1",      {120, 8, 113, 25},   trLater("Конвертировать"),               1,  normal,
         Click{&W::convertButton_, &A::convert}},
        // Beyond the original form: the list gives up the room for it. Last
        // in the Tab order, so the original controls keep theirs.
        {"FitButton",    {120, 38, 113, 25},  trLater("Подобрать…"),                   22, normal,
         WindowClick{&W::fitButton_, &MainWindow::fit}},
        {"ListBox1",     {8, 68, 225, 237},   "",                             18, normal,
         Rows{&W::instrumentList_, &C::instrumentRows, &A::chooseInstrument}},

        {"Label2",       {240, 8, 48, 13},    caption("step"),                         0,  normal,
         Caption{&W::stepLabel_}},
        {"ComboBox2",    {240, 24, 121, 21},  "",                             3,  normal,
         Choice{&W::stepChoice_, &C::stepChoice, &A::showStepSpeed}},
        // Wide enough for the speed caption, which replaces the short start text.
        {"Label1",       {240, 48, 145, 13},  "",                             0,  normal,
         Text{&W::speedText_, &C::speedText}},
        {"Label3",       {240, 64, 110, 13},  caption("directives"),                   0,  normal,
         Caption{&W::directivesLabel_}},
        {"RadioButton1", {240, 80, 57, 17},   "DB/DW",                        4,  normal,
         Option{&W::dbOption_, &C::byteDirectives, ByteDirectives::db}},
        {"RadioButton2", {304, 80, 81, 17},   ".byte/.word",                  5,  normal,
         Option{&W::dotByteOption_, &C::byteDirectives, ByteDirectives::dotByte}},

        {"Label4",       {240, 104, 97, 13},  caption("transposition"),                0,  normal,
         Caption{&W::transposeLabel_}},
        {"Edit3",        {240, 120, 145, 21}, "",                             6,  normal,
         TextBox{&W::transposeEdit_, &C::transposeText}},
        {"Label5",       {240, 152, 88, 13},  caption("budget"),                       0,  normal,
         Caption{&W::budgetLabel_}},
        {"Edit8",        {336, 152, 49, 21},  "",                             19, normal,
         TextBox{&W::budgetEdit_, &C::budgetText}},
        {"Label6",       {240, 184, 76, 13},  caption("start_bar"),                    0,  normal,
         Caption{&W::startBarLabel_}},
        {"Edit1",        {336, 176, 49, 21},  "",                             15, normal,
         TextBox{&W::startBarEdit_, &C::startBarText}},
        {"CheckBox4",    {240, 208, 145, 17}, caption("takeover"),                     20, smallFont,
         Switch{&W::takeoverCheck_, &C::takeover}},

        {"Label7",       {256, 240, 101, 13}, caption("offset"),                       0,  normal,
         Caption{&W::offsetLabel_}},
        {"TrackBar1",    {232, 256, 161, 25}, "",                             21, normal,
         Percent{&W::offsetSlider_, &C::offsetPercent}},
        {"Label8",       {240, 296, 136, 13}, "Chirpomat " CHIRPOMAT_VERSION, 0,  normal,
         Caption{&W::versionLabel_}},

        {"CheckBox2",    {392, 16, 73, 17},   caption("drums"),                        16, normal,
         Switch{&W::drumsCheck_, &C::drums}},
        {"CheckBox3",    {464, 16, 137, 17},  caption("drums_only"),                   17, normal,
         Switch{&W::drumsOnlyCheck_, &C::drumsOnly}},

        // The instrument editor; the rows after it are placed within it.
        {"GroupBox1",    {392, 40, 241, 265}, "",                             0,  normal,
         Title{&W::instrumentEditor_, &C::editedInstrumentName}},
        {"CheckBox1",    {8, 16, 92, 17},     trLater("Использовать"),                 7,  normal,
         Switch{&W::useInstrumentCheck_, &C::useInstrument}},
        {"Button8",      {104, 16, 33, 17},   trLater("Тест"),                         11, normal,
         Hold{&W::previewButton_, &A::startPreview, &A::stopPreview}},
        {"Button3",      {176, 16, 57, 17},   trLater("Справка"),                      14, normal,
         Click{&W::helpButton_, &A::showHelp}},
        {"ComboBox1",    {8, 32, 169, 21},    "",                             12, normal,
         Choice{&W::templateChoice_, &C::templateChoice, &A::loadTemplate}},
        {"Button4",      {176, 32, 57, 17},   trLater("Добавить"),                     13, normal,
         Click{&W::addTemplateButton_, &A::addTemplate}},
        {"Memo2",        {8, 56, 225, 201},   "",                             8,  normal,
         Lines{&W::voiceLinesEdit_, &C::voiceLinesText}},
        {"Button7",      {8, 56, 41, 17},     trLater("Сохр."),                        9,  hidden,
         Click{&W::storeInstrumentButton_, &A::storeEditedInstrument}},
        {"Button6",      {48, 56, 99, 17},    trLater("Очистить всё"),                 10, hidden,
         Click{&W::clearCountersButton_, &A::clearCounters}},

        // Beyond the original form, in a strip added below it.
        {"StatusLine",   {8, 312, 625, 17},   "",                             0,  normal,
         Status{&W::statusLine_, &C::statusText}},
    }};
    // clang-format on
    static_assert(namesAreUnique(kForm));
    static_assert(captionsFit(kForm),
                  "buttons and fixed labels need a caption, nothing else has one");
    // The table uses 1 to 22, so a new last stop takes 23.
    static_assert(tabStopsFormAChain(kForm));
    // The table is static, so the span stays valid after the return and callers may keep it.
    return kForm;
}

// Works for every binding kind because each has a member pointer called widget; a new kind needs
// one too. The result refers to a member of this object and must not outlive it.
QWidget& FormWidgets::widget(const FormControl& control) {
    // The return type is spelled out because std::visit needs the same type from every
    // alternative, while the members are labels, buttons, boxes and so on. It also makes the
    // lambda return a reference, as widgets cannot be copied.
    return std::visit([this](const auto& binding) -> QWidget& { return this->*binding.widget; },
                      control.binding);
}

}  // namespace chirpomat::gui

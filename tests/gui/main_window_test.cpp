/*
 * Drives the main window as a person would, by clicks, keys and typed text, and checks what its
 * controls show afterwards, what the scripted prompts were told, which files appear in the scratch
 * directory and which MIDI messages go out. The answers a prompt will give are queued before the
 * click that asks for them. Tests on WindowTest get a window that is already started; the locale
 * tests and the saved settings test make their own, because the locale or the files have to be in
 * place before the window starts.
 */
#include "gui/main_window.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <clocale>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base/translation.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/main_window_fixture.h"
#include "support/recording_midi_out.h"
#include "support/recording_sound_output.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"

namespace chirpomat::test {
namespace {

// The row names, step count, speed percentages and budget outcomes expected below all belong to
// this song, so another song here means new expectations throughout.
const std::filesystem::path kSong = std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs/d_e1m8.mid";

// The started window in a scratch directory, with the song opened on demand.
class WindowTest : public MainWindowFixture {
protected:
    void openSong() { openFile(kSong); }

    // Chooses the row that shows `text` as a person does: a click on it.
    void chooseRow(const QString& text) {
        auto& list = control<QListWidget>("ListBox1");
        // Matches the start of the row, so "Pad 2" finds "Pad 2 (warm)", and the first hit wins
        // when several rows begin alike.
        const auto found = list.findItems(text, Qt::MatchStartsWith);
        if (found.isEmpty()) throw std::runtime_error("no row " + text.toStdString());
        const QRect rect = list.visualItemRect(found.front());
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport
        // rather than to the list. Nothing scrolls here, so the row has to be in view.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Picks an item of a closed combo box with the keyboard, as activating
    // it by hand does.
    void chooseItem(std::string_view name, const QString& text) {
        auto& box = control<QComboBox>(name);
        const int target = box.findText(text);
        if (target < 0) throw std::runtime_error("no item " + text.toStdString());
        box.setFocus();
        // Bounded, so a window that loses the choice fails instead of hanging.
        for (int step = 0; step <= box.count() && box.currentIndex() != target; ++step) {
            // Each key moves one item towards the target. With no item chosen the index is -1,
            // below any target, so the first key is Down. A target that is already current gets no
            // key at all, and so nothing is activated.
            QTest::keyClick(&box, box.currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        }
    }

    QString memoText() { return control<QPlainTextEdit>("Memo2").toPlainText(); }
    void typeIntoMemo(const QString& text) { control<QPlainTextEdit>("Memo2").setPlainText(text); }
};

// What a caption needs to be read whole in the fonts of this machine.
int neededWidth(const QWidget& widget) {
    // A button's size hint may include a minimum width set by the style, which would demand more
    // than the caption needs. So the text is measured and the margin added on both sides: a
    // caption of 70 pixels with a margin of 6 needs 82.
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return button->fontMetrics().horizontalAdvance(button->text()) +
               2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    }
    // For labels, check boxes and radio buttons the size hint already covers the text and any
    // indicator beside it.
    return widget.sizeHint().width();
}

// Every named button and label of `window` shows its caption whole.
void expectCaptionsFit(const QWidget& window) {
    int checked = 0;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Widgets without a name include those Qt creates inside its own controls, which are not
        // part of the form.
        if (widget->objectName().isEmpty()) continue;
        if (!qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QLabel*>(widget)) {
            continue;
        }
        ++checked;
        EXPECT_LE(neededWidth(*widget), widget->width()) << widget->objectName().toStdString();
        EXPECT_LE(widget->fontMetrics().height(), widget->height())
            << widget->objectName().toStdString();
    }
    // Without this, a window in which the loop found no named button or label would pass.
    EXPECT_GT(checked, 0);
}

TEST_F(WindowTest, EveryCaptionFitsItsControl) {
    // The speed caption replaces Label1's short start text after Open.
    control<QLabel>("Label1").setText(QStringLiteral("Скорость:  100% от оригинала"));
    expectCaptionsFit(window);
}

// The window made under the messages locale `Locale` names, with the
// catalogue the build compiled; the messages go back to the C locale
// afterwards.
template <const char* Locale>
class WindowInLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns null when the locale is not installed. The skip leaves SetUp before a
        // window is made and the test body does not run, but TearDown still does, so it has to
        // cope with an empty `window`.
        if (std::setlocale(LC_MESSAGES, Locale) == nullptr) {
            GTEST_SKIP() << "this machine has no " << Locale << " locale";
        }
        ::bindtextdomain(kTextDomain, CHIRPOMAT_BUILD_LOCALE_DIR);
        ::bind_textdomain_codeset(kTextDomain, "UTF-8");
        window.emplace(prompts, midi, sound);
        window->start();
        window->show();
    }
    void TearDown() override {
        // The window goes first, while the locale it was made under still holds. The locale
        // belongs to the whole process, so leaving it set would change the texts that later tests
        // see.
        window.reset();
        std::setlocale(LC_MESSAGES, "C");
    }

    ScratchDir scratch;
    ScriptedPrompts prompts;
    RecordingMidiOut midi;
    RecordingSoundOutput sound;
    // Optional, so that the window can be made in SetUp after the locale is set, and not together
    // with the fixture. Declared last, so that it is destroyed before the prompts and outputs it
    // works with.
    std::optional<gui::MainWindow> window;
};

// Named arrays, because a string literal cannot be the argument of a `const char*` template
// parameter.
constexpr char kEnglish[] = "en_US.UTF-8";
constexpr char kRussian[] = "ru_RU.UTF-8";
using EnglishWindowTest = WindowInLocaleTest<kEnglish>;
using RussianWindowTest = WindowInLocaleTest<kRussian>;

// Two things must hold at once: the English captions are shown whole, and widening their controls
// leaves the boxes without captions exactly where the form has them, such as Edit8 at (336, 152)
// with a size of 49 by 21.
TEST_F(EnglishWindowTest, LongerCaptionsWidenTheirControlsAndNothingElseMoves) {
    const auto* convert = window->findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->text(), QStringLiteral("Convert"));
    expectCaptionsFit(*window);
    // Widgets without a caption keep the form's boxes.
    const auto* budget = window->findChild<QLineEdit*>(QStringLiteral("Edit8"));
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(budget->geometry(), QRect(336, 152, 49, 21));
    const auto* rows = window->findChild<QListWidget*>(QStringLiteral("ListBox1"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->geometry(), QRect(8, 68, 225, 237));
}

// The window's captions are the Russian originals; what the window shows
// from texts written in English, such as an error, is in Russian too.
TEST_F(RussianWindowTest, CaptionsStayTheOriginalsAndErrorsAreRussian) {
    const auto* convert = window->findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->text(), QStringLiteral("Конвертировать"));
    expectCaptionsFit(*window);

    // The scratch directory has no such file, so the name is accepted by the prompt and the
    // failure comes from opening it.
    prompts.fileAnswers.push_back("missing.mid");
    auto* open = window->findChild<QPushButton*>(QStringLiteral("Button2"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_EQ(prompts.errors.size(), 1U);
    EXPECT_NE(prompts.errors.front().find("Файл не найден"), std::string::npos)
        << prompts.errors.front();
}

TEST_F(WindowTest, TabVisitsTheControlsInTheirOrder) {
    window.activateWindow();
    // Until the window is active, QApplication::focusWidget() may be null and the walk below could
    // not begin.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    control<QPushButton>("Button1").setFocus();
    QStringList visited;
    // The window has 19 Tab stops; the twentieth visit shows that the chain closes and returns to
    // Button1.
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // An editable combo box hands its focus to its unnamed edit field.
        while (focus->objectName().isEmpty() && focus->parentWidget() != nullptr) {
            focus = focus->parentWidget();
        }
        visited.push_back(focus->objectName());
        // The key goes to the widget that really has the focus, which may be the unnamed edit
        // field and not the named parent just recorded.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // RadioButton1 is absent because exclusive radio buttons share one Tab stop, the checked one.
    // Memo2 has to pass Tab on instead of inserting it, or the walk would stay there.
    const QStringList expected = {"Button1",   "Button2",   "ComboBox2", "RadioButton2", "Edit3",
                                  "CheckBox1", "Memo2",     "Button8",   "ComboBox1",    "Button4",
                                  "Button3",   "Edit1",     "CheckBox2", "CheckBox3",    "ListBox1",
                                  "Edit8",     "CheckBox4", "TrackBar1", "FitButton",    "Button1"};
    EXPECT_EQ(visited.join(' ').toStdString(), expected.join(' ').toStdString());
}

TEST(WindowStart, ShowsTheSavedSettingsAndTemplates) {
    ScratchDir scratch;
    // Both files must exist before start(), which reads them from the working directory. Here the
    // first line is the budget for Edit8 and the second, 0, selects RadioButton1.
    writeBytes("set.txt", {'5', '0', '0', '\r', '\n', '0', '\r', '\n'});
    // A line beginning with `*` names a template, and the line after it is a voice of five
    // numbers. The star is not part of the name the list shows.
    writeBytes("templates.txt", {'*', 'b', 'a', 's', 's', '\r', '\n', '1', '.', '0', '.', '0', '.',
                                 '0', '.', '0', '\r', '\n'});
    ScriptedPrompts prompts;
    SilentMidiOut midi;
    RecordingSoundOutput sound;
    gui::MainWindow window(prompts, midi, sound);
    window.start();

    EXPECT_EQ(window.findChild<QLineEdit*>("Edit8")->text(), "500");
    EXPECT_TRUE(window.findChild<QRadioButton*>("RadioButton1")->isChecked());
    EXPECT_FALSE(window.findChild<QRadioButton*>("RadioButton2")->isChecked());
    auto* templates = window.findChild<QComboBox*>("ComboBox1");
    ASSERT_EQ(templates->count(), 1);
    EXPECT_EQ(templates->itemText(0), "bass");
    // The box shows its own heading although "bass" is in its list: loading templates chooses none
    // of them.
    EXPECT_EQ(templates->currentText(), "Биперные Инструменты");
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(WindowTest, OpenListsTheInstrumentsAndOffersTheClosestStep) {
    openSong();

    // An empty queue shows that Open really asked for a file and used the answer.
    EXPECT_TRUE(prompts.fileAnswers.empty());
    EXPECT_TRUE(prompts.errors.empty());
    const auto& list = control<QListWidget>("ListBox1");
    ASSERT_EQ(list.count(), 10);
    EXPECT_EQ(list.item(0)->text(), "Electric Piano 1");
    EXPECT_EQ(list.item(5)->text(), "[D] Bass Drum 1");
    const auto& steps = control<QComboBox>("ComboBox2");
    EXPECT_EQ(steps.count(), 24);
    EXPECT_EQ(steps.currentText(), "60");
    EXPECT_EQ(control<QLabel>("Label1").text(), "Скорость:  104% от оригинала");
}

TEST_F(WindowTest, CancelledOpenLeavesTheListEmpty) {
    // No file answer is queued, which stands for a person who cancels the dialog.
    click("Button2");
    EXPECT_EQ(control<QListWidget>("ListBox1").count(), 0);
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(WindowTest, ChoosingAStepShowsItsSpeed) {
    openSong();
    chooseItem("ComboBox2", "120");
    // The speed grows with the step: 120 is twice the offered 60, so 104% becomes 208%.
    EXPECT_EQ(control<QLabel>("Label1").text(), "Скорость:  208% от оригинала");
}

TEST_F(WindowTest, ChoosingARowPutsTheInstrumentInTheEditor) {
    openSong();
    chooseRow("Choir Aahs");

    EXPECT_EQ(control<QGroupBox>("GroupBox1").title(), "Choir Aahs");
    EXPECT_TRUE(control<QCheckBox>("CheckBox1").isChecked());
    EXPECT_EQ(memoText(), "0.0.0.0.0");
}

TEST_F(WindowTest, EditedVoiceLinesAreKeptWhenAnotherRowIsChosen) {
    openSong();
    chooseRow("Choir Aahs");
    typeIntoMemo("0.0.0.0.0\n12.10.0.2.0\n");
    // The box is checked for a freshly opened song, so one click clears it, and the cleared state
    // has to survive the change of rows too.
    QTest::mouseClick(&control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    chooseRow("Pad 2");
    EXPECT_EQ(control<QGroupBox>("GroupBox1").title(), "Pad 2 (warm)");
    chooseRow("Choir Aahs");

    // The line break typed after the last voice is gone, so the comparison is with the lines
    // alone.
    EXPECT_EQ(memoText(), "0.0.0.0.0\n12.10.0.2.0");
    EXPECT_FALSE(control<QCheckBox>("CheckBox1").isChecked());
}

struct BudgetCase {
    const char* name;
    // Kept as text because it is typed into Edit8 and expected back unchanged in set.txt.
    const char* budget;
    const char* heading;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

// WindowTest already brings the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring that base a second time.
class WindowConvertTest : public WindowTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(WindowConvertTest, ReportsWhetherTheSongFitAndWritesItsFiles) {
    openSong();
    chooseRow("Choir Aahs");
    typeIntoMemo("0.0.0.0.0\n12.0.0.0.0");
    setEdit("Edit8", GetParam().budget);
    QString firstRowDuringReport;
    // Runs while the report is being shown, the one moment at which the row's text can be caught
    // for the check below.
    prompts.duringMessage = [&] {
        firstRowDuringReport = control<QListWidget>("ListBox1").item(0)->text();
    };
    click("Button1");

    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages.front().starts_with(std::string(GetParam().heading) + "\r\n"))
        << prompts.messages.front();
    // Expected in both cases: the file is written even when the song did not fit.
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "music.asm"));
    // The same two lines the window reads at its next start, the budget and the radio choice, for
    // example "1000", then "1".
    EXPECT_EQ(readText(scratch.path() / "set.txt"), std::string(GetParam().budget) + "\r\n1\r\n");
    // The report is read over rows that already tell how often each
    // instrument was struck.
    EXPECT_TRUE(firstRowDuringReport.startsWith("Electric Piano 1  -  "))
        << firstRowDuringReport.toStdString();
    EXPECT_EQ(memoText(), "0.0.0.0.0\n12.0.0.0.0");
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, WindowConvertTest,
    ::testing::Values(BudgetCase{.name = "Fits", .budget = "19797", .heading = "Влезло всё:"},
                      BudgetCase{
                          .name = "DoesNotFit", .budget = "1000", .heading = "Влезло не всё:"}),
    CaseName{});

TEST_F(WindowTest, BadBudgetShowsTheErrorAndTheWindowGoesOn) {
    openSong();
    setEdit("Edit8", "abc");
    click("Button1");
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"'abc' is not a valid integer value"});
    // The bad budget ends the conversion before any report, so the single message counted below
    // comes from the second click.
    EXPECT_TRUE(prompts.messages.empty());

    setEdit("Edit8", "19797");
    click("Button1");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages.front().starts_with("Влезло всё:"));
}

struct PreviewCase {
    const char* name;
    const char* row;
    // Each value is one short MIDI message with the status in its lowest byte. 0x04C0 selects
    // program 4 on channel 0; 0x7F3090 is note on (0x90) for note 0x30 at velocity 0x7F, and
    // 0x7F3080 is its note off. The drum case does the same on channel 9, where the note 0x24
    // picks the drum.
    std::vector<std::uint32_t> sent;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class WindowPreviewTest : public WindowTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(WindowPreviewTest, PressingTestPlaysTheRowAndReleasingEndsIt) {
    openSong();
    chooseRow(GetParam().row);
    auto& test = control<QPushButton>("Button8");
    QTest::mousePress(&test, Qt::LeftButton);
    // Two so far, the program change and the note on; the note off must wait for the release.
    EXPECT_EQ(midi.sent.size(), 2u) << "the note sounds while the button is held";
    QTest::mouseRelease(&test, Qt::LeftButton);
    EXPECT_EQ(midi.sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowPreviewTest,
                         ::testing::Values(PreviewCase{.name = "Melodic",
                                                       .row = "Electric Piano 1",
                                                       .sent = {0x04C0, 0x7F3090, 0x7F3080}},
                                           PreviewCase{.name = "Drum",
                                                       .row = "[D] Bass Drum 1",
                                                       .sent = {0x00C9, 0x7F2499, 0x7F2489}}),
                         CaseName{});

TEST_F(WindowTest, SavedTemplateCanBeChosenLater) {
    openSong();
    chooseRow("Choir Aahs");
    typeIntoMemo("5.0.0.0.0\n-12.20.0.0.0");
    prompts.inputAnswers.push_back("choir");
    click("Button4");
    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    // Index 0, because the scratch directory held no templates before this one was saved.
    EXPECT_EQ(control<QComboBox>("ComboBox1").findText("choir"), 0);

    // Emptied first, so that the text found afterwards can only have come from the template.
    typeIntoMemo("");
    chooseItem("ComboBox1", "choir");
    EXPECT_EQ(memoText(), "5.0.0.0.0\n-12.20.0.0.0");
}

}  // namespace
}  // namespace chirpomat::test

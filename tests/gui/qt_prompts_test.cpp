/*
 * Runs the real Qt dialogs behind the prompts and answers them from code. A prompt blocks until
 * its dialog closes, so each test first schedules an action with whenShown, then calls the prompt;
 * the action copies what the dialog shows into local variables and closes it, and the checks
 * follow once the call has returned. An answer given ahead is the exception, as no dialog opens
 * for it.
 */
#include "gui/qt_prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"

namespace chirpomat::test {
namespace {

// Runs `act` on the dialog of type T once it is shown modally; the prompt
// under test is blocked in its own event loop until then.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> act) {
    // The timer fires inside the event loop the dialog runs. The callback holds its own copy of
    // `act`, since whenShown has returned by then; whatever `act` refers to must live until the
    // prompt returns.
    QTimer::singleShot(10, [act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            act(*dialog);
        } else {
            // No dialog yet, or one of another type: look again in another 10 ms.
            whenShown<Dialog>(act);
        }
    });
}

// Copies of what the box showed, because the box may be gone when the checks run. If the action
// never ran, the empty title and the 0 buttons fail them.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

struct BoxCase {
    const char* name;
    // A pointer to the member function, so one test body serves both kinds of box.
    void (gui::QtPrompts::*show)(std::string_view);
    QMessageBox::Icon icon;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class QtPromptsBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(QtPromptsBoxTest, ShowsTheTextUnderTheProgramTitleWithOneButton) {
    gui::QtPrompts prompts;
    BoxSeen seen;
    whenShown<QMessageBox>([&seen](QMessageBox& box) {
        seen = {.title = box.windowTitle(),
                .text = box.text(),
                .icon = box.icon(),
                .buttons = static_cast<int>(box.buttons().size())};
        // Closes the box; without it the prompt would go on waiting.
        box.accept();
    });
    (prompts.*GetParam().show)("Влезло всё:\r\n66 тактов <b>");

    EXPECT_EQ(seen.title, "Chirpomat");
    // The report's "\r\n" arrives as a plain "\n", while "<b>" is passed on unchanged.
    EXPECT_EQ(seen.text, "Влезло всё:\n66 тактов <b>");
    EXPECT_EQ(seen.icon, GetParam().icon);
    EXPECT_EQ(seen.buttons, 1);
}

INSTANTIATE_TEST_SUITE_P(Boxes, QtPromptsBoxTest,
                         ::testing::Values(BoxCase{.name = "message",
                                                   .show = &gui::QtPrompts::showMessage,
                                                   .icon = QMessageBox::NoIcon},
                                           BoxCase{.name = "error",
                                                   .show = &gui::QtPrompts::showError,
                                                   .icon = QMessageBox::Critical}),
                         CaseName{});

TEST(QtPromptsFileDialog, StartsInTheWorkingDirectoryAndLeavesItThere) {
    ScratchDir scratch;
    std::filesystem::create_directory("songs");
    // Empty is enough: the file is only chosen here, not read.
    writeBytes("songs/tune.mid", {});
    gui::QtPrompts prompts;

    QString startedIn;
    QStringList filters;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        // Read before setDirectory below moves the dialog elsewhere.
        startedIn = dialog.directory().absolutePath();
        filters = dialog.nameFilters();
        dialog.setDirectory(QString::fromStdString((scratch.path() / "songs").string()));
        dialog.selectFile(QStringLiteral("tune.mid"));
        // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
        // the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen = prompts.chooseMidiFile();

    // The scratch path may lead through symbolic links, so its resolved form is compared.
    EXPECT_EQ(startedIn.toStdString(), std::filesystem::canonical(scratch.path()).string());
    EXPECT_EQ(filters, (QStringList{"MIDI файлы (*.mid)", "Все файлы (*)"}));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(std::filesystem::equivalent(*chosen, scratch.path() / "songs/tune.mid"));
    // Browsing to "songs" in the dialog must not move the process, which reads and writes its
    // files relative to this directory.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), scratch.path()));
}

TEST(QtPromptsFileDialog, AnAnswerGivenAheadIsUsedOnceThenThePersonIsAsked) {
    gui::QtPrompts prompts;
    prompts.answerNextFileDialog("/songs/tune.mid");
    EXPECT_EQ(prompts.chooseMidiFile(), "/songs/tune.mid");

    bool asked = false;
    whenShown<QFileDialog>([&asked](QFileDialog& dialog) {
        asked = true;
        dialog.reject();
    });
    EXPECT_EQ(prompts.chooseMidiFile(), std::nullopt);
    // An empty result alone would not prove that a dialog was shown.
    EXPECT_TRUE(asked);
}

TEST(QtPromptsInputBox, ShowsCaptionPromptAndInitialTextAndReturnsTheAnswer) {
    gui::QtPrompts prompts;
    QString title, label, initial;
    whenShown<QInputDialog>([&](QInputDialog& dialog) {
        title = dialog.windowTitle();
        label = dialog.labelText();
        // Taken before the new text replaces it.
        initial = dialog.textValue();
        dialog.setTextValue(QStringLiteral("Хор"));
        dialog.accept();
    });
    EXPECT_EQ(prompts.inputBox("Chirpomat", "Введите название инструмента", "bass"), "Хор");
    EXPECT_EQ(title, "Chirpomat");
    EXPECT_EQ(label, "Введите название инструмента");
    EXPECT_EQ(initial, "bass");

    whenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    // Cancelling gives no value at all, which keeps it apart from an empty text that was accepted.
    EXPECT_EQ(prompts.inputBox("Chirpomat", "Введите название инструмента", ""), std::nullopt);
}

}  // namespace
}  // namespace chirpomat::test

#include "gui/fit_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/main_window_fixture.h"

namespace chirpomat::test {
namespace {

const std::filesystem::path kSong = std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs/d_e4m3.mid";

// Bounds a wait for the search, so a search that never ends fails the test
// instead of hanging it; far beyond what the search takes even on a loaded machine.
constexpr int kSearchBoundMs = 120'000;

class FitDialogTest : public MainWindowFixture {
protected:
    // Opens the song, starting from a transposition the search should improve on.
    FitDialogTest() {
        openFile(kSong);
        setEdit("Edit3", "-24");
    }

    // Presses Fit… and returns the dialog it opened.
    gui::FitDialog& startSearch() {
        click("FitButton");
        if (!prompts.errors.empty()) throw std::runtime_error(prompts.errors.back());
        auto* dialog = window.findChild<gui::FitDialog*>();
        if (dialog == nullptr) throw std::runtime_error("Fit… opened no dialog");
        return *dialog;
    }

    ConversionRequest requestShown() {
        std::optional<FitStart> start;
        EXPECT_TRUE(
            window.application().dispatch([&] { start = window.application().fitStart(); }));
        return start ? start->request : ConversionRequest{};
    }
};

TEST_F(FitDialogTest, TheChosenCandidateGoesIntoEveryControl) {
    gui::FitDialog& dialog = startSearch();
    // Fit… read the boxes into the model, so it now holds what the search started from.
    const ConversionRequest before = requestShown();
    EXPECT_TRUE(dialog.isVisible());
    auto& list = test::control<QTreeWidget>(dialog, "FitCandidates");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.searching(), kSearchBoundMs);
    ASSERT_TRUE(dialog.ranking().has_value());
    ASSERT_GT(list.topLevelItemCount(), 0);
    EXPECT_EQ(list.topLevelItemCount(),
              std::min<int>(10, static_cast<int>(dialog.ranking()->candidates.size())));
    const ConversionRequest best = dialog.ranking()->candidates.front().request;
    ASSERT_NE(best, before) << "the start was to be improved on";
    const auto& progress = test::control<QProgressBar>(dialog, "FitProgress");
    EXPECT_GT(progress.value(), 0) << "the search's count reached the bar";

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.topLevelItem(0)).center());
    test::click(dialog, "FitApply");

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    // What the person sees...
    EXPECT_EQ(control<QLineEdit>("Edit3").text().toStdString(), std::to_string(best.transposition));
    EXPECT_EQ(control<QComboBox>("ComboBox2").currentText().toStdString(),
              std::to_string(best.step.value_or(0)));
    EXPECT_EQ(control<QCheckBox>("CheckBox4").isChecked(), best.takeover);
    // ...and everything the next Convert reads from the window, instruments too.
    EXPECT_EQ(requestShown(), best);
}

TEST_F(FitDialogTest, CancelClosesAtOnceAndTheSearchStops) {
    gui::FitDialog& dialog = startSearch();
    const QPointer<gui::FitDialog> alive(&dialog);
    test::click(dialog, "FitCancel");
    EXPECT_FALSE(dialog.isVisible()) << "closed without waiting for the search";
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.searching(), kSearchBoundMs);
    ASSERT_TRUE(dialog.ranking().has_value());
    EXPECT_TRUE(dialog.ranking()->stopped);
    EXPECT_EQ(control<QLineEdit>("Edit3").text(), QStringLiteral("-24")) << "nothing applied";

    // The window goes on: another search starts in place of the stopped one.
    gui::FitDialog& again = startSearch();
    EXPECT_TRUE(alive.isNull());
    test::click(again, "FitCancel");
}

// The speeds of the candidates the dialog's search found, slowest first, each
// once; not the start's ("as now"), which is a candidate at any speed.
std::vector<std::int64_t> speedsFound(const gui::FitDialog& dialog) {
    std::vector<std::int64_t> speeds;
    for (const FitCandidate& c : dialog.ranking()->candidates) {
        if (!c.changes.empty()) speeds.push_back(c.outcome.speed);
    }
    std::ranges::sort(speeds);
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());
    return speeds;
}

// d_e4m3 offers 18%, 37%, 74%, 147%, 294% and 589% of its speed: none within
// the default band, 74% nearest it.
TEST_F(FitDialogTest, KeepsTheSongsSpeedWithinTheBandItShows) {
    gui::FitDialog& dialog = startSearch();
    auto& keepSpeed = test::control<QCheckBox>(dialog, "FitKeepSpeed");
    auto& slowest = test::control<QSpinBox>(dialog, "FitSlowestSpeed");
    auto& fastest = test::control<QSpinBox>(dialog, "FitFastestSpeed");
    EXPECT_TRUE(keepSpeed.isChecked());
    EXPECT_EQ(slowest.value(), kSlowestKeptSpeed);
    EXPECT_EQ(fastest.value(), kFastestKeptSpeed);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.searching(), kSearchBoundMs);
    ASSERT_TRUE(dialog.ranking().has_value());
    EXPECT_EQ(speedsFound(dialog), std::vector<std::int64_t>{74});
    const auto& list = test::control<QTreeWidget>(dialog, "FitCandidates");
    ASSERT_GT(list.topLevelItemCount(), 0);
    EXPECT_EQ(list.topLevelItem(0)->text(4), QStringLiteral("74%, 3:21 из 2:28"));

    // At once, while the search it starts still runs: what that one still
    // tells must not land in the next one's list.
    fastest.setValue(300);
    slowest.setValue(100);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.searching(), kSearchBoundMs);
    ASSERT_TRUE(dialog.ranking().has_value());
    EXPECT_FALSE(dialog.ranking()->stopped);
    EXPECT_EQ(speedsFound(dialog), (std::vector<std::int64_t>{147, 294}));

    // One end past the other takes it along: the band is never empty.
    slowest.setValue(400);
    EXPECT_EQ(fastest.value(), 400);

    keepSpeed.click();
    EXPECT_FALSE(slowest.isEnabled());
    EXPECT_FALSE(dialog.ranking().has_value()) << "the kept list went with the switch";
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.searching(), kSearchBoundMs);
    ASSERT_TRUE(dialog.ranking().has_value());
    EXPECT_GT(speedsFound(dialog).size(), 2U) << "every step the song offers";
}

TEST_F(FitDialogTest, ClosingTheWindowDuringASearchStopsIt) {
    startSearch();
    // The fixture's window goes now, and the dialog with it, while the
    // search still runs and its counts wait to be shown.
}

// The window follows a save that replaces the song while the dialog is
// open: what the search of the old song found no longer applies.
class ReplacedSongTest : public FitDialogTest {
protected:
    // Saves a song of another division over the open one, by rename as an
    // editor does, and waits for the window to follow it.
    void replaceSong() {
        const std::uint64_t before = window.application().songReading();
        std::filesystem::copy_file(kSong.parent_path() / "d_map19.mid", "next.mid");
        std::filesystem::rename("next.mid", kSong.filename());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.application().songReading() != before; },
                                    kFollowBoundMs));
    }

    // Nothing of the old song's search is left to apply, nor can a search
    // of it start again here.
    void expectNothingToApply(gui::FitDialog& dialog) {
        EXPECT_FALSE(dialog.searching());
        EXPECT_FALSE(dialog.ranking().has_value());
        EXPECT_EQ(test::control<QTreeWidget>(dialog, "FitCandidates").topLevelItemCount(), 0);
        EXPECT_FALSE(test::control<QPushButton>(dialog, "FitApply").isEnabled());
        EXPECT_FALSE(test::control<QCheckBox>(dialog, "FitKeepSpeed").isEnabled());
        EXPECT_EQ(test::control<QLabel>(dialog, "FitStatus").text().toStdString(),
                  "Песня изменилась, подобранные настройки к ней не относятся. Подберите их "
                  "заново.");
        // The step Open chooses for the new song, and the box as typed.
        EXPECT_EQ(control<QComboBox>("ComboBox2").currentText().toStdString(), "1");
        EXPECT_EQ(control<QLineEdit>("Edit3").text(), QStringLiteral("-24"));
        EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    }

    // Far beyond the window's quiet time before it follows a save.
    static constexpr int kFollowBoundMs = 10'000;
};

TEST_F(ReplacedSongTest, AListOfTheOldSongIsDropped) {
    gui::FitDialog& dialog = startSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.searching(), kSearchBoundMs);
    ASSERT_GT(test::control<QTreeWidget>(dialog, "FitCandidates").topLevelItemCount(), 0);
    replaceSong();
    expectNothingToApply(dialog);
    EXPECT_TRUE(dialog.isVisible()) << "the person is told, not left wondering";
}

TEST_F(ReplacedSongTest, ASearchStillRunningIsStopped) {
    gui::FitDialog& dialog = startSearch();
    replaceSong();
    expectNothingToApply(dialog);
    // What the stopped search still had to tell never shows.
    QTest::qWait(200);
    expectNothingToApply(dialog);
}

TEST(FitWithoutSong, AsksForASongAndOpensNoDialog) {
    ScratchDir scratch;
    ScriptedPrompts prompts;
    RecordingMidiOut midi;
    RecordingSoundOutput sound;
    gui::MainWindow window{prompts, midi, sound};
    window.start();
    window.show();
    test::click(window, "FitButton");
    EXPECT_EQ(prompts.errors,
              std::vector<std::string>{"Чтобы подобрать настройки, сначала откройте песню"});
    EXPECT_EQ(window.findChild<gui::FitDialog*>(), nullptr);
}

}  // namespace
}  // namespace chirpomat::test

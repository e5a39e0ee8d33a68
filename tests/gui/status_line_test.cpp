#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "instruments/instrument_table.h"
#include "support/main_window_fixture.h"
#include "support/midi_bytes.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPatienceMs = 10'000;

// Instruments with long names, one a channel from the first.
const std::vector<std::uint8_t> kPrograms = {4, 5, 18, 48, 49, 50, 51, 52, 88};

// A bar in which each of `programs` plays a note, each on a channel of its own.
Bytes songOf(const std::vector<std::uint8_t>& programs) {
    Bytes track;
    Bytes offs;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        // Channel 9 is the drums.
        const auto channel = static_cast<std::uint8_t>(i < 9 ? i : i + 1);
        track = cat({track,
                     {0x00, static_cast<std::uint8_t>(0xC0 | channel), programs[i], 0x00,
                      static_cast<std::uint8_t>(0x90 | channel), 60, 0x40}});
        offs = cat({offs, {static_cast<std::uint8_t>(0x80 | channel), 60, 0x40, 0x00}});
    }
    offs.pop_back();
    return smf(0, 96, {cat({track, vlq(4 * 96), offs, kEndOfTrack})});
}

// The list of instruments a save dropped is longer than the line: it is
// cut short there, and read whole in the tooltip.
TEST(StatusLine, ALongStatusIsCutShortAndWholeInItsTooltip) {
    ScratchDir scratch;
    ScriptedPrompts prompts;
    RecordingMidiOut midi;
    RecordingSoundOutput sound;
    gui::MainWindow window{prompts, midi, sound};
    window.start();
    window.show();
    writeBytes("song.mid", songOf(kPrograms));
    prompts.fileAnswers.push_back("song.mid");
    click(window, "Button2");

    writeBytes("next.mid", songOf({kPrograms.front()}));
    fs::rename("next.mid", "song.mid");
    const auto& line = control<QLabel>(window, "StatusLine");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.toolTip().isEmpty(); }, kPatienceMs));

    const std::string& status = window.application().controls().statusText;
    EXPECT_EQ(line.toolTip().toStdString(), status);
    for (std::size_t i = 1; i < kPrograms.size(); ++i) {
        const std::string name(instrumentName(kPrograms[i]));
        EXPECT_NE(status.find(name), std::string::npos) << name;
    }
    const QString shown = line.text();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(line.toolTip().startsWith(shown.chopped(1)));
    EXPECT_LE(line.fontMetrics().horizontalAdvance(shown), line.contentsRect().width());
    EXPECT_TRUE(prompts.errors.empty());
}

}  // namespace
}  // namespace chirpomat::test

#include "gui/qt_sound_output.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <string>

#include "audio/song_renderer.h"

namespace chirpomat::test {
namespace {

// Whether this machine has a device decides which half of each test runs;
// either way the output must say what it can do and print nothing.
TEST(QtSoundOutput, SaysWhetherItCanPlayAndPrintsNothing) {
    ::testing::internal::CaptureStderr();
    const gui::QtSoundOutput output;
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(printed, "");
    if (output.available()) {
        EXPECT_EQ(output.unavailableReason(), "");
        EXPECT_GE(output.sampleRate(), kMinSampleRate);
        EXPECT_LE(output.sampleRate(), kMaxSampleRate);
    } else {
        const std::string reason = output.unavailableReason();
        EXPECT_TRUE(reason == "Нет устройства вывода звука" ||
                    reason == "Устройство вывода звука не принимает 16-битный звук")
            << reason;
    }
}

TEST(QtSoundOutput, PullsUntilTheSoundEnds) {
    gui::QtSoundOutput output;
    std::size_t pulled = 0;
    // A tenth of a second of silence.
    const auto total = static_cast<std::size_t>(output.sampleRate() / 10);
    output.start([&](std::span<std::int16_t> out) {
        const std::size_t count = std::min(out.size(), total - pulled);
        std::fill_n(out.begin(), count, std::int16_t{0});
        pulled += count;
        return count;
    });
    if (!output.available()) {
        EXPECT_FALSE(output.playing());
        EXPECT_EQ(pulled, 0u);
        return;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !output.playing(); }, 5000));
    EXPECT_EQ(pulled, total);
    output.stop();
}

}  // namespace
}  // namespace chirpomat::test

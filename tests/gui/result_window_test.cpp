/*
 * Checks the result window's figures, playing controls and voice switches by converting one song
 * through the main window and working the buttons and slider. A recording sound output stands in
 * for a device: Play starts it, the test pulls blocks by hand, and the samples collected are
 * compared with those of a separate SongRenderer given the same bar, rate and voices. Changes that
 * come from playing show up only once the window's timer has run, so tests wait for them. The
 * window numbers bars and voices from 1, the renderer from 0.
 */
#include "gui/result_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "audio/song_renderer.h"
#include "audio/voice_selection.h"
#include "gui/main_window.h"
#include "picture/song_picture.h"
#include "support/case_names.h"
#include "support/main_window_fixture.h"

namespace chirpomat::test {
namespace {

const std::filesystem::path kSong = std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs/d_e1m8.mid";

// The figures a report gives, read back from its text.
struct ReportFigures {
    // Kept as text, so they can be compared with the labels character by character.
    std::string bars;
    std::string bytes;
    std::string seconds;
};

// "HEADING\r\nN тактов\r\nN байт\r\nN секунд": the number of each line after the heading.
ReportFigures readReport(const std::string& report) {
    std::vector<std::string> numbers;
    // The first search steps over the heading. Each pass then takes the text from after the line
    // break to the next space, so "X\r\n12 тактов\r\n900 байт\r\n30 секунд" gives "12", "900" and
    // "30".
    std::size_t line = report.find("\r\n");
    while (line != std::string::npos) {
        const std::size_t start = line + 2;
        numbers.push_back(report.substr(start, report.find(' ', start) - start));
        line = report.find("\r\n", start);
    }
    // Any other number of lines means the message is not a report. The exception fails the test
    // instead of letting it compare wrong figures.
    if (numbers.size() != 3) throw std::runtime_error("not a report: " + report);
    return {.bars = numbers[0], .bytes = numbers[1], .seconds = numbers[2]};
}

// The main window over a recording sound output, in a scratch directory,
// with the song opened.
class ResultWindowTest : public MainWindowFixture {
protected:
    // Only opens the song. Converting is left to each test, which can first set the budget or take
    // the sound device away.
    ResultWindowTest() { openFile(kSong); }

    QWidget& resultWindow() { return control<QWidget>("ResultWindow"); }
    QString text(std::string_view label) { return control<QLabel>(label).text(); }
    QSlider& position() { return control<QSlider>("ResultPosition"); }

    // Converts with `budget` as the memory there is.
    void convert(const char* budget = "19797") { convertWithBudget(budget); }

    // What a renderer of the converted song gives from `firstBar` (from 1)
    // with `voices` heard.
    std::vector<std::int16_t> rendered(int firstBar, std::size_t count,
                                       const VoiceSelection& voices = {}) {
        RenderSettings settings;
        // Must be the recording output's own rate, or the samples would differ even for the same
        // music.
        settings.sampleRate = sound.rate;
        settings.firstBar = firstBar - 1;
        settings.voices = voices;
        SongRenderer renderer(*window.application().convertedSong(), settings);
        // The renderer may give fewer than `count` samples at the song's end. Cutting the buffer
        // to what it returned keeps unused zeros out of comparisons.
        std::vector<std::int16_t> samples(count);
        samples.resize(renderer.render(samples));
        return samples;
    }

    // The voices the converted song sounds in, from 0.
    std::vector<int> voicesHeardInSong() {
        const auto heard =
            voicesHeard(*window.application().convertedSong(), {.sampleRate = sound.rate});
        std::vector<int> voices;
        // Goes up by voice number, so an index into the result is a voice's place among those that
        // sound, not its number.
        for (int v = 0; v < kVoiceCount; ++v) {
            if (heard.test(static_cast<std::size_t>(v))) voices.push_back(v);
        }
        return voices;
    }

    // Samples one bar of the converted song lasts.
    std::size_t samplesPerBar() {
        const ConvertedSong& song = *window.application().convertedSong();
        // The first pattern of the first order list stands for every bar, so this holds while the
        // song's bars have equal length and play at the default row rate.
        const auto rows = song.patterns[static_cast<std::size_t>(song.orders[0][0])].rowCount();
        return static_cast<std::size_t>(static_cast<double>(rows) * sound.rate /
                                        kDefaultRowsPerSecond);
    }

    // Lets the window's timer see what was pulled.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 2000); }
};

struct FiguresCase {
    const char* name;
    const char* budget;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FiguresCase& c, std::ostream* os) { *os << c.name; }

class ResultFiguresTest : public ResultWindowTest,
                          public ::testing::WithParamInterface<FiguresCase> {};

TEST_P(ResultFiguresTest, ConvertOpensTheResultWindowWithTheReportsFigures) {
    // The window can be found before any conversion, but it is still hidden.
    EXPECT_FALSE(resultWindow().isVisible());
    convert(GetParam().budget);

    ASSERT_EQ(prompts.messages.size(), 1u);
    const ReportFigures report = readReport(prompts.messages.front());
    ASSERT_TRUE(resultWindow().isVisible());
    EXPECT_EQ(resultWindow().windowTitle(), "Chirpomat — результат");
    EXPECT_EQ(text("ResultSongName"), "d_e1m8.mid");
    EXPECT_EQ(text("ResultBars").toStdString(), "Тактов: " + report.bars);
    EXPECT_EQ(text("ResultBytes").toStdString(), "Байт: " + report.bytes);
    EXPECT_EQ(text("ResultTime").toStdString(), "Время: " + report.seconds + " с");
    // The report, the label and the song being played must agree on the bars, also when the budget
    // has cut the song short.
    const auto bars = static_cast<int>(window.application().convertedSong()->barCount());
    EXPECT_EQ(report.bars, std::to_string(bars)) << "the bars the window plays";
    EXPECT_EQ(position().minimum(), 1);
    EXPECT_EQ(position().maximum(), bars);
    EXPECT_EQ(text("ResultCurrentBar"), QStringLiteral("Такт 1 из %1").arg(bars));
    EXPECT_TRUE(control<QPushButton>("ResultPlay").isEnabled());
    EXPECT_FALSE(control<QPushButton>("ResultStop").isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Budgets, ResultFiguresTest,
                         ::testing::Values(FiguresCase{"Fits", "19797"},
                                           FiguresCase{"DoesNotFit", "1000"},
                                           // the order lists cut to the budget in one pass
                                           FiguresCase{"ListsCutToTheBudget", "5220"}),
                         CaseName{});

TEST_F(ResultWindowTest, PlayFeedsTheSongFromTheChosenBar) {
    convert();
    position().setValue(3);
    EXPECT_TRUE(text("ResultCurrentBar").startsWith("Такт 3 "));
    click("ResultPlay");
    ASSERT_TRUE(sound.playing());
    EXPECT_FALSE(control<QPushButton>("ResultPlay").isEnabled());
    EXPECT_TRUE(control<QPushButton>("ResultStop").isEnabled());
    // Several small blocks, as a device would ask for them, show that each pull goes on where the
    // last one ended.
    for (int block = 0; block < 8; ++block) sound.pullBlock(1024);

    const std::vector<std::int16_t> expected = rendered(3, sound.pulled.size());
    // A song that ended early would give a shorter recording on both sides and could still match,
    // so the full 8192 samples are required.
    ASSERT_EQ(sound.pulled.size(), 8u * 1024u);
    EXPECT_EQ(sound.pulled, expected);
    // The same samples from bar 1 would not do.
    EXPECT_NE(sound.pulled, rendered(1, sound.pulled.size()));
}

TEST_F(ResultWindowTest, TheBarShownFollowsThePlaying) {
    convert();
    click("ResultPlay");
    // A full bar and 1000 samples more land clearly inside bar 2 rather than on the boundary.
    sound.pullBlock(samplesPerBar() + 1000);
    EXPECT_TRUE(waitFor([&] { return position().value() == 2; }));
    EXPECT_TRUE(text("ResultCurrentBar").startsWith("Такт 2 "));
}

TEST_F(ResultWindowTest, StopEndsThePullingAndKeepsTheBarReached) {
    convert();
    click("ResultPlay");
    sound.pullBlock(samplesPerBar() + 1000);
    ASSERT_TRUE(waitFor([&] { return position().value() == 2; }));
    click("ResultStop");

    EXPECT_FALSE(sound.playing());
    // Asking again after Stop yields nothing, so no late block can still sound.
    EXPECT_EQ(sound.pullBlock(1024), 0u);
    EXPECT_TRUE(control<QPushButton>("ResultPlay").isEnabled());
    EXPECT_FALSE(control<QPushButton>("ResultStop").isEnabled());
    EXPECT_EQ(position().value(), 2);
}

TEST_F(ResultWindowTest, PlayingToTheEndGoesBackToTheBarItStartedFrom) {
    convert();
    const int last = position().maximum();
    position().setValue(last);
    click("ResultPlay");
    // Asks for two bars when one is left, so the song runs out within this block and the short
    // count tells of the end.
    const std::size_t whole = samplesPerBar() * 2;
    EXPECT_LT(sound.pullBlock(whole), whole);

    // The buttons change when the timer notices the end, not during the pull itself.
    EXPECT_TRUE(waitFor([&] { return control<QPushButton>("ResultPlay").isEnabled(); }));
    EXPECT_FALSE(control<QPushButton>("ResultStop").isEnabled());
    EXPECT_EQ(position().value(), last);
}

TEST_F(ResultWindowTest, WithoutADevicePlayIsOffAndSaysWhy) {
    sound.missingReason = "Нет устройства вывода звука";
    convert();
    ::testing::internal::CaptureStderr();
    click("ResultPlay");
    const std::string printed = ::testing::internal::GetCapturedStderr();

    const auto& play = control<QPushButton>("ResultPlay");
    EXPECT_FALSE(play.isEnabled());
    EXPECT_EQ(play.toolTip(), "Нет устройства вывода звука");
    EXPECT_EQ(text("ResultStatus"), "Нет устройства вывода звука");
    // Nothing was started on the output, and the reason appears in the window instead of on
    // standard error.
    EXPECT_EQ(sound.starts, 0);
    EXPECT_EQ(printed, "");
}

TEST_F(ResultWindowTest, NewConvertWhilePlayingStopsAndShowsTheNewSong) {
    convert("19797");
    click("ResultPlay");
    sound.pullBlock(1024);
    // Read now because the second conversion gives the same slider a new range.
    const int wholeSong = position().maximum();
    convert("1000");

    EXPECT_FALSE(sound.playing());
    EXPECT_EQ(sound.pullBlock(1024), 0u);
    const ReportFigures report = readReport(prompts.messages.back());
    EXPECT_EQ(text("ResultBars").toStdString(), "Тактов: " + report.bars);
    // The budget of 1000 keeps fewer bars, so the old range would let the user choose bars that
    // are gone.
    EXPECT_LT(position().maximum(), wholeSong);
    EXPECT_EQ(position().value(), 1);
    EXPECT_TRUE(control<QPushButton>("ResultPlay").isEnabled());
    EXPECT_TRUE(resultWindow().isVisible());
}

TEST_F(ResultWindowTest, ChoosingABarWhilePlayingPlaysFromThere) {
    convert();
    click("ResultPlay");
    sound.pullBlock(1024);
    position().setValue(4);

    ASSERT_TRUE(sound.playing());
    // Moving the slider while playing begins a second start from the new bar.
    EXPECT_EQ(sound.starts, 2);
    sound.pullBlock(1024);
    // Two blocks were pulled but 1024 samples are compared: the recording must hold just what came
    // after the second start.
    EXPECT_EQ(sound.pulled, rendered(4, 1024));
}

TEST_F(ResultWindowTest, ClosedWindowIsSilentAndOpensAgainWithTheSameSong) {
    auto& reopen = control<QPushButton>("ResultButton");
    EXPECT_FALSE(reopen.isEnabled());
    convert();
    EXPECT_TRUE(reopen.isEnabled());
    // Kept to show that closing and reopening does not change the song on display.
    const QString bars = text("ResultBars");
    click("ResultPlay");
    resultWindow().close();
    EXPECT_FALSE(resultWindow().isVisible());
    EXPECT_FALSE(sound.playing());

    click("ResultButton");
    EXPECT_TRUE(resultWindow().isVisible());
    EXPECT_EQ(text("ResultBars"), bars);
    EXPECT_TRUE(control<QPushButton>("ResultPlay").isEnabled());
}

TEST_F(ResultWindowTest, FailedConvertOpensNoResultWindow) {
    // This text makes the conversion fail, and one error must be all that comes of it.
    setEdit("Edit8", "abc");
    click("Button1");

    EXPECT_EQ(prompts.errors.size(), 1u);
    EXPECT_FALSE(resultWindow().isVisible());
    EXPECT_FALSE(control<QPushButton>("ResultButton").isEnabled());
}

// A voice's switches by the number the window shows, from 1.
std::string switchName(const char* kind, int voice) {
    // `voice` counts from 0, so ("Mute", 0) gives "MuteVoice1".
    return std::string(kind) + "Voice" + std::to_string(voice + 1);
}

TEST_F(ResultWindowTest, EachVoiceHasItsSwitchesInThePicturesColour) {
    for (int v = 0; v < kVoiceCount; ++v) {
        const PictureColour colour = SongPicture::voiceColour(v);
        // Looked for as plain text in the style sheet, so the spaces after the commas matter. The
        // colour comes from the picture's own table, which ties the switches to the notes drawn.
        // No conversion is needed for the switches to exist.
        const QString rgb =
            QStringLiteral("rgb(%1, %2, %3)").arg(colour.red).arg(colour.green).arg(colour.blue);
        EXPECT_EQ(control<QLabel>("VoiceNumber" + std::to_string(v + 1)).text(),
                  QString::number(v + 1));
        for (const char* kind : {"Mute", "Solo"}) {
            const auto& button = control<QPushButton>(switchName(kind, v));
            EXPECT_TRUE(button.isCheckable()) << switchName(kind, v);
            EXPECT_FALSE(button.isChecked()) << switchName(kind, v);
            EXPECT_TRUE(button.styleSheet().contains(rgb)) << switchName(kind, v);
        }
    }
}

// Every place among the song's voices but `left`; those past the song's last
// voice stand for none.
std::vector<int> allPlacesBut(int left) {
    std::vector<int> places;
    // For `left` 0 this gives 1 up to kVoiceCount - 1, whatever number of voices the song uses.
    for (int place = 0; place < kVoiceCount; ++place) {
        if (place != left) places.push_back(place);
    }
    return places;
}

// Switches pressed before Play, by the voice's place among those the song
// sounds in, and which of those are then heard.
struct SwitchesCase {
    const char* name;
    // Pressed in this order. The same switch named twice is turned on and off again.
    std::vector<std::pair<const char*, int>> presses;  // ("Mute" or "Solo", place)
    // An empty list is not the same as none: it means that no voice is heard.
    std::optional<std::vector<int>> heard;             // places; none: every voice
};

void PrintTo(const SwitchesCase& c, std::ostream* os) { *os << c.name; }

class VoiceSwitchesTest : public ResultWindowTest,
                          public ::testing::WithParamInterface<SwitchesCase> {};

TEST_P(VoiceSwitchesTest, PlayPullsTheVoicesTheSwitchesLetSound) {
    const SwitchesCase& c = GetParam();
    convert();
    const std::vector<int> voices = voicesHeardInSong();
    // The cases name places 0 to 2, which index `voices` directly, so fewer than three would read
    // past its end.
    ASSERT_GE(voices.size(), 3u) << "a song of a few voices";
    for (const auto& [kind, place] : c.presses) click(switchName(kind, voices[place]));
    click("ResultPlay");
    for (int block = 0; block < 8; ++block) sound.pullBlock(4096);

    ASSERT_EQ(sound.pulled.size(), 8u * 4096u);
    const std::vector<std::int16_t> everyVoice = rendered(1, sound.pulled.size());
    if (!c.heard) {
        EXPECT_EQ(sound.pulled, everyVoice);
        return;
    }
    // Every other voice of the song is left out, so the render of the voices
    // heard alone is what must come.
    VoiceSelection expected;
    // Begins with all voices muted and lets in those expected. Solo presses are thus checked
    // against a selection made of mutes alone.
    for (int v = 0; v < kVoiceCount; ++v) expected.setMuted(v, true);
    for (const int place : *c.heard) {
        // allPlacesBut() also lists places past the song's last voice, and these are skipped.
        if (static_cast<std::size_t>(place) < voices.size())
            expected.setMuted(voices[place], false);
    }
    EXPECT_EQ(sound.pulled, rendered(1, sound.pulled.size(), expected));
    // Without this, a switch for a voice that has not yet sounded in the samples pulled would pass
    // unnoticed.
    EXPECT_NE(sound.pulled, everyVoice) << "the switches went unheard";
}

// In MuteBeatsSolo, places 0 and 1 are soloed and 0 is muted, so 1 alone remains. In
// EverySoloMutedIsSilence the solo on 2 silences the others and the mute silences 2 itself.
INSTANTIATE_TEST_SUITE_P(
    Presses, VoiceSwitchesTest,
    ::testing::Values(
        SwitchesCase{"NonePressed", {}, std::nullopt},
        SwitchesCase{"SoloOne", {{"Solo", 1}}, std::vector{1}},
        SwitchesCase{"SoloTwo", {{"Solo", 0}, {"Solo", 2}}, std::vector{0, 2}},
        SwitchesCase{"MuteOne", {{"Mute", 0}}, allPlacesBut(0)},
        SwitchesCase{"MuteBeatsSolo", {{"Solo", 0}, {"Solo", 1}, {"Mute", 0}}, std::vector{1}},
        SwitchesCase{"SoloPressedTwiceIsOff", {{"Solo", 0}, {"Solo", 0}}, std::nullopt},
        SwitchesCase{"EverySoloMutedIsSilence", {{"Solo", 2}, {"Mute", 2}}, std::vector<int>{}}),
    CaseName{});

TEST_F(ResultWindowTest, ASwitchWhilePlayingIsHeardWithoutStartingAgain) {
    convert();
    const std::vector<int> voices = voicesHeardInSong();
    ASSERT_FALSE(voices.empty());
    position().setValue(2);
    click("ResultPlay");
    sound.pullBlock(4096);
    click(switchName("Solo", voices[0]));
    sound.pullBlock(8192);
    // The second press releases the solo, so the last 8192 samples have every voice again.
    click(switchName("Solo", voices[0]));
    sound.pullBlock(8192);

    // A restart would go back to the start of a bar, so one start in all shows the switch acted on
    // the running renderer.
    EXPECT_EQ(sound.starts, 1);
    EXPECT_TRUE(sound.playing());
    // The renderer told of each change where the playing had got to.
    SongRenderer expected(*window.application().convertedSong(),
                          {.sampleRate = sound.rate, .firstBar = 1});
    // The same three stretches as pulled above, 20480 samples in all. Each setVoices() must come
    // at the same sample as the click it mirrors. The renderer's firstBar of 1 is bar 2 on the
    // slider.
    std::vector<std::int16_t> samples(4096 + 8192 + 8192);
    const std::span<std::int16_t> all(samples);
    expected.render(all.first(4096));
    expected.setVoices(VoiceSelection::soloOf(voices[0]));
    expected.render(all.subspan(4096, 8192));
    // An empty selection mutes and solos nothing, which matches the released switch.
    expected.setVoices({});
    expected.render(all.subspan(4096 + 8192));
    EXPECT_EQ(sound.pulled, samples);
    EXPECT_NE(sound.pulled, rendered(2, samples.size())) << "the switch went unheard";
}

TEST_F(ResultWindowTest, SwitchesStayAsTheyAreForTheNextConversion) {
    convert();
    const std::vector<int> voices = voicesHeardInSong();
    ASSERT_FALSE(voices.empty());
    click(switchName("Mute", voices[0]));
    convert("5220");
    // The button must still be down after the second conversion, or the sound check below would
    // compare against the wrong state.
    ASSERT_TRUE(control<QPushButton>(switchName("Mute", voices[0])).isChecked());
    click("ResultPlay");
    sound.pullBlock(4096);

    VoiceSelection muted;
    muted.setMuted(voices[0], true);
    // rendered() reads the latest converted song, so this is the second conversion with the mute
    // made during the first.
    EXPECT_EQ(sound.pulled, rendered(1, 4096, muted));
}

}  // namespace
}  // namespace chirpomat::test

/*
 * Checks convertSong from bytes to result, on songs built in memory and on the test songs. The
 * helpers below build a track body, wrap it as a song and ask for the optional outputs; the tables
 * then state the figures, cut and pass expected for each song. Further tests cover the step chosen
 * when none is given, the reader's messages and the settings that are refused. The last suite
 * drives the window's Application through Open and Convert and holds convertSong to the same text,
 * summary and losses, so a change to one path alone shows here.
 */
#include "conversion/convert_song.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "conversion/conversion_outcome.h"
#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "report/loss_report.h"
#include "support/app_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One note held for `bars` bars of four quarters at division 96.
Bytes heldNote(std::uint32_t bars) {
    // Times are deltas in ticks: four bars wait 4 * 4 * 96 = 1536 between note on and note off,
    // written as a variable-length quantity. The body ends at the note off with no end-of-track,
    // so further events can be joined after it.
    return test::cat({{0x00, 0x90, 45, 0x40}, test::vlq(bars * 4 * 96), {0x80, 45, 0x40}});
}

// The end-of-track is added here, once, after whatever events the body was joined from.
Bytes song96(const Bytes& body) { return test::smf(0, 96, {test::cat({body, test::kEndOfTrack})}); }

ConversionOutputs everything() {
    ConversionOutputs wanted;
    wanted.text = true;
    wanted.song = true;
    wanted.askedNotes = true;
    return wanted;
}

struct PathCase {
    const char* name;
    Bytes body;
    std::int32_t budget;
    std::int32_t startBar;
    ConversionSummary summary;
    std::optional<std::int32_t> barLimit;  // the second pass's; none: one pass
    std::optional<PictureCut> cut;
};

// In both cut cases keptBar and bytes repeat the summary's own figures. Bars are counted from 0 in
// barLimit, so a limit of 10 keeps 11. Leaving out the first 3 of 10 bars gives 7 and counts as no
// cut.
const PathCase kPaths[] = {
    {"Fits",
     heldNote(100),
     kDefaultBudget,
     0,
     {{}, 100, 3256, 136, true, 0},
     std::nullopt,
     std::nullopt},
    // The charge stays under the budget, but the order lists have room for 28 bars.
    {"WriterCutsTheOrderLists",
     heldNote(100),
     1000,
     0,
     {{}, 28, 952, 38, false, 0},
     std::nullopt,
     PictureCut{28, 952}},
    // The budget runs out while bar 12 is charged: the second pass keeps bars 0 to 10.
    {"BudgetCutInTwoPasses",
     test::newNoteEveryBar(20),
     600,
     0,
     {{}, 11, 528, 15, false, 0},
     10,
     PictureCut{11, 528}},
    {"SkippedBarsAreNotReported",
     heldNote(10),
     kDefaultBudget,
     3,
     {{}, 7, 280, 9, true, 3},
     std::nullopt,
     std::nullopt},
};

class ConvertSongPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ConvertSongPathTest, GivesTheFiguresTheCutAndTheLastPass) {
    const PathCase& c = GetParam();
    ConversionRequest request;
    request.step = 24;
    request.budget = c.budget;
    request.startBar = c.startBar;
    const ConversionResult result = convertSong(song96(c.body), request, everything());
    EXPECT_EQ(result.summary, c.summary);
    EXPECT_EQ(result.pass.barLimit, c.barLimit);
    // A second pass is held by its bar limit instead of by memory, so its budget is expected to be
    // lifted: 600 in the request becomes kNoMemLimit in the last pass.
    EXPECT_EQ(result.pass.budget, c.barLimit ? kNoMemLimit : c.budget);
    // Both must be present or absent before either cut is read below.
    ASSERT_EQ(result.cut.has_value(), c.cut.has_value());
    if (c.cut) {
        EXPECT_EQ(result.cut->keptBar, c.cut->keptBar);
        EXPECT_EQ(result.cut->bytes, c.cut->bytes);
    }
    ASSERT_TRUE(result.song.has_value());
    EXPECT_EQ(result.song->barCount(), static_cast<std::size_t>(c.summary.bars));
    ASSERT_TRUE(result.text.has_value());
    // The order lists hold one entry per voice and bar kept.
    std::size_t entries = 0;
    for (std::size_t at = result.text->find(".word fpat"); at != std::string::npos;
         at = result.text->find(".word fpat", at + 1)) {
        ++entries;
    }
    // Sixteen voices over 11 kept bars make 176 entries; over 28 bars, 448.
    EXPECT_EQ(entries, 16u * static_cast<std::size_t>(c.summary.bars));
    // The picture reaches past a cut, to the whole song the first pass read.
    EXPECT_GE(pictureContentOf(result).bars, result.barsRead);
}

INSTANTIATE_TEST_SUITE_P(Paths, ConvertSongPathTest, ::testing::ValuesIn(kPaths), test::CaseName{});

TEST(ConvertSongTest, KeepsOnlyWhatIsAskedFor) {
    ConversionRequest request;
    request.step = 24;
    const Bytes song = song96(heldNote(4));
    const ConversionResult bare = convertSong(song, request);
    EXPECT_FALSE(bare.text.has_value());
    EXPECT_FALSE(bare.song.has_value());
    EXPECT_TRUE(bare.askedNotes.empty());
    EXPECT_EQ(bare.summary.bars, 4);

    const ConversionResult full = convertSong(song, request, everything());
    ASSERT_TRUE(full.text.has_value());
    EXPECT_THAT(*full.text, HasSubstr("fpat0:;0\r\n"));
    EXPECT_TRUE(full.song.has_value());
    EXPECT_THAT(full.askedNotes, ::testing::SizeIs(1));
    // outcomeOf prints the text but neither song nor askedNotes, so dropping the text from a copy
    // is enough to make the two outcomes comparable.
    ConversionResult withoutText = full;
    withoutText.text.reset();
    EXPECT_EQ(test::outcomeOf(bare), test::outcomeOf(withoutText));
    EXPECT_EQ(bare.instruments, full.instruments);
}

TEST(ConvertSongTest, TheStepOpenWouldChooseIsTheDefault) {
    // At 500000 microseconds a quarter, step 24 of division 96 plays closest
    // to the song's own speed.
    const Bytes song = song96(test::cat({test::tempoEvent(500000), heldNote(2)}));
    // With no step in the request, pass.step tells which one was chosen; naming that step outright
    // must change nothing in the outcome.
    const ConversionResult chosen = convertSong(song, ConversionRequest{});
    ConversionRequest explicitStep;
    explicitStep.step = chosen.pass.step;
    EXPECT_EQ(test::outcomeOf(convertSong(song, explicitStep)), test::outcomeOf(chosen));
    EXPECT_EQ(ConversionRequest{}.step, std::nullopt);
}

// Twice the microseconds a quarter gives half the step: 16/96 of 500000 and 8/96 of 1000000 are
// both about 83333 microseconds, hence the same 98 percent.
struct TempoCase {
    const char* name;
    Bytes song;
    std::int32_t step;     // the step Open and convert choose
    std::int64_t percent;  // its speed against the song's own
};

// A song plays at 120 quarter notes a minute until a tempo says otherwise;
// the speed is measured against the tempo the song ends with.
const TempoCase kTempos[] = {
    {"NoTempoAtAll",
     test::readBytes(fs::path(CHIRPOMAT_TEST_DATA) / "edge" / "test-c-major-scale.mid"), 16, 98},
    {"TheDefaultSetOutright", song96(test::cat({test::tempoEvent(500000), heldNote(2)})), 16, 98},
    {"SlowerFromTheStart", song96(test::cat({test::tempoEvent(1000000), heldNote(2)})), 8, 98},
    {"SlowerAfterABar", song96(test::cat({heldNote(1), test::tempoEvent(1000000), heldNote(1)})), 8,
     98},
};

class SongTempoTest : public ::testing::TestWithParam<TempoCase> {};

TEST_P(SongTempoTest, ChoosesTheStepClosestToTheSongsSpeed) {
    const TempoCase& c = GetParam();
    // The choice is checked twice: through the survey and openingStep, and again as convertSong
    // makes it by itself. In SlowerAfterABar the later, slower tempo is the one that decides.
    const SongSurvey survey = surveySong(c.song);
    EXPECT_EQ(openingStep(survey.division, survey.tempoMicros), c.step);
    EXPECT_EQ(speedPercent(survey.tempoMicros, survey.division, c.step), c.percent);
    EXPECT_EQ(convertSong(c.song, ConversionRequest{}).pass.step, c.step);
}

INSTANTIATE_TEST_SUITE_P(Songs, SongTempoTest, ::testing::ValuesIn(kTempos), test::CaseName{});

TEST(ConvertSongTest, KeepsAndPassesOnTheReadersMessages) {
    Bytes song = song96(heldNote(1));
    // The header chunk takes 14 bytes (4 of type, 4 of length, 6 of data), so the track's type
    // fills bytes 14 to 17 and this is its last letter.
    song[17] = 'X';  // the track chunk's type, MTrk, becomes MTrX
    std::vector<std::string> passedOn;
    ConversionOutputs wanted;
    wanted.onMessage = [&](std::string_view text) { passedOn.emplace_back(text); };
    ConversionRequest request;
    request.step = 24;
    const ConversionResult result = convertSong(song, request, wanted);
    EXPECT_THAT(result.messages, ElementsAre("MTrX не то"));
    EXPECT_EQ(passedOn, result.messages);
}

TEST(ConvertSongTest, RefusesWhatTheWindowsBoxesRefuse) {
    const Bytes song = song96(heldNote(1));
    ConversionRequest request;
    request.step = 24;
    request.startBar = -1;
    EXPECT_THAT(
        [&] { convertSong(song, request); },
        ::testing::ThrowsMessage<Error>("Начать с такта: ожидается число тактов от 0, а не -1"));
    // Put back to a valid bar first, so that the step is the one thing left to refuse.
    request.startBar = 0;
    request.step = 0;
    EXPECT_THAT([&] { convertSong(song, request); },
                ::testing::ThrowsMessage<Error>("Division by zero"));
}

// Converted, either would save a settings file that could not be read back.
TEST(ConvertSongTest, RefusesWhatASettingsFileRefuses) {
    const Bytes song = song96(heldNote(1));
    ConversionRequest request;
    request.step = 24;
    request.budget = -1;
    EXPECT_THAT(
        [&] { convertSong(song, request); },
        ::testing::ThrowsMessage<Error>("Памяти доступно: ожидается число байт от 0, а не -1"));
    // A budget of 0 is within range, so the refusal expected next comes from the pair of drum
    // settings.
    request.budget = 0;
    request.drums = false;
    request.drumsOnly = true;
    EXPECT_THAT([&] { convertSong(song, request); },
                ::testing::ThrowsMessage<Error>(
                    "«Только барабаны» без «Барабанов» не оставили бы ни одной ноты"));
}

TEST(ConvertSongTest, RequestsCompareByEverySetting) {
    ConversionRequest a;
    ConversionRequest b = a;
    EXPECT_EQ(a, b);
    // Comparison must reach into the voice lines of a single instrument; a default instrument
    // already has a first line to change.
    b.instruments[40].lines[0].shift = 12;
    EXPECT_NE(a, b);
    b = a;
    b.instruments[40].templateName = "strings";
    EXPECT_NE(a, b) << "the template name is carried, though not converted";
    EXPECT_EQ(test::conversionOutcome(song96(heldNote(2)), a),
              test::conversionOutcome(song96(heldNote(2)), b));
}

// The window's Convert and convertSong give the same for the same settings.
struct SameAsWindowCase {
    const char* name;
    const char* song;
    const char* budget;
    const char* transpose;
};

class SameAsWindowTest : public test::AppTest,
                         public ::testing::WithParamInterface<SameAsWindowCase> {};

TEST_P(SameAsWindowTest, ConvertSongGivesWhatConvertWrote) {
    const SameAsWindowCase& c = GetParam();
    const fs::path path = fs::path(CHIRPOMAT_TEST_DATA) / "songs" / c.song;
    const std::string opened = test::copyHere(path);
    // Open asks for a file, so the answer must be queued before it runs.
    prompts.fileAnswers.push_back(opened);
    ASSERT_TRUE(run(&Application::openSong)) << lastError();
    app.controls().budgetText = c.budget;
    app.controls().transposeText = c.transpose;
    app.editInstrument(kFirstDrumInstrument + 36);
    // Each text is one voice line, its five numbers split by dots: "-5.0.0.0.2" is VoiceLine{-5,
    // 0, 0, 0, 2} in the request below.
    app.controls().voiceLinesText = {"-5.0.0.0.2", "-7.0.0.1.2"};
    ASSERT_TRUE(run(&Application::convert)) << lastError();

    ConversionRequest request;  // the step Open chose
    request.budget = std::stoi(c.budget);
    request.transposition = std::stoi(c.transpose);
    request.instruments[kFirstDrumInstrument + 36].lines = {VoiceLine{-5, 0, 0, 0, 2},
                                                            VoiceLine{-7, 0, 0, 1, 2}};
    const ConversionResult result = convertSong(test::readBytes(path), request, everything());
    EXPECT_EQ(*result.text, test::readText("music.asm"));
    ConversionSummary summary = result.summary;
    // convertSong is given bytes and no file name, so the path is filled in here before the
    // summaries are compared.
    summary.songPath = opened;
    EXPECT_EQ(summary, app.lastConversion());
    EXPECT_EQ(result.song, app.convertedSong());
    // One header serves both reports, so any difference between the two texts comes from the
    // losses.
    const LossReportHeader header{"song", result.pass.step, result.pass.rowsPerBar, summary};
    EXPECT_EQ(lossReportJson(header, result.losses), lossReportJson(header, *app.lastLosses()));
    EXPECT_EQ(pictureContentOf(result).bars, app.lastPicture()->bars);
    EXPECT_EQ(pictureContentOf(result).asked.size(), app.lastPicture()->asked.size());
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SameAsWindowTest,
    ::testing::Values(SameAsWindowCase{"Fits", "d_e1m1.mid", "19797", "0"},
                      SameAsWindowCase{"CutTransposedUp", "d_e2m1.mid", "4000", "12"},
                      SameAsWindowCase{"LargeBudgetTransposedDown", "d_map07.mid", "100000", "-3"}),
    test::CaseName{});

}  // namespace
}  // namespace chirpomat

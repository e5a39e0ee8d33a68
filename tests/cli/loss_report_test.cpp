// `convert --report` and `--picture`: the JSON agrees with the printed report,
// and standard output stays the same with or without either.
#include <gmock/gmock.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "cli_fixture.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The first capture of `pattern` in `text`, empty when it is not there.
std::string captured(const std::string& text, const std::string& pattern) {
    std::smatch match;
    // The match points into the text, so the capture is returned as a string of its own.
    if (!std::regex_search(text, match, std::regex(pattern))) return {};
    return match[1].str();
}

class LossReportCliTest : public CliTest {};

// Each song is converted twice, without and with the extra outputs. The plain run supplies the
// printed figures that the JSON of the second run must repeat.
TEST_F(LossReportCliTest, ReportAgreesWithThePrintedFiguresForEveryTestSong) {
    std::vector<fs::path> songs;
    for (const auto& entry : fs::directory_iterator(fs::path(CHIRPOMAT_TEST_DATA) / "songs")) {
        if (entry.path().extension() == ".mid") songs.push_back(entry.path());
    }
    // A directory is listed in no fixed order; sorting keeps the order of the songs the same from
    // run to run.
    std::ranges::sort(songs);
    // With no songs the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(songs.empty());
    for (const fs::path& song : songs) {
        SCOPED_TRACE(song.filename().string());
        // Nothing is saved beside the songs in the source tree.
        const Result plain = runProgram({"convert", song.string(), "--no-settings"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        const Result reported = runProgram({"convert", song.string(), "--no-settings", "--report",
                                            "r.json", "--picture", "song.png"});
        ASSERT_EQ(reported.status, 0) << reported.err;
        EXPECT_EQ(reported.out, plain.out);
        EXPECT_EQ(reported.err, plain.err);
        // The hex escape ends at P, which is no hex digit, so these are the four bytes 0x89, P, N,
        // G that open a PNG file.
        EXPECT_THAT(readText("song.png"), StartsWith("\x89PNG"));

        const std::string json = readText("r.json");
        EXPECT_EQ(captured(json, R"("bars": (\d+))"), captured(plain.out, R"((\d+) тактов)"));
        EXPECT_EQ(captured(json, R"("bytes": (\d+))"), captured(plain.out, R"((\d+) байт)"));
        // The printed report has this phrase when the whole song fits. The answer decides what
        // both "fits" and "cutAtBar" must hold in the JSON.
        const bool fits = plain.out.find("Влезло всё:") != std::string::npos;
        EXPECT_EQ(captured(json, R"("fits": (true|false))"), fits ? "true" : "false");
        const std::string cut = captured(json, R"("cutAtBar": (null|\d+))");
        // "bars" counts the bars that were kept, so the cut falls on the next one: 40 bars kept
        // means "cutAtBar" is 41. A song that fits has null there. The number is parsed in the cut
        // case alone.
        EXPECT_EQ(
            cut, fits ? "null" : std::to_string(std::stoi(captured(json, R"("bars": (\d+))")) + 1));
        // The pattern itself contains a parenthesis followed by a quote, which would end a plain
        // raw string; the x delimiter prevents that.
        EXPECT_EQ(captured(json, R"x("song": "([^"]*)")x"), song.string());
    }
}

TEST_F(LossReportCliTest, LostNotesAreSummedUpOnStandardErrorWithOrWithoutTheReport) {
    // At division 96, step 24 gives 96 / 24 = 4 rows to a quarter note. The chord is too big for
    // the voices, and four of its notes are lost.
    writeBytes("chord.mid", smf(0, 96, {cat({tempoEvent(500000), chord(20), kEndOfTrack})}));
    const Result plain = run("convert chord.mid --step 24");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "warning: lost 4 voice lines (4 notes): 4 no-free-voice; in bar 1\n");
    const Result reported = run("convert chord.mid --step 24 --report r.json");
    ASSERT_EQ(reported.status, 0) << reported.err;
    EXPECT_EQ(reported.out, plain.out);
    EXPECT_EQ(reported.err, plain.err);
    const std::string json = readText("r.json");
    // The closing bracket in the expected text makes this the last entry of the list of losses, so
    // nothing may follow note 59.
    EXPECT_THAT(
        json,
        HasSubstr(
            R"({"bar": 1, "row": 0, "channel": 1, "note": 59, "instrument": 0, "reason": "no-free-voice"}])"));
    // Reasons that never occurred are listed as well, with a count of 0.
    EXPECT_THAT(json, HasSubstr(R"("lostByReason": {"no-free-voice": 4, "taken-over": 0,)"));
}

TEST_F(LossReportCliTest, SongThatLosesNothingPrintsNothingOnStandardError) {
    const Result result = run("convert song.mid --report r.json");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The report is still written when nothing is lost, with an empty list in place of a missing
    // key.
    EXPECT_THAT(readText("r.json"), HasSubstr(R"("lost": [], )"));
}

// A song saved under a code page 1251 name, as on an old Russian system: the
// name's bytes are no UTF-8, yet the report stays JSON a parser takes.
TEST_F(LossReportCliTest, SongNameThatIsNotUtf8GivesValidJson) {
    // Each letter is one byte in this code page, so the name has five bytes before the dot.
    const std::string song = "\xEF\xE5\xF1\xED\xFF.mid";  // "песня.mid"
    fs::copy_file("song.mid", song);
    const Result result = runProgram({"convert", song, "--report", "r.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string json = readText("r.json");
    // Checked before parsing, because parse throws on bad input and the text of the report would
    // not be shown.
    ASSERT_TRUE(nlohmann::json::accept(json)) << json;
    // None of the five bytes forms a valid UTF-8 sequence with its neighbour, so each becomes one
    // replacement character: five bytes in, five U+FFFD out. The ASCII ending is kept.
    EXPECT_EQ(nlohmann::json::parse(json)["song"], "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.mid");
}

TEST_F(LossReportCliTest, ReportThatCannotBeWrittenFailsTheCommand) {
    const Result result = run("convert song.mid --report missing/r.json");
    EXPECT_EQ(result.status, 1);
    // The message names the option and the path as given; the reason after the colon is left open.
    EXPECT_THAT(result.err, HasSubstr("--report missing/r.json: "));
    EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(LossReportCliTest, UnknownPictureTypeIsRefusedBeforeTheSongIsConverted) {
    const Result result = run("convert song.mid --picture song.gif");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("unknown picture type '.gif': use .png, .svg or .pdf"));
    // A conversion that had run would have left music.asm, so its absence shows that the type is
    // checked first.
    EXPECT_FALSE(fs::exists("music.asm"));
    EXPECT_FALSE(fs::exists("song.gif"));
}

TEST_F(LossReportCliTest, PictureThatCannotBeWrittenFailsTheCommand) {
    // The type .svg is a supported one, so the failure comes from the missing folder and not from
    // the check of the type.
    const Result result = run("convert song.mid --picture missing/song.svg");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("--picture missing/song.svg: "));
    EXPECT_FALSE(fs::exists("missing"));
}

}  // namespace
}  // namespace chirpomat::test

// `chirpomat fit`: the search as the musician runs it, checked against
// `convert` run with the command it prints.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "settings/song_settings.h"
#include "support/byte_files.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Json = nlohmann::json;

Json readJson(const fs::path& path) { return Json::parse(readText(path)); }

// The words of a command fit prints, as a POSIX shell splits them: fit
// quotes with single quotes only.
std::vector<std::string> shellWords(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted) {
            if (c == '\'') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// The printed command, run as the built program, with `extra` arguments.
Result runPrinted(const std::string& command, const std::vector<std::string>& extra) {
    std::vector<std::string> words = shellWords(command);
    EXPECT_EQ(words.at(0), "chirpomat");
    words.erase(words.begin());
    words.insert(words.end(), extra.begin(), extra.end());
    return runProgram(words);
}

// Voice lines a ranked candidate loses: the loss record's, with the notes
// past a cut counted as the lines they asked for.
std::int64_t linesLost(const Json& candidate) {
    std::int64_t total = candidate["linesAfterCut"];
    for (const auto& [reason, count] : candidate["lost"].items()) {
        if (reason != "after-cut") total += count.get<std::int64_t>();
    }
    return total;
}

const Json& unchangedCandidate(const Json& ranking) {
    for (const Json& c : ranking["candidates"]) {
        if (c["changes"].empty()) return c;
    }
    throw std::runtime_error("the ranking lacks the start's own settings");
}

struct SongCase {
    const char* name;
    const char* file;
};

void PrintTo(const SongCase& c, std::ostream* os) { *os << c.name; }

class FitSongTest : public CliTest, public ::testing::WithParamInterface<SongCase> {
protected:
    FitSongTest() { song_ = copyHere(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / GetParam().file); }
    std::string song_;
};

// The best candidate, converted by the command fit prints for it, is what fit
// said, and loses no more than the settings fit started from.
TEST_P(FitSongTest, BestCommandConvertsAsRankedAndLosesNoMoreThanTheStart) {
    const Result start =
        run("convert " + song_ + " -o start.asm --report start.json --no-settings");
    ASSERT_EQ(start.status, 0) << start.err;

    const Result fit = run("fit " + song_ + " --report ranking.json --jobs 2");
    ASSERT_EQ(fit.status, 0) << fit.err;
    const Json ranking = readJson("ranking.json");
    ASSERT_FALSE(ranking["candidates"].empty());
    const Json& best = ranking["candidates"][0];
    EXPECT_THAT(fit.out, HasSubstr(best["command"].get<std::string>()));

    const Result converted =
        runPrinted(best["command"], {"-o", "best.asm", "--report", "best.json"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const Json report = readJson("best.json");
    EXPECT_EQ(report["bars"], best["bars"]);
    EXPECT_EQ(report["bytes"], best["bytes"]);
    EXPECT_EQ(report["fits"], best["fits"]);
    for (const auto& [reason, count] : report["lostByReason"].items()) {
        EXPECT_EQ(count, best["lost"][reason]) << reason;
    }
    // The start is among the candidates, as convert gives it.
    const Json& unchanged = unchangedCandidate(ranking);
    const Json startReport = readJson("start.json");
    EXPECT_EQ(startReport["bars"], unchanged["bars"]);
    for (const auto& [reason, count] : startReport["lostByReason"].items()) {
        EXPECT_EQ(count, unchanged["lost"][reason]) << reason;
    }
    EXPECT_LE(linesLost(best), linesLost(unchanged));
    bool anyFits = false;
    for (const Json& c : ranking["candidates"]) anyFits = anyFits || c["fits"].get<bool>();
    EXPECT_EQ(report["fits"].get<bool>(), anyFits);
}

// Below range, converting whole as it is, and cut by the budget.
INSTANTIATE_TEST_SUITE_P(Songs, FitSongTest,
                         ::testing::Values(SongCase{"BelowRange", "d_e4m3.mid"},
                                           SongCase{"Whole", "d_e1m8.mid"},
                                           SongCase{"Cut", "d_e2m1.mid"}),
                         CaseName());

class FitTest : public CliTest {
protected:
    FitTest() { song_ = copyHere(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / "d_e4m3.mid"); }
    std::string song_;
};

// Its steps near its own speed play it at 74% or 147%; at any speed there is
// one that wins them back.
TEST_F(FitTest, TheBestOfASongBelowRangeWinsItsNotesBack) {
    ASSERT_EQ(run("fit " + song_ + " --any-speed --report ranking.json").status, 0);
    const Json ranking = readJson("ranking.json");
    EXPECT_EQ(ranking["candidates"][0]["lost"]["out-of-range"], 0);
    EXPECT_EQ(ranking["candidates"][0]["linesBelowRange"], 0);
}

TEST_F(FitTest, RanksAlikeOnOneJobAndOnTwo) {
    const Result one = run("fit " + song_ + " --jobs 1 --report one.json");
    const Result two = run("fit " + song_ + " --jobs 2 --report two.json");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(readText("one.json"), readText("two.json"));
    EXPECT_EQ(one.out, two.out);
}

// The speeds searched, as the report and the table give them: the song's
// steps within the band, or the one nearest it.
TEST_F(FitTest, SearchesTheStepsWithinTheBandOfSpeedsAsked) {
    struct Band {
        const char* options;
        Json band;             // the report's speedBand
        std::int64_t slowest;  // the slowest candidate's speed
        std::int64_t fastest;  // the fastest candidate's speed
        const char* said;      // what the table says of it
    };
    const Json kept = {{"slowest", 75}, {"fastest", 133}};
    // d_e4m3 plays 2:28 and offers 18%, 37%, 74%, 147% ...: none within 75-133%.
    for (const Band& b :
         {Band{"", kept, 74, 74, "Скорость от 75% до 133% от песни, что звучит 2:28."},
          Band{"--keep-speed", kept, 74, 74, "Скорость от 75% до 133% от песни"},
          Band{"--speed 100-300",
               {{"slowest", 100}, {"fastest", 300}},
               147,
               294,
               "Скорость от 100% до 300% от песни"},
          Band{"--speed 150-150",
               {{"slowest", 150}, {"fastest", 150}},
               147,
               147,
               "Скорость от 150% до 150% от песни"},
          Band{"--any-speed", nullptr, 18, 589, "Скорость любая; песня звучит 2:28."}}) {
        const Result r = run("fit " + song_ + " --top 1000 --report ranking.json " + b.options);
        ASSERT_EQ(r.status, 0) << b.options << r.err;
        const Json ranking = readJson("ranking.json");
        EXPECT_EQ(ranking["speedBand"], b.band) << b.options;
        EXPECT_EQ(ranking["songSeconds"], 148);
        std::int64_t slowest = 1000000;
        std::int64_t fastest = 0;
        for (const Json& c : ranking["candidates"]) {
            // The start ("as now") is a candidate whatever its speed.
            if (c["changes"].empty()) continue;
            slowest = std::min(slowest, c["speedPercent"].get<std::int64_t>());
            fastest = std::max(fastest, c["speedPercent"].get<std::int64_t>());
        }
        EXPECT_EQ(slowest, b.slowest) << b.options;
        EXPECT_EQ(fastest, b.fastest) << b.options;
        EXPECT_THAT(r.out, HasSubstr(b.said)) << b.options;
    }
}

// The speed a candidate plays at, with the time the whole song then takes.
TEST_F(FitTest, ShowsSpeedAsPlayingTimeAgainstTheSongs) {
    const Result r = run("fit " + song_ + " --speed 294-294 --report ranking.json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("294%, 0:50 из 2:28"));
    EXPECT_EQ(readJson("ranking.json")["candidates"][0]["playingSeconds"], 50);
}

// --apply saves the best; convert without options then starts from it.
TEST_F(FitTest, ApplyThenConvertGivesTheBestCandidatesReport) {
    ASSERT_EQ(run("fit " + song_ + " --report ranking.json --apply").status, 0);
    const Json best = readJson("ranking.json")["candidates"][0];
    const Result applied = run("convert " + song_ + " -o applied.asm --report applied.json");
    ASSERT_EQ(applied.status, 0) << applied.err;
    fs::remove(fs::path(song_).replace_extension(".chirpomat"));
    const Result printed = runPrinted(best["command"], {"-o", "best.asm", "--report", "best.json"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(readText("applied.json"), readText("best.json"));
    EXPECT_EQ(readText("applied.asm"), readText("best.asm"));
}

// Fit's answer does not depend on where it starts: from a transposition far
// down it finds the best it finds from the defaults, and once that is
// applied, the next fit ranks the settings as they are first.
TEST_F(FitTest, EveryStartGivesTheSameBestAndAppliedItIsAsNow) {
    const fs::path settings = fs::path(song_).replace_extension(".chirpomat");
    ASSERT_EQ(run("fit " + song_ + " --no-settings --report defaults.json").status, 0);
    writeText(settings, "transposition = -30\n");
    ASSERT_EQ(run("fit " + song_ + " --report down.json --apply").status, 0);
    const Result again = run("fit " + song_ + " --report again.json");
    ASSERT_EQ(again.status, 0) << again.err;
    const Json best = readJson("defaults.json")["candidates"][0];
    for (const char* file : {"down.json", "again.json"}) {
        const Json found = readJson(file)["candidates"][0];
        for (const char* key : {"fits", "bars", "bytes", "weightedLoss", "lost"}) {
            EXPECT_EQ(found[key], best[key]) << file << ' ' << key;
        }
    }
    EXPECT_TRUE(readJson("again.json")["candidates"][0]["changes"].empty());
    EXPECT_THAT(again.out, HasSubstr("как сейчас"));
}

// --apply keeps what the file holds for an instrument the song does not play
// now, as a conversion does.
TEST_F(FitTest, ApplyKeepsTheSettingsOfAnInstrumentTheSongDoesNotPlay) {
    const fs::path settings = fs::path(song_).replace_extension(".chirpomat");
    writeText(settings, "[[instrument]]\nindex = 33\nabsent = true\nlines = [\"12.0.0.0.0\"]\n");
    const Result fit = run("fit " + song_ + " --top 1 --apply");
    ASSERT_EQ(fit.status, 0) << fit.err;
    const SongSettings applied = readSongSettings(settings);
    EXPECT_EQ(applied.instrumentsAbsent, std::vector<int>{33});
    EXPECT_EQ(applied.request.instruments[33].lines, (std::vector<VoiceLine>{{12, 0, 0, 0, 0}}));
}

TEST_F(FitTest, WithoutApplyWritesNoSettings) {
    ASSERT_EQ(run("fit " + song_ + " --top 1").status, 0);
    EXPECT_FALSE(fs::exists(fs::path(song_).replace_extension(".chirpomat")));
    EXPECT_FALSE(fs::exists("music.asm"));
}

TEST_F(FitTest, ShowsAsManyAsAskedWithTheirCommands) {
    const Result fit = run("fit " + song_ + " --top 2 --budget 9000");
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_THAT(fit.out, HasSubstr("\n1 "));
    EXPECT_THAT(fit.out, HasSubstr("\n2 "));
    EXPECT_THAT(fit.out, ::testing::Not(HasSubstr("\n3 ")));
    EXPECT_THAT(fit.out, HasSubstr("chirpomat convert " + song_ + " --budget 9000"));
}

// A name the shell would take apart is quoted in the command, and the
// command still converts that song.
TEST_F(FitTest, QuotesASongNameForTheShell) {
    fs::rename(song_, "it's a song.mid");
    ASSERT_EQ(
        runProgram({"fit", "it's a song.mid", "--report", "ranking.json", "--top", "1"}).status, 0);
    const std::string command = readJson("ranking.json")["candidates"][0]["command"];
    EXPECT_THAT(command, HasSubstr("'it'\\''s a song.mid'"));
    const Result converted = runPrinted(command, {"-o", "best.asm"});
    EXPECT_EQ(converted.status, 0) << converted.err;
}

// A name that starts as an option does comes last, after "--", and the
// command converts that song; the options a person adds go before it.
TEST_F(FitTest, PutsASongNamedLikeAnOptionAfterDashes) {
    fs::rename(song_, "-dash.mid");
    ASSERT_EQ(
        runProgram({"fit", "--report", "ranking.json", "--top", "1", "--", "-dash.mid"}).status, 0);
    const std::string command = readJson("ranking.json")["candidates"][0]["command"];
    EXPECT_THAT(command, ::testing::EndsWith(" -- -dash.mid"));
    std::vector<std::string> words = shellWords(command);
    words.erase(words.begin());
    words.insert(words.end() - 2, {"-o", "best.asm"});
    const Result converted = runProgram(words);
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_TRUE(fs::exists("best.asm"));
}

// A settings file that does not read stops fit as it stops convert; without
// it both start from the defaults, and the command says so.
TEST_F(FitTest, NoSettingsReadsNoSettingsFile) {
    const fs::path settings = fs::path(song_).replace_extension(".chirpomat");
    writeText(settings, "step = \"twelve\"\n");
    EXPECT_EQ(run("fit " + song_ + " --top 1").status, 1);
    ASSERT_EQ(run("fit " + song_ + " --top 1 --no-settings --report ranking.json").status, 0);
    const std::string command = readJson("ranking.json")["candidates"][0]["command"];
    EXPECT_THAT(command, HasSubstr(" --no-settings"));
    const Result converted = runPrinted(command, {"-o", "best.asm"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(readText(settings), "step = \"twelve\"\n");
}

struct RefusalCase {
    const char* name;
    const char* args;
    int status;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class FitRefusalTest : public CliTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    FitRefusalTest() {
        writeText("notes.txt", "not a song\n");
        fs::copy_file("song.mid", "other.mid");
    }
};

TEST_P(FitRefusalTest, Refuses) {
    const Result r = run(std::string("fit ") + GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    EXPECT_FALSE(fs::exists("song.chirpomat"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitRefusalTest,
    ::testing::Values(
        RefusalCase{"ReportOverTheSong", "song.mid --report song.mid", 2, "song.mid"},
        RefusalCase{"ReportOverAnotherSong", "song.mid --report other.mid", 1,
                    "--report other.mid: is a MIDI song, and a song is never "
                    "overwritten\n"},
        RefusalCase{"NoTop", "song.mid --top 0", 2,
                    "--top: expected a whole number from 1 to 1000\n"},
        RefusalCase{"NoJobs", "song.mid --jobs 0", 2,
                    "--jobs: expected a whole number from 1 to 1024\n"},
        RefusalCase{"BudgetPastAnInteger", "song.mid --budget 2147483648", 2,
                    "--budget: expected a whole number of bytes from 0 to "
                    "2147483647\n"},
        RefusalCase{"NegativeBudget", "song.mid --budget -1", 2, "--budget"},
        RefusalCase{"ApplyWithoutSettings", "song.mid --apply --no-settings", 2, "--apply"},
        RefusalCase{"SpeedWithoutARange", "song.mid --speed 75", 2,
                    "--speed: expected MIN-MAX, two whole percentages from 1 to "
                    "100000 with MIN not above MAX, e.g. 75-133\n"},
        RefusalCase{"SpeedBackwards", "song.mid --speed 133-75", 2, "--speed: expected MIN-MAX"},
        RefusalCase{"SpeedOfNothing", "song.mid --speed 0-100", 2, "--speed: expected MIN-MAX"},
        RefusalCase{"SpeedInWords", "song.mid --speed slow-fast", 2, "--speed: expected MIN-MAX"},
        RefusalCase{"SpeedAndAnySpeed", "song.mid --speed 50-200 --any-speed", 2, "--any-speed"},
        RefusalCase{"KeepAndAnySpeed", "song.mid --keep-speed --any-speed", 2, "--any-speed"},
        RefusalCase{"MissingSong", "missing.mid", 1, "missing.mid"},
        RefusalCase{"NotASong", "notes.txt", 1, "notes.txt"}),
    CaseName());

}  // namespace
}  // namespace chirpomat::test

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "program.h"
#include "settings/song_settings.h"
#include "support/byte_files.h"
#include "support/midi_bytes.h"
#include "support/saving.h"
#include "support/scratch_dir.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first conversion also waits for the program to start, which a loaded
// machine may delay; a conversion after a save is due within two seconds, as
// built for users.
constexpr auto kStarting = 30s;
#ifdef CHIRPOMAT_SANITIZED_BUILD
constexpr auto kAfterSave = 10s;
#else
constexpr auto kAfterSave = 2s;
#endif

// Where the song is replaced by another, the settings the first one left
// would not suit the second.
constexpr const char* kNoSettings = "--no-settings";

Bytes songData(const char* name) {
    return readBytes(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / name);
}

// Polls until `done` holds or `limit` has passed; returns whether it held.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// The file's bytes, or none while it is not there.
std::optional<Bytes> contents(const fs::path& path) {
    if (!fs::exists(path)) return std::nullopt;
    return readBytes(path);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> words(const std::string& commandLine) {
    std::vector<std::string> args;
    std::istringstream in(commandLine);
    for (std::string word; in >> word;) args.push_back(word);
    return args;
}

// What convert makes of a song saved as song.mid, each output read back.
struct Converted {
    Bytes assembler;
    std::string summary;  // the line watch prints for it, without its time
    std::map<std::string, Bytes> outputs;
};

// Converts `song` as `convert song.mid OPTIONS` does in a folder of its own,
// then renders the result to `render` when given.
Converted convertAlone(const Bytes& song, const std::string& options = "",
                       const std::string& render = "") {
    static int count = 0;
    const fs::path folder = "alone" + std::to_string(++count);
    fs::create_directory(folder);
    writeBytes(folder / "song.mid", song);
    std::vector<std::string> args = {"convert", "song.mid"};
    for (const std::string& word : words(options)) args.push_back(word);
    const Result converted = runProgram(args, std::nullopt, RunPlace{folder});
    EXPECT_EQ(converted.status, 0) << converted.err;
    Converted result;
    const std::vector<std::string> report = linesOf(converted.out);
    // convert's report is its last four lines: whether all fitted, then the figures.
    EXPECT_GE(report.size(), 4U);
    if (report.size() >= 4) {
        const auto at = report.end() - 4;
        result.summary = at[0] + " " + at[1] + ", " + at[2] + ", " + at[3];
    }
    for (const std::string& line : linesOf(converted.err)) {
        if (line.starts_with("warning: lost ")) result.summary += "; " + line.substr(9);
    }
    if (!render.empty()) {
        const fs::path assembler = fs::exists(folder / "music.asm") ? "music.asm" : "out.asm";
        const Result rendered = runProgram({"render", assembler.string(), "-o", render},
                                           std::nullopt, RunPlace{folder});
        EXPECT_EQ(rendered.status, 0) << rendered.err;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        result.outputs[entry.path().filename().string()] = readBytes(entry.path());
    }
    result.assembler = result.outputs.contains("music.asm") ? result.outputs["music.asm"] : Bytes{};
    fs::remove_all(folder);
    return result;
}

// Ends the watch as Ctrl+C would and returns its wait status.
int interrupt(Program& watch) {
    EXPECT_EQ(::kill(watch.pid(), SIGINT), 0);
    const auto status = watch.waitFor(30s);
    EXPECT_TRUE(status) << "watch went on after SIGINT";
    return status.value_or(0);
}

void expectInterrupted(int status) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "it exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}

// The summary lines watch printed, each without the time of day that
// starts it; a line that does not start with one is kept whole.
std::vector<std::string> summaries() {
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(readText("out.txt"))) {
        const bool timed = line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ';
        lines.push_back(timed ? line.substr(9) : line);
    }
    return lines;
}

class WatchTest : public ::testing::Test {
protected:
    ScratchDir dir;
    const Bytes first = songData("d_fdmttl.mid");
    const Bytes second = songData("d_e1m8.mid");
};

class SongSavedTest : public WatchTest, public ::testing::WithParamInterface<SaveKind> {};

// The song replaced by another, as editors and sequencers save: music.asm
// becomes that song's own conversion, and each conversion prints its line.
TEST_P(SongSavedTest, ConvertsTheNewSongWithinTwoSeconds) {
    const Converted before = convertAlone(first, kNoSettings);
    const Converted after = convertAlone(second, kNoSettings);
    ASSERT_NE(before.assembler, after.assembler);
    writeBytes("song.mid", first);
    Program watch({"watch", "song.mid", kNoSettings});
    ASSERT_TRUE(within(kStarting, [&] { return contents("music.asm") == before.assembler; }))
        << readText("err.txt");

    saveFile(GetParam(), "song.mid", second);
    EXPECT_TRUE(within(kAfterSave, [&] { return contents("music.asm") == after.assembler; }));
    // The line follows the outputs.
    EXPECT_TRUE(within(kAfterSave, [] { return summaries().size() == 2; }));
    expectInterrupted(interrupt(watch));
    EXPECT_EQ(summaries(), (std::vector<std::string>{before.summary, after.summary}));
    EXPECT_EQ(readText("err.txt"), "watching song.mid; Ctrl+C stops\n");
    EXPECT_EQ(filesHere(),
              (std::set<std::string>{"song.mid", "music.asm", "set.txt", "out.txt", "err.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Saves, SongSavedTest,
                         ::testing::Values(SaveKind::byRename, SaveKind::inPlace, SaveKind::inSteps,
                                           SaveKind::byDeleteCreate),
                         [](const auto& param) { return std::string(saveKindName(param.param)); });

// A song saved in two writes far enough apart to be caught in between is
// not converted until it is whole.
TEST_F(WatchTest, NeverConvertsHalfASong) {
    const Converted before = convertAlone(first, kNoSettings);
    const Converted after = convertAlone(second, kNoSettings);
    writeBytes("song.mid", first);
    Program watch({"watch", "song.mid", kNoSettings});
    ASSERT_TRUE(within(kStarting, [&] { return contents("music.asm") == before.assembler; }));

    const Bytes half(second.begin(), second.begin() + static_cast<long>(second.size() / 2));
    writeBytes("song.mid", half);
    // Long past the settle time, and well short of the retries' end.
    EXPECT_FALSE(within(600ms, [&] { return contents("music.asm") != before.assembler; }))
        << "half a song was converted";
    {
        std::ofstream rest("song.mid", std::ios::binary | std::ios::app);
        rest.write(reinterpret_cast<const char*>(second.data()) + half.size(),
                   static_cast<std::streamsize>(second.size() - half.size()));
    }
    EXPECT_TRUE(within(kAfterSave, [&] {
        const auto now = contents("music.asm");
        EXPECT_TRUE(now == before.assembler || now == after.assembler);
        return now == after.assembler;
    }));
    EXPECT_TRUE(within(kAfterSave, [] { return summaries().size() == 2; }));
    expectInterrupted(interrupt(watch));
    EXPECT_EQ(summaries(), (std::vector<std::string>{before.summary, after.summary}));
    // Retried without a word while it was half written.
    EXPECT_EQ(readText("err.txt"), "watching song.mid; Ctrl+C stops\n");
}

// An error that stays once the song has settled is told once, on one line,
// and the next save is converted.
TEST_F(WatchTest, TellsASongThatStaysBrokenOnceAndWatchesOn) {
    const Converted after = convertAlone(second);
    writeBytes("song.mid", ascii("not a song\n"));
    Program watch({"watch", "song.mid"});
    const auto told = [] { return linesOf(readText("err.txt")); };
    ASSERT_TRUE(within(kStarting, [&] { return told().size() == 2; }));
    // Long enough for every retry to have ended.
    EXPECT_FALSE(within(2s, [&] { return told().size() > 2; })) << readText("err.txt");
    EXPECT_TRUE(told()[1].ends_with(" song.mid: not a MIDI file")) << told()[1];

    saveFile(SaveKind::byRename, "song.mid", second);
    EXPECT_TRUE(within(kAfterSave, [&] { return contents("music.asm") == after.assembler; }));
    EXPECT_TRUE(within(kAfterSave, [] { return !summaries().empty(); }));
    expectInterrupted(interrupt(watch));
    EXPECT_EQ(summaries(), std::vector<std::string>{after.summary});
    EXPECT_EQ(told().size(), 2U) << readText("err.txt");
}

TEST_F(WatchTest, RewritesEveryOutputAtEachSave) {
    const std::string options =
        "-o out.asm --report r.json --picture p.png --no-drums --no-settings";
    const Converted after = convertAlone(second, options, "s.wav");
    writeBytes("song.mid", first);
    std::vector<std::string> args = {"watch", "song.mid", "--render", "s.wav"};
    for (const std::string& word : words(options)) args.push_back(word);
    Program watch(args);
    ASSERT_TRUE(within(kStarting, [] { return fs::exists("s.wav"); })) << readText("err.txt");

    saveFile(SaveKind::byRename, "song.mid", second);
    // Rendering takes longer than converting, so this allows for more.
    EXPECT_TRUE(within(10s, [&] {
        for (const char* name : {"out.asm", "r.json", "p.png", "s.wav"}) {
            if (contents(name) != after.outputs.at(name)) return false;
        }
        return true;
    }));
    expectInterrupted(interrupt(watch));
}

// Ctrl+C in the middle of a conversion: the outputs being written are
// removed and the command ends as interrupted, as convert does.
TEST_F(WatchTest, InterruptedWhileConvertingLeavesNoTemporaryFile) {
    writeBytes("long.mid", longSong(1500));
    Program watch({"watch", "long.mid", "--step", "1", "--budget", "1000000"});
    const auto writingMusic = [] {
        for (const auto& entry : fs::directory_iterator(".")) {
            if (entry.path().filename().string().starts_with("music.asm.")) return true;
        }
        return false;
    };
    ASSERT_TRUE(within(60s, writingMusic)) << "the conversion never began writing music.asm";
    expectInterrupted(interrupt(watch));
    // Not even set.txt: a conversion that never ended saves no settings.
    EXPECT_EQ(filesHere(), (std::set<std::string>{"long.mid", "out.txt", "err.txt"}));
}

// A save of the settings file, beside the song or where --settings names
// it, converts again with what it holds; the settings each conversion writes
// back are not a save of it, or watch would convert for ever.
class SettingsSavedTest : public WatchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SettingsSavedTest, ConvertsAgainWithTheSettingsSaved) {
    const std::string named = GetParam();
    const fs::path settingsFile = named.empty() ? "song.chirpomat" : named;
    const Converted stepped = convertAlone(first, "--no-settings --step 96");
    writeBytes("song.mid", first);
    fs::create_directory("kept");
    std::vector<std::string> args = {"watch", "song.mid"};
    if (!named.empty()) args.insert(args.end(), {"--settings", named});
    Program watch(args);
    ASSERT_TRUE(within(kStarting, [] { return summaries().size() == 1; })) << readText("err.txt");
    ASSERT_NE(contents("music.asm"), stepped.assembler);
    std::string settings = readText(settingsFile);
    const std::size_t step = settings.find("\nstep = ");
    ASSERT_NE(step, std::string::npos) << settings;
    settings.replace(step, settings.find('\n', step + 1) - step, "\nstep = 96");
    saveFile(SaveKind::byRename, settingsFile, Bytes(settings.begin(), settings.end()));

    EXPECT_TRUE(within(kAfterSave, [&] { return contents("music.asm") == stepped.assembler; }));
    EXPECT_TRUE(within(kAfterSave, [] { return summaries().size() == 2; }));
    EXPECT_FALSE(within(1s, [] { return summaries().size() > 2; }))
        << "converted again without a save";
    expectInterrupted(interrupt(watch));
    EXPECT_EQ(summaries().size(), 2U);
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsSavedTest, ::testing::Values("", "kept/song.toml"),
                         [](const auto& param) {
                             return std::string(*param.param == 0 ? "BesideTheSong" : "Named");
                         });

// A bar of instrument 33 (Electric Bass, finger) and a bass drum; muted,
// the bass strikes no note.
Bytes bassAndDrum(bool bassMuted) {
    Bytes track = cat({tempoEvent(500000), Bytes{0x00, 0xC0, 33}});
    const Bytes bassOn = {0x00, 0x90, 0x28, 0x40};
    const Bytes bassOff = {0x00, 0x80, 0x28, 0x40};
    track = cat({track, bassMuted ? Bytes{} : bassOn, Bytes{0x00, 0x99, 0x24, 0x40},
                 Bytes{0x83, 0x00, 0x89, 0x24, 0x40}, bassMuted ? Bytes{} : bassOff, kEndOfTrack});
    return smf(0, 96, {track});
}

// The musician's lines for instrument 33 survive a save that mutes it, and
// the next save that plays it again converts with them.
TEST_F(WatchTest, KeepsTheLinesOfAnInstrumentMutedForAWhile) {
    const std::string settings =
        "[[instrument]]\nindex = 33\nlines = [\"12.0.0.0.0\", \"0.40.0.2.3\"]\n";
    const Bytes song = bassAndDrum(false);
    fs::create_directory("alone");
    writeBytes("alone/song.mid", song);
    writeText("alone/song.chirpomat", settings);
    ASSERT_EQ(runProgram({"convert", "song.mid"}, std::nullopt, RunPlace{"alone"}).status, 0);
    const Bytes withLines = readBytes("alone/music.asm");
    ASSERT_NE(withLines, convertAlone(song, kNoSettings).assembler);

    writeBytes("song.mid", song);
    writeText("song.chirpomat", settings);
    Program watch({"watch", "song.mid"});
    ASSERT_TRUE(within(kStarting, [] { return summaries().size() == 1; })) << readText("err.txt");
    EXPECT_EQ(contents("music.asm"), withLines);

    saveFile(SaveKind::byRename, "song.mid", bassAndDrum(true));
    ASSERT_TRUE(within(kAfterSave, [] { return summaries().size() == 2; })) << readText("err.txt");
    const SongSettings whileMuted = readSongSettings("song.chirpomat");
    EXPECT_EQ(whileMuted.instrumentsAbsent, std::vector<int>{33});
    EXPECT_EQ(whileMuted.request.instruments[33].lines,
              (std::vector<VoiceLine>{{12, 0, 0, 0, 0}, {0, 40, 0, 2, 3}}));

    saveFile(SaveKind::byRename, "song.mid", song);
    ASSERT_TRUE(within(kAfterSave, [] { return summaries().size() == 3; })) << readText("err.txt");
    EXPECT_EQ(contents("music.asm"), withLines);
    EXPECT_TRUE(readSongSettings("song.chirpomat").instrumentsAbsent.empty());
    expectInterrupted(interrupt(watch));
    EXPECT_EQ(linesOf(readText("err.txt")),
              (std::vector<std::string>{
                  "watching song.mid and song.chirpomat; Ctrl+C stops",
                  "warning: song.chirpomat: the song does not play these instruments now; their "
                  "settings are kept for when it plays them again: 33 (Electric Bass (finger))"}));
}

// The song's folder deleted and made anew, as a project copied back over:
// the song in it is converted again, and so are its later saves.
TEST_F(WatchTest, FollowsTheSongAgainWhenItsFolderIsMadeAnew) {
    const Converted before = convertAlone(first, kNoSettings);
    const Converted after = convertAlone(second, kNoSettings);
    fs::create_directory("d");
    writeBytes("d/song.mid", first);
    Program watch({"watch", "d/song.mid", kNoSettings});
    ASSERT_TRUE(within(kStarting, [&] { return contents("music.asm") == before.assembler; }))
        << readText("err.txt");

    fs::remove_all("d");
    ASSERT_TRUE(within(kAfterSave + 2s, [] { return linesOf(readText("err.txt")).size() == 2; }))
        << readText("err.txt");
    EXPECT_NE(readText("err.txt").find("File not found"), std::string::npos) << readText("err.txt");
    fs::create_directory("d");
    writeBytes("d/song.mid", second);
    EXPECT_TRUE(within(kAfterSave, [&] { return contents("music.asm") == after.assembler; }))
        << readText("err.txt");
    saveFile(SaveKind::byRename, "d/song.mid", first);
    EXPECT_TRUE(within(kAfterSave, [&] { return contents("music.asm") == before.assembler; }))
        << readText("err.txt");
    EXPECT_TRUE(within(kAfterSave, [] { return summaries().size() == 3; }));
    expectInterrupted(interrupt(watch));
    EXPECT_EQ(summaries(),
              (std::vector<std::string>{before.summary, after.summary, before.summary}));
}

// Two watches of one song with other options each write the settings file
// the other reads: each converts once for what the other wrote, and then
// both are quiet rather than answering each other for ever.
TEST_F(WatchTest, TwoWatchesOfOneSongWithOtherOptionsSettle) {
    writeBytes("song.mid", first);
    fs::create_directory("a");
    fs::create_directory("b");
    Program watchA({"watch", "../song.mid", "--transpose", "2"}, std::nullopt, RunPlace{"a"});
    Program watchB({"watch", "../song.mid", "--transpose", "3"}, std::nullopt, RunPlace{"b"});
    const auto conversions = [] {
        return linesOf(readText("a/out.txt")).size() + linesOf(readText("b/out.txt")).size();
    };
    ASSERT_TRUE(within(kStarting, [&] {
        return !linesOf(readText("a/out.txt")).empty() && !linesOf(readText("b/out.txt")).empty();
    }));
    // Quiet for three seconds on end, within a minute: more than a loaded
    // machine needs, and much less than two watches in a loop.
    std::size_t seen = conversions();
    auto quietSince = std::chrono::steady_clock::now();
    const bool settled = within(60s, [&] {
        if (const std::size_t now = conversions(); now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quietSince >= 3s;
    });
    EXPECT_TRUE(settled) << seen << " conversions and counting";
    EXPECT_LE(conversions(), 6U);
    expectInterrupted(interrupt(watchA));
    expectInterrupted(interrupt(watchB));
}

// A settings file saved broken, then mended back to what it held: the
// mended file converts again, so the musician sees it is read.
TEST_F(WatchTest, ConvertsAgainWhenABrokenSettingsFileIsMendedBack) {
    writeBytes("song.mid", first);
    Program watch({"watch", "song.mid"});
    ASSERT_TRUE(within(kStarting, [] { return summaries().size() == 1; })) << readText("err.txt");
    const std::string good = readText("song.chirpomat");

    saveFile(SaveKind::byRename, "song.chirpomat", ascii("step = [\n"));
    ASSERT_TRUE(within(kAfterSave + 2s, [] { return linesOf(readText("err.txt")).size() == 2; }))
        << readText("err.txt");
    EXPECT_NE(readText("err.txt").find("song.chirpomat:1:"), std::string::npos)
        << readText("err.txt");
    saveFile(SaveKind::byRename, "song.chirpomat", Bytes(good.begin(), good.end()));
    EXPECT_TRUE(within(kAfterSave, [] { return summaries().size() == 2; })) << readText("err.txt");
    EXPECT_EQ(readText("song.chirpomat"), good);
    expectInterrupted(interrupt(watch));
}

// Several messages of one failed conversion, as a full disk gives: each on
// a line of its own, stamped with the time.
TEST_F(WatchTest, TellsEachMessageOfAFailureOnALineOfItsOwn) {
    writeBytes("song.mid", first);
    // set.txt, a folder, can be neither read nor written; /dev/full takes nothing.
    fs::create_directory("set.txt");
    Program watch({"watch", "song.mid", "-o", "/dev/full", kNoSettings});
    const auto told = [] { return linesOf(readText("err.txt")); };
    ASSERT_TRUE(within(kStarting, [&] {
        const std::vector<std::string> lines = told();
        return !lines.empty() && lines.back().ends_with("/dev/full: No space left on device");
    })) << readText("err.txt");
    expectInterrupted(interrupt(watch));
    const std::vector<std::string> lines = told();
    ASSERT_GE(lines.size(), 3U) << readText("err.txt");
    EXPECT_EQ(lines[0], "watching song.mid; Ctrl+C stops");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool timed = line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ';
        EXPECT_TRUE(timed) << line;
        // A warning starts its line; a system error ends it.
        const std::string message = timed ? line.substr(9) : line;
        EXPECT_EQ(message.find("warning:", 1), std::string::npos) << "joined: " << line;
        const std::size_t error = message.find("I/O error");
        EXPECT_TRUE(error == std::string::npos ||
                    message.find("I/O error", error + 1) == std::string::npos)
            << "joined: " << line;
    }
    EXPECT_EQ(lines[1].substr(9), "warning: Not a regular file: set.txt");
}

// What cannot work however often the song is saved ends the command at once.
TEST_F(WatchTest, RefusesAtOnceWhatNoSaveCanMend) {
    writeBytes("song.mid", first);
    struct Case {
        const char* commandLine;
        int status;
        const char* says;
    };
    for (const Case& c : {
             Case{"watch song.mid --voices 4", 2, "--voices"},
             Case{"watch song.mid -o none/x.asm", 1, "none"},
             Case{"watch song.mid --render x.mp3", 1, "x.mp3"},
             Case{"watch song.mid --render song.mid", 2, "are the same file"},
             Case{"watch none/song.mid", 1, "File not found: none"},
             Case{"watch song.mid --settings none/s.chirpomat", 1, "none"},
             Case{"watch song.mid --settings song.mid", 2, "are the same file"},
         }) {
        SCOPED_TRACE(c.commandLine);
        const Result result = runProgram(words(c.commandLine));
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace chirpomat::test

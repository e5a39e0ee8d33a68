// music.asm is only useful if a real Z80 assembler takes it and the player
// can walk the bytes that come out. These tests hand the converter's output
// to pasmo (db/dw) and to the binutils Z80 assembler (.byte/.word), then read
// the binary as the player does: order lists to their 65535 word, each entry
// to a pattern, each pattern's runs to its 255,255,255 row.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "midi/midi_out.h"
#include "report/loss_report.h"
#include "state/pattern_list.h"
#include "support/app_fixture.h"
#include "support/asm_image.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/converted_songs.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/tested_application.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::AsmImage;
using test::PlayerView;

enum class Form { DbForPasmo, ByteForGnuAs };

struct SongCase {
    const char* name;
    const char* song;  // under tests/data/songs
    const char* budget;
    const char* step;  // empty: keep the step Open chose
    int rowsPerBar;
    bool wholeSongFits;  // the report says "Влезло всё:"
};

// Every test song at the step Open chooses, and a few other steps and
// budgets. d_map19 at its step has 356 rows a bar, more than a run's byte
// holds: a long run goes out as several lines that the player must add up.
const SongCase kSongs[] = {
    // format 1, division 480, Open picks step 60
    {"E1m8AtOpensStep", "d_e1m8.mid", "19797", "", 32, true},
    {"E1m8At240RowsABar", "d_e1m8.mid", "19797", "8", 240, true},
    // One pass reaches only 5216 bytes, but the bars after the last new
    // pattern still take order entries: the lists must be cut to the budget.
    {"E1m8OrderListsCutToTheBudget", "d_e1m8.mid", "5250", "", 32, false},
    // format 0, division 192, Open picks step 48
    {"Dm24CutToTheDefaultBudget", "d_dm24.mid", "19797", "", 16, false},
    {"Dm24WholeInALargeBudget", "d_dm24.mid", "60000", "", 16, true},
    // format 1, division 96, Open picks step 12; cut just under 60000 bytes,
    // so pattern addresses above 32767 are in the order lists
    {"E2m1CutNearTheTopOfMemory", "d_e2m1.mid", "60000", "", 32, false},
    // The other songs, format 1, at Open's step and the default budget.
    {"BunnyAtOpensStep", "d_bunny.mid", "19797", "", 24, true},            // 960 / 160
    {"Dm10AtOpensStep", "d_dm10.mid", "19797", "", 20, true},              // 120 / 24
    {"E1m1AtOpensStep", "d_e1m1.mid", "19797", "", 16, false},             // 96 / 24
    {"E4m3AtOpensStep", "d_e4m3.mid", "19797", "", 32, false},             // 32 / 4
    {"FdmttlAtOpensStep", "d_fdmttl.mid", "19797", "", 20, true},          // 960 / 192
    {"Map07AtOpensStep", "d_map07.mid", "19797", "", 16, false},           // 600 / 150
    {"Map16AtOpensStep", "d_map16.mid", "19797", "", 32, true},            // 240 / 30
    {"Map19RunsLongerThanAByte", "d_map19.mid", "19797", "", 356, false},  // 89 / 1
    {"ReadMAtOpensStep", "d_read_m.mid", "19797", "", 32, true},           // 1024 / 128
};

void PrintTo(const SongCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Form f, std::ostream* os) { *os << (f == Form::DbForPasmo ? "db" : ".byte"); }

bool onPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Debian names the binutils port after its object format; other builds use ELF.
std::optional<std::string> gnuToolPrefix() {
    for (const char* prefix : {"z80-unknown-coff-", "z80-unknown-elf-", "z80-elf-"}) {
        const std::string p = prefix;
        if (onPath(p + "as") && onPath(p + "ld") && onPath(p + "objcopy") && onPath(p + "nm")) {
            return p;
        }
    }
    return std::nullopt;
}

bool assemblerAvailable(Form form) {
    return form == Form::DbForPasmo ? onPath("pasmo") : gnuToolPrefix().has_value();
}

// Every command names only files this test made in its scratch directory.
// What the tool prints goes to `name`.out and `name`.err.
::testing::AssertionResult runTool(const std::string& command, const std::string& name) {
    const std::string out = name + ".out";
    const std::string err = name + ".err";
    if (std::system((command + " >" + out + " 2>" + err).c_str()) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << command << " failed:\n"
                                         << test::readText(out) << test::readText(err);
}

bool check(const ::testing::AssertionResult& result) {
    EXPECT_TRUE(result);
    return static_cast<bool>(result);
}

// Assembles music.asm in the current directory as `form` asks.
std::optional<AsmImage> assemble(Form form) {
    AsmImage image;
    if (form == Form::DbForPasmo) {
        // pasmo starts at 0 unless told otherwise and writes its labels as EQUs.
        if (!check(runTool("pasmo music.asm db.bin db.sym", "pasmo"))) return std::nullopt;
        image.bytes = test::readBytes("db.bin");
        image.labels = test::parsePasmoSymbols(test::readText("db.sym"));
    } else {
        const std::string p = *gnuToolPrefix();
        // A value cut to fit a byte is only a warning; here it is a fault.
        if (!check(runTool(p + "as --fatal-warnings -o byte.o music.asm", "as")) ||
            !check(runTool(p + "ld -Ttext=0 -o byte.out byte.o", "ld")) ||
            !check(runTool(p + "objcopy -O binary byte.out byte.bin", "objcopy")) ||
            !check(runTool(p + "nm byte.out", "nm"))) {
            return std::nullopt;
        }
        image.bytes = test::readBytes("byte.bin");
        image.labels = test::parseNmSymbols(test::readText("nm.out"));
    }
    return image;
}

class AssembledOutputBase {
protected:
    // Converts the song as a person would in the window: Open, perhaps a
    // step, Convert. Leaves music.asm in the scratch directory.
    void convert(const SongCase& c, Form form) {
        test::ScriptedPrompts prompts;
        SilentMidiOut midiOut;
        test::TestedApplication app(prompts, midiOut);
        app.startUp();
        app.controls().byteDirectives =
            form == Form::DbForPasmo ? ByteDirectives::db : ByteDirectives::dotByte;
        app.controls().budgetText = c.budget;
        prompts.fileAnswers.push_back(
            test::copyHere(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / c.song));
        ASSERT_TRUE(app.dispatch([&] { app.openSong(); })) << prompts.errors.back();
        if (*c.step != '\0') {
            ComboBox& steps = app.controls().stepChoice;
            const auto at = std::find(steps.items.begin(), steps.items.end(), c.step);
            ASSERT_NE(at, steps.items.end()) << "step " << c.step << " not offered";
            steps.select(static_cast<int>(at - steps.items.begin()));
        }
        ASSERT_TRUE(app.dispatch([&] { app.convert(); })) << prompts.errors.back();
        ASSERT_EQ(prompts.messages.size(), 1u);
        ASSERT_THAT(prompts.messages[0],
                    ::testing::StartsWith(c.wholeSongFits ? "Влезло всё:" : "Влезло не всё:"));
        converted = test::patternListOf(*app.convertedSong());
    }

    std::optional<AsmImage> convertAndAssemble(const SongCase& c, Form form) {
        convert(c, form);
        if (::testing::Test::HasFatalFailure()) return std::nullopt;
        return assemble(form);
    }

    test::ScratchDir dir;
    PatternList converted;  // what the last pass stored, fpatN being converted[N]
};

class AssembledOutputTest : public AssembledOutputBase,
                            public ::testing::TestWithParam<std::tuple<SongCase, Form>> {
protected:
    void SetUp() override {
        const auto& [song, form] = GetParam();
        if (!assemblerAvailable(form)) GTEST_SKIP() << "assembler not installed";
        const auto assembled = convertAndAssemble(song, form);
        ASSERT_TRUE(assembled.has_value());
        image = *assembled;
        ASSERT_NO_THROW(view = test::readAsPlayer(image));
    }

    AsmImage image;
    PlayerView view;
};

TEST_P(AssembledOutputTest, EveryOrderListNamesPatternsOfWholeBars) {
    const SongCase& song = std::get<0>(GetParam());
    std::set<std::uint32_t> patternLabels;
    for (const auto& [name, address] : image.labels) {
        if (name.starts_with("fpat")) patternLabels.insert(address);
    }
    ASSERT_FALSE(patternLabels.empty());

    const std::size_t bars = view.orders[0].entries.size();
    EXPECT_GT(bars, 0u);
    for (std::size_t k = 0; k < view.orders.size(); ++k) {
        SCOPED_TRACE("ch" + std::to_string(k + 1));
        EXPECT_EQ(view.orders[k].entries.size(), bars);
        for (const std::uint16_t entry : view.orders[k].entries) {
            EXPECT_TRUE(patternLabels.contains(entry)) << "entry " << entry << " is no fpat label";
        }
    }

    for (const auto& [address, pattern] : view.patterns) {
        SCOPED_TRACE("pattern at " + std::to_string(address));
        int rows = 0;
        for (const test::PlayerRow& r : pattern.rows) {
            EXPECT_GT(r.run, 0) << "a run of no rows";
            rows += r.run;
        }
        EXPECT_EQ(rows, song.rowsPerBar);
        EXPECT_EQ(pattern.terminator.pitch, 0);
        EXPECT_EQ(pattern.terminator.run, 0);
        EXPECT_EQ(pattern.terminator.note, 0);
    }
}

// The image holds the rows the converter sampled: each line's period for
// its rows, the pitch byte of its first row and the note of its last. A
// second line of one period only follows a line of 255 rows.
TEST_P(AssembledOutputTest, PatternsHoldTheConvertersRowsLineByLine) {
    for (const auto& [name, address] : image.labels) {
        if (!name.starts_with("fpat")) continue;
        SCOPED_TRACE(name);
        const Pattern& stored = converted[std::stoul(name.substr(4))];
        const test::PlayerPattern& pattern = view.patterns.at(address);
        const std::vector<std::uint32_t> rows = pattern.periodPerRow();
        ASSERT_EQ(rows.size(), stored.rowCount());
        ASSERT_EQ(pattern.rows.size(), stored.runs.size());
        std::size_t first = 0;
        for (std::size_t i = 0; i < pattern.rows.size(); ++i) {
            const test::PlayerRow& line = pattern.rows[i];
            const PatternRun& run = stored.runs[i];
            for (std::size_t r = first; r < first + line.run; ++r) {
                ASSERT_EQ(rows[r], static_cast<std::uint32_t>(run.period)) << "row " << r;
            }
            EXPECT_EQ(line.run, run.rows) << "line " << i;
            EXPECT_EQ(line.pitch, static_cast<std::uint8_t>(run.pitchbyte));
            EXPECT_EQ(line.note, static_cast<std::uint8_t>(run.note));
            if (i > 0 && line.period() == pattern.rows[i - 1].period()) {
                EXPECT_EQ(pattern.rows[i - 1].run, 255) << "a run split short at row " << first;
            }
            first += line.run;
        }
    }
}

// Patterns and order lists tile the image: a stray or missing byte would
// shift everything the player reads after it.
TEST_P(AssembledOutputTest, PatternsAndOrderListsFillTheImageWithinTheBudget) {
    const SongCase& song = std::get<0>(GetParam());
    std::map<std::uint32_t, std::uint32_t> extents;  // start -> end
    for (const auto& [address, pattern] : view.patterns) extents.emplace(address, pattern.end);
    for (const test::PlayerOrder& order : view.orders) {
        EXPECT_TRUE(extents.emplace(order.address, order.end).second)
            << "order list at " << order.address << " shares its start with another block";
    }
    std::uint32_t next = 0;
    for (const auto& [start, end] : extents) {
        EXPECT_EQ(start, next) << "gap or overlap before " << start;
        next = end;
    }
    EXPECT_EQ(next, image.bytes.size());
    EXPECT_LE(image.bytes.size(), 65536u);
    EXPECT_LE(image.bytes.size(), static_cast<std::size_t>(std::stoi(song.budget)));
}

INSTANTIATE_TEST_SUITE_P(Songs, AssembledOutputTest,
                         ::testing::Combine(::testing::ValuesIn(kSongs),
                                            ::testing::Values(Form::DbForPasmo,
                                                              Form::ByteForGnuAs)),
                         [](const ::testing::TestParamInfo<std::tuple<SongCase, Form>>& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) == Form::DbForPasmo ? "_Pasmo"
                                                                              : "_GnuAs");
                         });

class AssembledFormsTest : public AssembledOutputBase, public ::testing::TestWithParam<SongCase> {};

// The directive spelling is the only difference between the two forms, so
// the bytes must not depend on it.
TEST_P(AssembledFormsTest, DbAndByteFormsAssembleToTheSameBytes) {
    if (!assemblerAvailable(Form::DbForPasmo) || !assemblerAvailable(Form::ByteForGnuAs)) {
        GTEST_SKIP() << "needs both assemblers";
    }
    const auto db = convertAndAssemble(GetParam(), Form::DbForPasmo);
    ASSERT_TRUE(db.has_value());
    const auto byte = convertAndAssemble(GetParam(), Form::ByteForGnuAs);
    ASSERT_TRUE(byte.has_value());
    EXPECT_EQ(db->bytes, byte->bytes);
    for (const auto& [name, address] : db->labels) {
        const auto found = byte->labels.find(name);
        ASSERT_NE(found, byte->labels.end()) << name << " only in the db form";
        EXPECT_EQ(found->second, address) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, AssembledFormsTest, ::testing::ValuesIn(kSongs), test::CaseName{});

// What the report says of a conversion against what its music.asm holds
// once assembled.
enum class Outcome {
    fits,            // "Влезло всё:", one pass
    cutByTheWriter,  // the budget held while bars were charged, but not for every order entry
    cutInTwoPasses,  // the budget ran out: a second pass up to that bar
};

struct FigureCase {
    const char* name;
    const char* song;  // under tests/data/songs; d_e1m8.mid is examples/e1m8.mid
    const char* budget;
    const char* startBar;
    Outcome outcome;
};

// Budgets around each song's needs: the whole song, a budget the charging
// never reaches but the order lists overrun, and one that runs out early.
// d_e1m8 needs 5216 bytes by the charge and 5312 written; d_dm10 charges
// 8404 of the 10228 it writes, its last 55 bars reusing earlier patterns.
const FigureCase kFigureCases[] = {
    {"E1m8Whole", "d_e1m8.mid", "19797", "0", Outcome::fits},
    {"E1m8ListsCutByTheWriter", "d_e1m8.mid", "5220", "0", Outcome::cutByTheWriter},
    {"E1m8CutInTwoPasses", "d_e1m8.mid", "3000", "0", Outcome::cutInTwoPasses},
    {"E1m8SkippingBarsCutByTheWriter", "d_e1m8.mid", "5150", "4", Outcome::cutByTheWriter},
    {"E1m8SkippingBarsCutInTwoPasses", "d_e1m8.mid", "2000", "4", Outcome::cutInTwoPasses},
    {"E1m8StartingPastItsEnd", "d_e1m8.mid", "19797", "200", Outcome::fits},
    {"Dm10Whole", "d_dm10.mid", "19797", "0", Outcome::fits},
    {"Dm10ListsCutByTheWriter", "d_dm10.mid", "8500", "0", Outcome::cutByTheWriter},
    {"Dm10CutInTwoPasses", "d_dm10.mid", "4000", "0", Outcome::cutInTwoPasses},
    {"Dm24Whole", "d_dm24.mid", "60000", "0", Outcome::fits},
    {"Dm24CutInTwoPasses", "d_dm24.mid", "19797", "0", Outcome::cutInTwoPasses},
    {"BunnyWhole", "d_bunny.mid", "19797", "0", Outcome::fits},
    {"Map16Whole", "d_map16.mid", "19797", "0", Outcome::fits},
};

void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

std::string captured(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern))) return "(no " + pattern + ")";
    return match[1];
}

class ReportedFiguresTest : public test::AppTest,
                            public ::testing::WithParamInterface<FigureCase> {};

TEST_P(ReportedFiguresTest, ReportTellsWhatMusicAsmHolds) {
    if (!assemblerAvailable(Form::DbForPasmo)) GTEST_SKIP() << "pasmo not installed";
    const FigureCase& c = GetParam();
    app.controls().byteDirectives = ByteDirectives::db;
    app.controls().budgetText = c.budget;
    app.controls().startBarText = c.startBar;
    prompts.fileAnswers.push_back(test::copyHere(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / c.song));
    ASSERT_TRUE(run(&Application::openSong)) << lastError();
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    const auto image = assemble(Form::DbForPasmo);
    ASSERT_TRUE(image.has_value());
    PlayerView view;
    ASSERT_NO_THROW(view = test::readAsPlayer(*image));

    const ConversionSummary& summary = *app.lastConversion();
    const std::size_t entries = view.orders[0].entries.size();
    for (const test::PlayerOrder& order : view.orders) EXPECT_EQ(order.entries.size(), entries);
    EXPECT_EQ(summary.bars, static_cast<std::int32_t>(entries));
    EXPECT_EQ(summary.bytes, static_cast<std::int64_t>(image->bytes.size()));
    EXPECT_EQ(app.lastPass()->barLimit.has_value(), c.outcome == Outcome::cutInTwoPasses)
        << "a second pass runs only when the budget ran out while charging";

    const bool fits = c.outcome == Outcome::fits;
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], std::string(fits ? "Влезло всё:" : "Влезло не всё:") + "\r\n" +
                                       std::to_string(entries) + " тактов\r\n" +
                                       std::to_string(image->bytes.size()) + " байт\r\n" +
                                       std::to_string(summary.seconds) + " секунд");

    const LossReportHeader header{"song.mid", app.lastPass()->step, app.lastPass()->rowsPerBar,
                                  summary};
    const std::string json = lossReportJson(header, *app.lastLosses());
    EXPECT_EQ(captured(json, R"re("bars": (\d+))re"), std::to_string(entries));
    EXPECT_EQ(captured(json, R"re("bytes": (\d+))re"), std::to_string(image->bytes.size()));
    EXPECT_EQ(captured(json, R"re("fits": (\w+))re"), fits ? "true" : "false");
    // The cut is numbered as the losses' bars are: from 1, skipped bars included.
    const std::int64_t firstBarCut = std::stoi(c.startBar) + std::int64_t(entries) + 1;
    EXPECT_EQ(captured(json, R"re("cutAtBar": (\w+))re"),
              fits ? "null" : std::to_string(firstBarCut));

    const std::optional<PictureCut>& cut = app.lastPicture()->cut;
    ASSERT_EQ(cut.has_value(), !fits);
    if (cut) {
        EXPECT_EQ(cut->keptBar, static_cast<std::int32_t>(entries));
        EXPECT_EQ(cut->bytes, static_cast<std::int64_t>(image->bytes.size()));
    }
    for (const LostNote& lost : app.lastLosses()->lost()) {
        EXPECT_LT(lost.place.keptBar, static_cast<std::int32_t>(entries))
            << "a loss listed in a bar music.asm does not hold";
    }
    if (fits) {
        EXPECT_EQ(app.lastLosses()->count(LossReason::afterCut), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SongsAndBudgets, ReportedFiguresTest, ::testing::ValuesIn(kFigureCases),
                         test::CaseName{});

}  // namespace
}  // namespace chirpomat

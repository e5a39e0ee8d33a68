// The song a Convert hands over must be the song its music.asm holds: the
// renderer plays the one, an assembler and the player read the other.

#include <gmock/gmock.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "midi/midi_out.h"
#include "song/asm_reader.h"
#include "support/app_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/song_printing.h"
#include "support/tested_application.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

struct CorpusSong {
    const char* name;
    const char* file;  // under tests/data/songs
};

void PrintTo(const CorpusSong& c, std::ostream* os) { *os << c.name; }

// At Open's step and the default budget some songs fit in one pass and some
// take a second, so both ends of Convert hand a song over.
const CorpusSong kCorpus[] = {
    {"Bunny", "d_bunny.mid"}, {"Dm10", "d_dm10.mid"},     {"Dm24", "d_dm24.mid"},
    {"E1m1", "d_e1m1.mid"},   {"E1m8", "d_e1m8.mid"},     {"E2m1", "d_e2m1.mid"},
    {"E4m3", "d_e4m3.mid"},   {"Fdmttl", "d_fdmttl.mid"}, {"Map07", "d_map07.mid"},
    {"Map16", "d_map16.mid"}, {"Map19", "d_map19.mid"},   {"ReadM", "d_read_m.mid"},
};

class CorpusHandoverTest : public ::testing::TestWithParam<CorpusSong> {
protected:
    // Opens the song and converts it as a person would; returns what
    // music.asm holds, read back.
    ConvertedSong convert(ByteDirectives form) {
        app.startUp();
        app.controls().byteDirectives = form;
        prompts.fileAnswers.push_back(
            test::copyHere(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / GetParam().file));
        EXPECT_TRUE(app.dispatch([&] { app.openSong(); })) << prompts.lastError();
        EXPECT_TRUE(app.dispatch([&] { app.convert(); })) << prompts.lastError();
        return loadConvertedSong("music.asm");
    }

    test::ScratchDir dir;
    test::ScriptedPrompts prompts;
    SilentMidiOut midiOut;
    test::TestedApplication app{prompts, midiOut};
};

TEST_P(CorpusHandoverTest, BothDirectiveFormsReadBackAsTheSongHandedOver) {
    const ConvertedSong fromDb = convert(ByteDirectives::db);
    ASSERT_TRUE(app.convertedSong().has_value());
    EXPECT_EQ(test::firstDifference(*app.convertedSong(), fromDb), "") << "db file";

    const ConvertedSong fromByte = convert(ByteDirectives::dotByte);
    ASSERT_TRUE(app.convertedSong().has_value());
    EXPECT_EQ(test::firstDifference(*app.convertedSong(), fromByte), "") << ".byte file";
    EXPECT_EQ(test::firstDifference(fromDb, fromByte), "") << "the two forms";

    EXPECT_GT(fromDb.barCount(), 0u);
    EXPECT_EQ(fromDb.barCount(), static_cast<std::size_t>(app.lastConversion()->bars));
}

INSTANTIATE_TEST_SUITE_P(Songs, CorpusHandoverTest, ::testing::ValuesIn(kCorpus), test::CaseName{});

class HandoverTest : public test::AppTest {
protected:
    ConvertedSong readBack() const { return loadConvertedSong("music.asm"); }
};

TEST_F(HandoverTest, SongWithoutBarsIsHandedOverEmpty) {
    openWithStep24({});
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_TRUE(app.convertedSong().has_value());
    EXPECT_EQ(*app.convertedSong(), ConvertedSong{});
    EXPECT_EQ(readBack(), ConvertedSong{});
}

TEST_F(HandoverTest, UnfinishedLastBarIsPaddedWithSilence) {
    // Half a bar, so the padded bar is the first and its patterns are new:
    // a silent voice's run holds rows the song left silent (note 0) and the
    // padding (note 255), and must carry the note of its last row.
    openWithStep24(test::noteHeldFor(2));
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_TRUE(app.convertedSong().has_value());
    const ConvertedSong& song = *app.convertedSong();
    EXPECT_EQ(song, readBack());

    ASSERT_EQ(song.barCount(), 1u);
    const auto patternOf = [&](int voice) -> const SongPattern& {
        return song.patterns.at(static_cast<std::size_t>(song.orders[voice].at(0)));
    };
    const SongPattern& played = patternOf(0);
    EXPECT_EQ(played.rowCount(), 16);
    ASSERT_EQ(played.runs.size(), 2u);
    EXPECT_GT(played.runs[0].period, 0);
    EXPECT_EQ(played.runs[0].rows, 8);
    EXPECT_EQ(played.runs[1].period, 0);
    EXPECT_EQ(played.runs[1].rows, 8);
    EXPECT_EQ(played.runs[1].note, 255);  // the mark of the rows padded after the song ended

    const SongPattern& silent = patternOf(1);
    ASSERT_EQ(silent.runs.size(), 1u);
    EXPECT_EQ(silent.runs[0].period, 0);
    EXPECT_EQ(silent.runs[0].rows, 16);
    EXPECT_EQ(silent.runs[0].note, 255);
}

TEST_F(HandoverTest, LongRunsAreSplitAsTheFileSplitsThem) {
    open("song.mid", 96, test::noteHeldFor(4));
    chooseStep("1");
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_TRUE(app.convertedSong().has_value());
    const ConvertedSong& song = *app.convertedSong();
    EXPECT_EQ(song, readBack());
    // 384 rows a bar of one period: lines of 255 and 129 rows.
    ASSERT_FALSE(song.patterns.empty());
    ASSERT_EQ(song.patterns[0].runs.size(), 2u);
    EXPECT_EQ(song.patterns[0].runs[0].rows, 255);
    EXPECT_EQ(song.patterns[0].runs[1].rows, 129);
}

TEST_F(HandoverTest, FailedConvertLeavesNoSongHandedOver) {
    openWithStep24(test::noteHeldFor(8));
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_TRUE(app.convertedSong().has_value());

    app.controls().budgetText = "abc";
    EXPECT_FALSE(run(&Application::convert));
    EXPECT_FALSE(app.convertedSong().has_value());
}

}  // namespace
}  // namespace chirpomat

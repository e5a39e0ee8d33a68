// What a Convert hands the picture: the notes the song asked for, where the
// losses belong in pitch, and the whole song when the budget cut it.
#include <gmock/gmock.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/app_fixture.h"

namespace chirpomat {
namespace {

using test::AppTest;
using test::Bytes;

// Middle C, MIDI note 60, as the player numbers it: its note 36 sounds 261.6 Hz.
constexpr std::int32_t kMiddleC = 36;

// Place from the song's bar, the row in it and the kept bar, for comparing.
std::string where(const NotePlace& p) {
    return std::to_string(p.bar) + "/" + std::to_string(p.row) + "/" + std::to_string(p.keptBar);
}

class PictureContentTest : public AppTest {
protected:
    const PictureContent& convert() {
        EXPECT_TRUE(run(&Application::convert)) << lastError();
        EXPECT_TRUE(app.lastPicture());
        return *app.lastPicture();
    }
    std::int32_t shift(int instrument, int line) {
        return app.state().instruments[instrument].lines[line].shift;
    }
};

TEST_F(PictureContentTest, AsksEachNoteFromItsNoteOnToItsNoteOff) {
    // Middle C held for six quarters, then a drum struck at bar 3 and
    // released two rows later: a drum's note-off ends what it asked for too.
    openWithStep24({0x00, 0x90, 60, 0x40, 0x84, 0x40, 0x80, 60, 0x40,  // 576 ticks
                    0x81, 0x40, 0x99, 36, 0x40, 48, 0x89, 36, 0x40});
    const PictureContent& content = convert();
    EXPECT_EQ(content.rowsPerBar, 16);
    EXPECT_EQ(content.firstBarNumber, 1);
    EXPECT_FALSE(content.cut);

    const int drumLines = app.state().instruments[kFirstDrumInstrument + 36].lineCount();
    ASSERT_EQ(content.asked.size(), static_cast<std::size_t>(1 + drumLines));
    const AskedNote& piano = content.asked[0];
    EXPECT_EQ(where(piano.struck), "1/0/0");
    EXPECT_EQ(where(piano.released), "2/8/1");
    EXPECT_FALSE(piano.held);
    EXPECT_EQ(piano.pitch, kMiddleC);
    ASSERT_FALSE(content.song.orders[0].empty());
    EXPECT_EQ(content.song.patterns[content.song.orders[0][0]].runs.at(0).note, piano.pitch)
        << "the outline lies where voice 1 sounds the note";
    EXPECT_EQ(piano.channel, 1);
    for (int line = 0; line < drumLines; ++line) {
        SCOPED_TRACE(line);
        const AskedNote& drum = content.asked[static_cast<std::size_t>(1 + line)];
        EXPECT_EQ(where(drum.struck), "3/0/2");
        EXPECT_EQ(where(drum.released), "3/2/2");
        // Every drum plays middle C through its instrument's lines.
        EXPECT_EQ(drum.pitch, kMiddleC + shift(kFirstDrumInstrument + 36, line));
        EXPECT_EQ(drum.channel, 10);
    }
}

// A key struck again after its release is a new note: each strike ends at
// its own release, on its own channel, line by line.
TEST_F(PictureContentTest, EachStrikeOfARepeatedKeyEndsAtItsOwnRelease) {
    openWithStep24({0x00, 0x90, 60, 0x40,    // row 0: channel 1 strikes middle C
                    0x18, 0x91, 60, 0x40,    // row 1: channel 2 strikes it too
                    0x18, 0x80, 60, 0x40,    // row 2: channel 1 releases
                    0x30, 0x90, 60, 0x40,    // row 4: and strikes again
                    0x18, 0x90, 60, 0x00,    // row 5: released by a note-on of velocity 0
                    0x48, 0x90, 60, 0x40,    // row 8: a third time
                    0x60, 0x80, 60, 0x40,    // row 12: released
                    0x30, 0x81, 60, 0x40});  // row 14: channel 2 releases at last
    app.editInstrument(0);
    app.controls().voiceLinesText = {"0.0.0.0.0", "12.0.0.0.0"};
    const PictureContent& content = convert();
    std::vector<std::string> outlines;
    for (const AskedNote& note : content.asked) {
        outlines.push_back("channel " + std::to_string(note.channel) + " line " +
                           std::to_string(note.line) + ": " + where(note.struck) + " to " +
                           (note.held ? std::string("held") : where(note.released)));
    }
    EXPECT_THAT(outlines,
                ::testing::ElementsAre(
                    "channel 1 line 0: 1/0/0 to 1/2/0", "channel 1 line 1: 1/0/0 to 1/2/0",
                    "channel 2 line 0: 1/1/0 to 1/14/0", "channel 2 line 1: 1/1/0 to 1/14/0",
                    "channel 1 line 0: 1/4/0 to 1/5/0", "channel 1 line 1: 1/4/0 to 1/5/0",
                    "channel 1 line 0: 1/8/0 to 1/12/0", "channel 1 line 1: 1/8/0 to 1/12/0"));
}

TEST_F(PictureContentTest, NoteNeverReleasedIsHeldToTheEnd) {
    openWithStep24({0x00, 0x90, 60, 0x40, 0x83, 0x00, 0x90, 62, 0x40, 0x83, 0x00, 0x80, 62, 0x40});
    const PictureContent& content = convert();
    ASSERT_EQ(content.asked.size(), 2u);
    EXPECT_TRUE(content.asked[0].held);
    EXPECT_FALSE(content.asked[1].held);
}

TEST_F(PictureContentTest, LostNotesSitAtThePitchTheirLineWouldHaveSounded) {
    Bytes chord;
    for (std::uint8_t n = 40; n < 60; ++n) chord = test::cat({chord, {0x00, 0x90, n, 0x40}});
    openWithStep24(chord);
    const PictureContent& content = convert();
    std::vector<std::pair<int, std::int32_t>> notesAndPitches;
    for (const LostNote& lost : content.lost) notesAndPitches.emplace_back(lost.note, lost.pitch);
    // The piano's one line has no shift, so each sits two octaves below its
    // MIDI note, where the player would have sounded it.
    EXPECT_THAT(notesAndPitches, ::testing::ElementsAre(std::pair{56, 32}, std::pair{57, 33},
                                                        std::pair{58, 34}, std::pair{59, 35}));
}

TEST_F(PictureContentTest, CutSongStillShowsTheWholeSongPastTheCut) {
    openWithStep24(test::newNoteEveryBar(20));
    app.controls().budgetText = "600";
    const PictureContent& content = convert();
    ASSERT_TRUE(content.cut);
    EXPECT_EQ(content.cut->keptBar, 11);
    EXPECT_EQ(content.cut->bytes, app.lastConversion()->bytes);
    EXPECT_EQ(content.bars, 20);
    EXPECT_TRUE(std::ranges::any_of(content.asked, [](const AskedNote& n) {
        return n.struck.keptBar == 19;
    })) << "the last bar's note";
    EXPECT_TRUE(std::ranges::none_of(content.lost,
                                     [](const LostNote& l) { return l.place.keptBar >= 11; }));
}

TEST_F(PictureContentTest, SkippedBarsAreNeitherDrawnNorAskedFor) {
    openWithStep24(test::newNoteEveryBar(4));
    app.controls().startBarText = std::string("1");  // a literal trips a false warning of GCC 12
    const PictureContent& content = convert();
    EXPECT_EQ(content.firstBarNumber, 2);
    ASSERT_FALSE(content.asked.empty());
    EXPECT_EQ(where(content.asked.front().struck), "2/0/0");
}

}  // namespace
}  // namespace chirpomat

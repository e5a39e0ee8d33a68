/*
 * Checks the instrument table that conversion shares: its names, its starting voice lines, the
 * clearing of its counters between passes, and the MIDI messages that preview an entry. Entries 0
 * to 127 are melodic programs, and from 128 on an entry is a drum key plus 128. Apart from the
 * preview messages, which depend on the entry number alone, each test fills a fresh
 * ConversionState and reads the table back.
 */
#include "instruments/instrument_table.h"

#include <gtest/gtest.h>

#include "instruments/preview.h"
#include "instruments/voice_line.h"

namespace chirpomat {
namespace {

TEST(InstrumentNames, FillTheNamedRowsOnly) {
    ConversionState state;
    nameInstruments(state.instruments);
    int named = 0;
    for (int i = 0; i < kInstrumentCount; ++i) {
        const bool empty = state.instruments.names[i].empty();
        // Rows 128 to 162 are 35 and rows 210 to 254 are 45, so 80 of the 256 rows stay empty and
        // 176 have a name.
        const bool unnamedDrum = (i >= 128 && i <= 162) || (i >= 210 && i <= 254);
        EXPECT_EQ(empty, unnamedDrum) << i;
        named += empty ? 0 : 1;
    }
    EXPECT_EQ(named, 176);
    EXPECT_EQ(state.instruments.names[0], "Acoustic Grand Piano");
    EXPECT_EQ(state.instruments.names[70], "Basson");
    EXPECT_EQ(state.instruments.names[127], "Gunshot");
    EXPECT_EQ(state.instruments.names[163], "[D] Acoustic Bass Drum");
    EXPECT_EQ(state.instruments.names[164], "[D] Bass Drum 1");
    EXPECT_EQ(state.instruments.names[209], "[D] Open Triangle");
    EXPECT_EQ(state.instruments.names[255], "[D] Все барабаны");
}

TEST(InstrumentDefaults, MelodicOneLineDrumsFourLinesNotEnabled) {
    ConversionState state;
    giveDefaultVoiceLines(state.instruments);
    EXPECT_TRUE(state.instruments[0].use);
    // lastLine is the index of the last line, not a count: 0 means one line, 3 means four.
    EXPECT_EQ(state.instruments[0].lastLine, 0);
    EXPECT_EQ(formatVoiceLine(state.instruments[127].lines[0]), "0.0.0.0.0");
    const Instrument& drum = state.instruments[164];
    EXPECT_FALSE(drum.use);
    ASSERT_EQ(drum.lastLine, 3);
    EXPECT_EQ(formatVoiceLine(drum.lines[0]), "-6.0.0.0.1");
    EXPECT_EQ(formatVoiceLine(drum.lines[1]), "-9.0.0.0.1");
    EXPECT_EQ(formatVoiceLine(drum.lines[2]), "-8.0.0.0.1");
    EXPECT_EQ(formatVoiceLine(drum.lines[3]), "-7.0.0.0.1");
}

TEST(ClearCounters, KeepsTemplatesAndUseFlags) {
    ConversionState state;
    giveDefaultVoiceLines(state.instruments);
    state.instruments[5].use = false;
    state.instruments[5].lastLine = 2;
    state.instruments[5].notes = 9;
    state.instruments[5].peak = 3;
    state.instruments[200].sounding = -4;
    state.song.programs[3] = 44;
    clearCounters(state);
    EXPECT_FALSE(state.instruments[5].use);
    EXPECT_EQ(state.instruments[5].lastLine, 2);
    EXPECT_EQ(state.instruments[5].notes, 0);
    EXPECT_EQ(state.instruments[5].peak, 0);
    EXPECT_EQ(state.instruments[200].sounding, 0);
    EXPECT_EQ(state.song.programs[3], 0);
}

// The status is the low byte, then the two data bytes. Entry 163 is drum key 163 - 128 = 35 =
// 0x23, so its note-on is 0x7F2399 on channel 9; its note-off keeps key and velocity and turns
// status 0x99 into 0x89.
TEST(PreviewMessages, ProgramOrDrumKeyOnTheRightChannel) {
    struct Case {
        int instrument;
        std::uint32_t program, noteOn, noteOff;
    };
    for (const Case& c :
         {Case{.instrument = 0, .program = 0x0000C0, .noteOn = 8335504, .noteOff = 0x7F3080},
          Case{.instrument = 33, .program = 0x0021C0, .noteOn = 0x7F3090, .noteOff = 0x7F3080},
          Case{.instrument = 163, .program = 0x0000C9, .noteOn = 0x7F2399, .noteOff = 0x7F2389},
          Case{.instrument = 255, .program = 0x0000C9, .noteOn = 0x7F7F99, .noteOff = 0x7F7F89}}) {
        const PreviewMessages m = previewMessages(c.instrument);
        EXPECT_EQ(m.programChange, c.program) << c.instrument;
        EXPECT_EQ(m.noteOn, c.noteOn) << c.instrument;
        EXPECT_EQ(previewNoteOff(m.noteOn), c.noteOff) << c.instrument;
    }
}

}  // namespace
}  // namespace chirpomat

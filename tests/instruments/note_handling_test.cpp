/*
 * Checks how startNote and releaseNote move notes in and out of the voice slots, and what they
 * count per instrument on the way. The channel's current program picks a melodic instrument, while
 * on the drum channel the key plus 128 picks the entry. Each line of that instrument then asks for
 * a slot of its own. The tests share one ConversionState and one set of switches from the fixture,
 * and read slots and counters after each call.
 */
#include "instruments/note_handling.h"

#include <gtest/gtest.h>

#include "instruments/instrument_table.h"

namespace chirpomat {
namespace {

class NoteHandlingTest : public ::testing::Test {
protected:
    NoteHandlingTest() {
        giveDefaultVoiceLines(state.instruments);
        // Default voice lines leave the drum entries switched off, so without this loop a drum hit
        // would be ignored in the tests below.
        for (int i = 128; i < kInstrumentCount; ++i) state.instruments[i].use = true;
        state.freeAllVoices();
        // Slots are taken in the converting pass alone; the analysis test turns this off.
        state.pass.converting = true;
    }

    void on(int note, int channel, int velocity = 100) {
        startNote(state, switches, note, channel, velocity);
    }
    int busySlots() const {
        int n = 0;
        for (const VoiceSlot& v : state.voices) n += v.isFree() ? 0 : 1;
        return n;
    }

    ConversionState state;
    NoteSwitches switches;
};

TEST_F(NoteHandlingTest, MelodicNoteTakesLowestFreeSlotAndNoteOffFreesIt) {
    // With slot 0 occupied, the new note has to land in slot 1.
    state.voices[0].note = 70;  // busy
    on(60, 2);
    const VoiceSlot& v = state.voices[1];
    EXPECT_EQ(v.note, 60);
    EXPECT_EQ(v.chan, 2);
    EXPECT_EQ(v.life, 0);
    EXPECT_EQ(v.wait, 0);
    EXPECT_EQ(state.instruments[0].notes, 1);
    EXPECT_EQ(state.instruments[0].sounding, 1);
    EXPECT_EQ(state.instruments[0].peak, 1);
    releaseNote(state, 60, 2);
    EXPECT_TRUE(state.voices[1].isFree());
    EXPECT_EQ(state.instruments[0].sounding, 0);
}

TEST_F(NoteHandlingTest, DrumHitTakesFourSlotsAsNote60) {
    // Key 36 picks entry 128 + 36 = 164, whose four default lines take slots 0 to 3. The voice's
    // note is 60 whatever the key was, and its life of 1 comes from the line's maxlen.
    on(36, kDrumChannel);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(state.voices[s].note, 60);
        EXPECT_EQ(state.voices[s].instr, 164);
        EXPECT_EQ(state.voices[s].life, 1);
        EXPECT_EQ(state.voices[s].line, s);
    }
    EXPECT_EQ(busySlots(), 4);
    EXPECT_EQ(state.instruments[164].notes, 1);
    EXPECT_EQ(state.instruments[164].sounding, 0);
    EXPECT_EQ(state.instruments[164].peak, 0);
    EXPECT_EQ(state.song.programs[kDrumChannel], 0) << "the drum entry goes with the note alone";
    releaseNote(state, 60, kDrumChannel);
    EXPECT_EQ(busySlots(), 4) << "drum voices end by their length alone";
}

TEST_F(NoteHandlingTest, KeyNoteNumberOnDrumChannelSelectsEntry255) {
    on(127, kDrumChannel);
    EXPECT_EQ(state.instruments[255].notes, 1);
}

TEST_F(NoteHandlingTest, RepeatedNoteOnSameChannelIsIgnoredButNotOnAnother) {
    on(60, 0);
    on(60, 0);
    EXPECT_EQ(busySlots(), 1);
    EXPECT_EQ(state.instruments[0].notes, 1);
    on(60, 1);
    EXPECT_EQ(busySlots(), 2);
    // The release names channel 1, yet the voice started from channel 0 goes too, since both
    // channels play instrument 0.
    releaseNote(state, 60, 1);
    EXPECT_EQ(busySlots(), 0) << "a note-off frees the note's voices from every channel";
    EXPECT_EQ(state.instruments[0].sounding, 0);
}

TEST_F(NoteHandlingTest, NoteOffAfterProgramChangeFreesNothing) {
    on(60, 0);
    // A release looks for voices of the channel's current instrument. The voice was started by
    // instrument 0, the channel now says 5, so nothing matches and the voice stays.
    state.song.programs[0] = 5;
    releaseNote(state, 60, 0);
    EXPECT_EQ(busySlots(), 1);
}

TEST_F(NoteHandlingTest, VelocityAtThresholdCountsButLeavesTheSlotFree) {
    Instrument& inst = state.instruments[0];
    inst.lastLine = 1;
    // A velocity has to be above minvel to take a slot: 100 against 100 does not. The line is
    // still counted, which is why notes and sounding reach 2 with one slot busy.
    inst.lines[0] = VoiceLine{.minvel = 100};
    inst.lines[1] = VoiceLine{.shift = 12, .pitchbyte = 7};
    on(60, 0, 100);
    EXPECT_EQ(state.voices[0].line, 1) << "the second line finds the slot the first left free";
    EXPECT_EQ(state.voices[0].pitchbyte, 7);
    EXPECT_EQ(busySlots(), 1);
    EXPECT_EQ(inst.notes, 2);
    EXPECT_EQ(inst.sounding, 2);
}

TEST_F(NoteHandlingTest, TranspositionLimit) {
    // The transposed note may not go below 0: 23 - 24 = -1 is refused, 24 - 24 = 0 is taken.
    state.pass.transpose = -24;
    on(23, 0);
    EXPECT_EQ(state.instruments[0].notes, 0);
    on(24, 0);
    EXPECT_EQ(state.instruments[0].notes, 1);

    // A drum is tested as note 60, so -60 still passes and -61 does not. The drum lines' own
    // shifts of -6 to -9 play no part, or the first hit would take no slots.
    state.pass.transpose = -60;
    on(40, kDrumChannel);
    EXPECT_EQ(busySlots(), 5);
    state.pass.transpose = -61;
    on(41, kDrumChannel);
    EXPECT_EQ(state.instruments[128 + 41].notes, 1) << "counted before the test";
    EXPECT_EQ(busySlots(), 5);
}

TEST_F(NoteHandlingTest, AllSlotsBusyWithoutTakeoverStartsAndCountsNothing) {
    for (int s = 0; s < kVoiceCount; ++s) on(40 + s, 0);
    EXPECT_EQ(state.instruments[0].notes, 16);
    on(80, 0);
    EXPECT_EQ(state.instruments[0].notes, 16);
    EXPECT_EQ(busySlots(), 16);
}

TEST_F(NoteHandlingTest, TakeoverReplacesTheVoiceWithSmallestLife) {
    for (int s = 0; s < kVoiceCount; ++s) {
        state.voices[s] = VoiceSlot{.instr = 33, .chan = 1, .note = 40 + s, .life = 10};
    }
    state.instruments[33].sounding = 16;
    // Slots 1 and 2 tie at the smallest life, 3, and the lower slot is the one replaced.
    state.voices[0].life = 5;
    state.voices[1].life = 3;
    state.voices[2].life = 3;
    state.voices[3].life = 7;
    switches.takeover = true;
    on(90, 0);
    EXPECT_EQ(state.voices[1].note, 90);
    EXPECT_EQ(state.voices[1].instr, 0);
    EXPECT_EQ(state.voices[2].note, 42);
    EXPECT_EQ(state.instruments[33].sounding, 15) << "the cut-off voice stops sounding";
    EXPECT_EQ(state.instruments[0].sounding, 1);

    // Slot 1 now holds a new note with life 0, so -4 is needed to make slot 9 the smallest.
    state.voices[9].life = -4;
    on(91, 0);
    EXPECT_EQ(state.voices[9].note, 91) << "a held voice goes before any voice of limited length";
}

TEST_F(NoteHandlingTest, SwitchesAndUseFlag) {
    state.instruments[0].use = false;
    on(60, 0);
    EXPECT_EQ(busySlots(), 0);
    EXPECT_EQ(state.instruments[0].notes, 0);

    switches.drums = false;
    on(36, kDrumChannel);
    EXPECT_EQ(state.instruments[164].notes, 0);

    switches = NoteSwitches{.drums = true, .drumsOnly = true};
    // Instrument 1 is still in use, so its zero count below comes from drumsOnly and not from the
    // use flag cleared on instrument 0.
    state.song.programs[1] = 1;
    on(60, 1);
    on(36, kDrumChannel);
    EXPECT_EQ(state.instruments[1].notes, 0);
    EXPECT_EQ(state.instruments[164].notes, 1);
}

TEST_F(NoteHandlingTest, AnalysisPassCountsEveryLineWithoutTakingSlots) {
    state.pass.converting = false;
    // Three lines for each of two notes make the 6 counted below.
    state.instruments[0].lastLine = 2;
    on(60, 0);
    on(62, 0);
    EXPECT_EQ(busySlots(), 0);
    EXPECT_EQ(state.instruments[0].notes, 6);
    EXPECT_EQ(state.instruments[0].sounding, 0);
    EXPECT_EQ(state.instruments[0].peak, 0);
}

TEST_F(NoteHandlingTest, NoteBytesAbove127AreDropped) {
    // Key 200 would pick entry 328, past the end of the table of 256.
    on(200, kDrumChannel);
    on(255, 0);
    EXPECT_EQ(busySlots(), 0);
    for (const Instrument& inst : state.instruments) EXPECT_EQ(inst.notes, 0);
    on(60, 0);
    releaseNote(state, 255, 0);
    EXPECT_EQ(busySlots(), 1);
}

}  // namespace
}  // namespace chirpomat

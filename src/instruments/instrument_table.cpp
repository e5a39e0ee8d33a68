/*
 * Holds the built-in names and starting voice lines of the instrument list, in which the melodic
 * programs come first, then the drum keys, then one last entry for all drums. Names are found by
 * position alone, so the order of both tables is part of their meaning. The functions that take an
 * InstrumentSet or a ConversionState change it in place, entry by entry, and the counters they
 * zero are the ones startNote and its helpers raise during a pass.
 */
#include "instruments/instrument_table.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace chirpomat {
namespace {

// The name tables keep the General MIDI families together, a family or two to
// a line, which an automatic layout would spread one name a line.
// clang-format off
constexpr std::array<std::string_view, kFirstDrumInstrument> kProgramNames = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-Tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)",
    "Electric Guitar (clean)", "Electric Guitar (muted)", "Overdriven Guitar",
    "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Basson", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

// The drum key that the first entry of kDrumNames belongs to; the 47 names then cover keys 35 to
// 81 without a gap.
constexpr int kFirstNamedDrumKey = 35;
constexpr std::array<std::string_view, 47> kDrumNames = {
    "[D] Acoustic Bass Drum", "[D] Bass Drum 1", "[D] Side Stick", "[D] Snare Drum",
    "[D] Hand Clap", "[D] Electric Snare", "[D] Low Floor Tom", "[D] Closed Hi Hat",
    "[D] High Floor Tom", "[D] Hi Hat", "[D] Low Tom", "[D] Open Hi Hat",
    "[D] Low Mid Tom", "[D] High Mid Tom", "[D] Crash Cymbal 1", "[D] High Tom",
    "[D] Ride Cymbal 1", "[D] Chinese Cymbal", "[D] Ride Bell", "[D] Tambourine",
    "[D] Splash Cymbal", "[D] Cowbell", "[D] Crash Cymbal 2", "[D] Vibraslap",
    "[D] Ride Cymbal 2", "[D] High Bongo", "[D] Low Bongo", "[D] Mute High Conga",
    "[D] Open High Conga", "[D] Low Conga", "[D] High Timbale", "[D] Low Timbale",
    "[D] High Agogo", "[D] Low Agogo", "[D] Cabasa", "[D] Maracas",
    "[D] Short Whistle", "[D] Long Whistle", "[D] Short Guiro", "[D] Long Guiro",
    "[D] Claves", "[D] High Wood Block", "[D] Low Wood Block", "[D] Mute Cuica",
    "[D] Open Cuica", "[D] Mute Triangle", "[D] Open Triangle",
};
// clang-format on

constexpr std::string_view kAllDrumsName = "[D] Все барабаны";

// Numbers stand in the order formatVoiceLine writes them: shift, minvel, pitchbyte, delay, maxlen.
// Drums play note 60, so before transposing these lines sound 54, 51, 52 and 53, each with a
// length of 1 and no delay. A minvel of 0 lets every non-zero velocity through.
constexpr std::array<VoiceLine, 4> kDrumLines = {{
    {-6, 0, 0, 0, 1},
    {-9, 0, 0, 0, 1},
    {-8, 0, 0, 0, 1},
    {-7, 0, 0, 0, 1},
}};

}  // namespace

// Returns a fresh list, so a caller may change it without touching the drum defaults. The melodic
// line is a VoiceLine with its default values.
std::vector<VoiceLine> defaultVoiceLines(int index) {
    if (!isDrumInstrument(index)) return {VoiceLine{}};
    return {kDrumLines.begin(), kDrumLines.end()};
}

// Besides the lines, this resets the counters, so counts gathered by an earlier pass are gone
// afterwards.
void giveDefaultVoiceLines(InstrumentSet& instruments) {
    for (int i = 0; i < kInstrumentCount; ++i) {
        Instrument& inst = instruments[i];
        inst.notes = inst.sounding = inst.peak = inst.voiced = inst.heard = inst.belowRange = 0;
        // startvoice can only lower this value through std::min, so a pitch left from earlier
        // would stick without the reset.
        inst.lowestPitch = kNoPitch;
        // Melodic instruments are switched on again, while a drum entry keeps the `use` flag it
        // had.
        if (!isDrumInstrument(i)) inst.use = true;
        const std::vector<VoiceLine> lines = defaultVoiceLines(i);
        // lastLine is an index, not a count: 0 for the single melodic line, 3 for the four drum
        // lines. Entries of `lines` beyond it keep their old contents, which startNote never
        // reaches because its loop stops at lastLine.
        inst.lastLine = static_cast<int>(lines.size()) - 1;
        std::copy(lines.begin(), lines.end(), inst.lines.begin());
    }
}

// `index` must lie between 0 and kInstrumentCount - 1, as the program table is read without a
// bounds check. The view points into constant text, so it stays valid for the whole run.
std::string_view instrumentName(int index) {
    if (!isDrumInstrument(index)) return kProgramNames[static_cast<std::size_t>(index)];
    // Tested before the key is worked out, since this entry stands for no single key.
    if (index == kInstrumentCount - 1) return kAllDrumsName;
    // An offset into kDrumNames rather than the key itself: the entry for key 38 gives 38 - 35 =
    // 3, "[D] Snare Drum". Keys below 35 come out negative and those above 81 reach the table's
    // size, and both get the empty name.
    const int key = index - kFirstDrumInstrument - kFirstNamedDrumKey;
    if (key < 0 || key >= static_cast<int>(kDrumNames.size())) return {};
    return kDrumNames[static_cast<std::size_t>(key)];
}

void nameInstruments(InstrumentSet& instruments) {
    for (int i = 0; i < kInstrumentCount; ++i) instruments.names[i] = instrumentName(i);
}

// With its program back at 0, a melodic channel plays instrument 0 until its program is set again.
void clearCounters(ConversionState& state) {
    state.song.programs.fill(0);
    for (Instrument& inst : state.instruments)
        inst.notes = inst.sounding = inst.peak = inst.voiced = inst.heard = inst.belowRange = 0;
}

}  // namespace chirpomat

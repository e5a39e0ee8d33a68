#include "conversion/convert_song.h"

#include <algorithm>
#include <memory>

#include "base/errors.h"
#include "base/exact_math.h"
#include "base/translation.h"
#include "conversion/song_reading.h"
#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "engine/pattern_engine.h"
#include "engine/song_handover.h"
#include "instruments/instrument_table.h"
#include "midi/header_loader.h"
#include "midi/track_reader.h"
#include "song/player.h"

namespace chirpomat {
namespace {

// Reads the song through once as Open does before any Convert, for what the
// passes start from: the pitch wheels and the tempo where the song leaves
// them. A song that cannot be read through is left where reading stopped;
// the passes meet the same failure and report it.
void readThrough(ConversionState& state, MidiFile& song) {
    try {
        PassWiring quiet;
        quiet.handleNotes = false;
        readWholeSong(state, song, quiet);
    } catch (const Error&) {
    }
}

void takeInstruments(ConversionState& state, const ConversionRequest& request) {
    for (int i = 0; i < kInstrumentCount; ++i) {
        const InstrumentRequest& asked = request.instruments[static_cast<std::size_t>(i)];
        Instrument& inst = state.instruments[i];
        inst.use = asked.use;
        const std::size_t lines = std::min<std::size_t>(asked.lines.size(), kMaxVoiceLines);
        std::copy_n(asked.lines.begin(), lines, inst.lines.begin());
        inst.lastLine = static_cast<int>(lines) - 1;
    }
}

PassSettings conversionSettings(const ConversionRequest& request, const SongState& song) {
    PassSettings settings;
    settings.converting = true;
    if (request.startBar < 0) {
        throw Error(trFormat("Начать с такта: ожидается число тактов от 0, а не {}",
                             {std::to_string(request.startBar)}));
    }
    settings.skippedBars = request.startBar;
    // Refused here as the command line and a settings file refuse them, so
    // that no conversion saves a settings file that could not be read back.
    if (request.budget < kLeastBudget) {
        throw Error(trFormat("Памяти доступно: ожидается число байт от {}, а не {}",
                             {std::to_string(kLeastBudget), std::to_string(request.budget)}));
    }
    if (leavesOutEveryNote(request.drums, request.drumsOnly)) {
        throw Error(tr("«Только барабаны» без «Барабанов» не оставили бы ни одной ноты"));
    }
    settings.budget = request.budget;
    const bool db = request.directives == ByteDirectives::db;
    settings.byteDirective = db ? "db" : ".byte";
    settings.wordDirective = db ? "dw" : ".word";
    // The sampler numbers notes as the player does, below MIDI.
    settings.transpose = std::int64_t{request.transposition} - kMidiNoteOffset;
    settings.step = request.step ? *request.step : openingStep(song.division, song.tempoMicros);
    settings.rowsPerBar = rowsPerBarFor(song.division, settings.step);
    settings.phase = phaseFor(settings.step, request.offsetPercent);
    return settings;
}

// One conversion pass from the song's start.
void runPass(ConversionState& state, MidiFile& song, PatternEngine& engine,
             const ConversionRequest& request, const ConversionOutputs& outputs,
             ConversionResult& result) {
    readWholeSong(state, song,
                  PassWiring{.handleNotes = true,
                             .switches = {request.drums, request.drumsOnly, request.takeover},
                             .engine = &engine,
                             .messages = &result.messages,
                             .onMessage = &outputs.onMessage});
}

// What the report of a pass says, before it is put in words: what the
// pass's music.asm holds, whether the budget cut the song or not.
ConversionSummary summarize(const PassSettings& settings, const PatternStore& store,
                            bool everythingFitted) {
    const std::int32_t rows = wrap32(std::int64_t{store.barsKept} * settings.rowsPerBar);
    return ConversionSummary{{},
                             store.barsKept,
                             store.assembledBytes,
                             playingSeconds(rows),
                             everythingFitted,
                             std::max(settings.skippedBars, 0)};
}

// The pass's own figures, and the song when asked for.
void takeLastPass(ConversionResult& result, const ConversionState& state,
                  const ConversionOutputs& outputs, PatternEngine& engine) {
    const PatternStore& store = state.store;
    result.pass = state.pass;
    result.songState = state.song;
    result.extent =
        PassExtent{store.barsSampled, store.row, store.barsRecorded, store.patterns.size()};
    if (outputs.song) result.song = convertedSongOf(store);
    if (outputs.text) {
        engine.writeText();
        result.text = engine.takeText();
    }
}

// Bars up to the end of the last note asked for: a song's last bar may hold
// notes but never reach the order lists, and the picture still shows them.
std::int32_t barsAskedFor(const std::vector<AskedNote>& asked, std::int32_t rowsPerBar) {
    std::int64_t end = 0;
    for (const AskedNote& note : asked) {
        // A note-off ends its note before its row; a note held on sounds at least its first row.
        const NotePlace& last = note.held ? note.struck : note.released;
        end =
            std::max(end, std::int64_t{last.keptBar} * rowsPerBar + last.row + (note.held ? 1 : 0));
    }
    return static_cast<std::int32_t>((end + rowsPerBar - 1) / std::max(rowsPerBar, 1));
}

}  // namespace

ConversionResult convertSong(std::span<const std::uint8_t> song, const ConversionRequest& request,
                             const ConversionOutputs& outputs) {
    // On the heap: the state is too large to be sure of a thread's stack.
    const auto state = std::make_unique<ConversionState>();
    ConversionState& st = *state;
    MidiFile midi(std::vector<std::uint8_t>(song.begin(), song.end()));
    if (outputs.songAsRead) {
        st.song = *outputs.songAsRead;
    } else {
        readThrough(st, midi);
    }
    takeInstruments(st, request);
    st.song.bendrange.fill(2.0);
    clearCounters(st);
    PassSettings settings = conversionSettings(request, st.song);

    ConversionResult result;
    st.asked.keep(outputs.askedNotes);
    settings.checkBudget = true;
    st.beginPass(settings);
    // The first pass's text is thrown away when a second pass follows, so
    // only the pass that is the result writes it.
    PatternEngine engine(st);
    runPass(st, midi, engine, request, outputs, result);
    for (int i = 0; i < kInstrumentCount; ++i) {
        const Instrument& inst = st.instruments[i];
        result.instruments[static_cast<std::size_t>(i)] = InstrumentCounts{
            inst.notes, inst.peak, inst.voiced, inst.heard, inst.belowRange, inst.lowestPitch};
    }
    const PatternStore& store = st.store;
    result.barsRead = store.barsRecorded;
    if (outputs.askedNotes) result.askedNotes = st.asked.notes();

    if (!store.budgetRanOutAt) {
        result.losses = st.losses;
        // The budget held while bars were charged, yet the writer had to
        // cut the order lists to it: this pass's file is the result, and
        // the bars past its lists are lost to the cut.
        if (store.orderListsCut()) {
            result.losses.cutAt(store.barsKept, st.losses.notesFrom(store.barsKept),
                                st.losses.linesFrom(store.barsKept));
            result.cut = PictureCut{store.barsKept, store.assembledBytes};
        }
        result.summary = summarize(settings, store, !result.cut);
        takeLastPass(result, st, outputs, engine);
        return result;
    }

    // The second pass stops at the bar where the budget ran out, with no
    // budget of its own, so everything before that bar is written.
    settings.barLimit = store.budgetRanOutAt;
    // The notes past the cut are counted from the whole song read in the
    // first; the picture shows the whole song, greyed past the cut, as the
    // first pass read it.
    const std::int64_t notesInWholeSong = st.losses.notesFrom(0);
    const std::int64_t linesInWholeSong = st.losses.linesFrom(0);
    settings.checkBudget = false;
    settings.budget = kNoMemLimit;
    st.asked.keep(false);
    st.beginPass(settings);
    runPass(st, midi, engine, request, outputs, result);
    result.losses = st.losses;
    // The second pass stops reading within the last bar its lists hold, so
    // the notes it never read there, and every note past its lists, are the cut's.
    const std::int64_t notesKept = st.losses.notesFrom(0) - st.losses.notesFrom(store.barsKept);
    const std::int64_t linesKept = st.losses.linesFrom(0) - st.losses.linesFrom(store.barsKept);
    result.losses.cutAt(store.barsKept, notesInWholeSong - notesKept, linesInWholeSong - linesKept);
    result.cut = PictureCut{store.barsKept, store.assembledBytes};
    result.summary = summarize(settings, store, false);
    takeLastPass(result, st, outputs, engine);
    return result;
}

// It reaches the song's last bar: the order lists' end, the last note asked
// for, the cut, or the bars the first pass read, whichever lies furthest.
PictureContent pictureContentOf(const ConversionResult& result) {
    const ConvertedSong& song = *result.song;
    const PassSettings& settings = result.pass;
    const std::int32_t bars = std::max({static_cast<std::int32_t>(song.barCount()), result.barsRead,
                                        barsAskedFor(result.askedNotes, settings.rowsPerBar),
                                        result.cut ? result.cut->keptBar : 0});
    return PictureContent{song,      settings.rowsPerBar, std::max(settings.skippedBars, 0) + 1,
                          bars,      result.askedNotes,   result.losses.lost(),
                          result.cut};
}

std::vector<std::uint8_t> songInOneTrack(MidiFile song) {
    mergeTracksIntoOne(song);
    // Read for its checks alone: a song whose header breaks off is refused here.
    SongState header;
    readHeader(header, song);
    return std::vector<std::uint8_t>(song.bytes().begin(), song.bytes().end());
}

}  // namespace chirpomat

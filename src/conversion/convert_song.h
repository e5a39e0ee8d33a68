#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_request.h"
#include "midi/midi_file.h"
#include "picture/picture_content.h"
#include "report/conversion_summary.h"
#include "song/converted_song.h"
#include "state/loss_record.h"
#include "state/pass_settings.h"
#include "state/song_notes.h"
#include "state/song_state.h"

namespace chirpomat {

// What a caller wants of a conversion beyond its figures and losses; what
// nobody asks for is not kept, and the converted song is not even built.
struct ConversionOutputs {
    bool text = false;        // the text of music.asm
    bool song = false;        // the converted song, as reading music.asm back would give it
    bool askedNotes = false;  // the song's notes as asked for, which the picture outlines
    // Each message the track reader shows, as it comes, so that messages
    // shown before a failure are not lost with it; they are kept in the
    // result as well.
    std::function<void(std::string_view)> onMessage;
    // The song state a read-through of the same song left, when the caller
    // has made one (as Open does): the passes start from its pitch wheels,
    // and the conversion is spared a read-through of its own.
    std::optional<SongState> songAsRead;
};

// The counters the instrument list is labelled with, from the first pass.
struct InstrumentCounts {
    std::int32_t notes = 0;               // voice lines its notes started (drums: notes struck)
    std::int32_t peak = 0;                // the most of its voices that sounded at once
    std::int32_t voiced = 0;              // voice lines that got a voice
    std::int32_t heard = 0;               // of those, lines that sounded at least one row
    std::int32_t belowRange = 0;          // of those, lines below the player's lowest note
    std::int32_t lowestPitch = kNoPitch;  // the lowest note they sounded, as the sampler numbers it

    friend bool operator==(const InstrumentCounts&, const InstrumentCounts&) = default;
};

// How far the last pass got.
struct PassExtent {
    std::int32_t barsSampled = 0;   // bars sampled, dropped ones included
    std::int32_t row = 0;           // rows sampled of the bar after them
    std::int32_t barsRecorded = 0;  // bars recorded, before the writer cut the order lists
    std::size_t patterns = 0;       // distinct bars stored

    friend bool operator==(const PassExtent&, const PassExtent&) = default;
};

// Everything one conversion gives.
struct ConversionResult {
    // The report's figures. The song's path is left empty: only the caller knows it.
    ConversionSummary summary;
    // Where the budget ended the song: the first bar music.asm does not hold
    // and the bytes it does; none when the whole song fitted.
    std::optional<PictureCut> cut;
    LossRecord losses;  // what the result lost, cut to the bars music.asm holds
    // The whole song's notes as asked for, past a cut too; empty unless asked for.
    std::vector<AskedNote> askedNotes;
    std::int32_t barsRead = 0;          // bars the first pass recorded: the whole song
    std::optional<ConvertedSong> song;  // none unless asked for
    std::optional<std::string> text;    // music.asm; none unless asked for
    std::array<InstrumentCounts, kInstrumentCount> instruments{};
    PassSettings pass;    // the settings of the last pass, the one whose file is the result
    PassExtent extent;    // how far that pass got
    SongState songState;  // the header, tempo and channels as that pass left them
    std::vector<std::string> messages;  // what the track reader showed, in order
};

// Converts `song`, the bytes of a Standard MIDI File (a format-1 song is
// merged in memory), as `request` says. When the song outgrows the budget
// while its bars are charged, it is converted again up to the bar where that
// happened, without a budget; when only the order lists outgrow it, they are
// cut to the bars it leaves room for and that pass is the result. Touches no
// file and no shared state, so conversions may run on many threads at once.
// Throws Error (LimitError, IoError, ConvertError) when the song cannot be
// converted.
ConversionResult convertSong(std::span<const std::uint8_t> song, const ConversionRequest& request,
                             const ConversionOutputs& outputs = {});

// What the picture of `result` shows; it must have been asked for its song
// and its asked notes.
PictureContent pictureContentOf(const ConversionResult& result);

// `song` as the conversion reads it: a format-1 song merged into one track,
// any other as it is. Throws what reading the header throws, so a caller can
// meet those failures before it prepares anything else.
std::vector<std::uint8_t> songInOneTrack(MidiFile song);

}  // namespace chirpomat

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "state/loss_record.h"
#include "state/records.h"

namespace chirpomat {

// One voice line of a struck note, over the rows the song held the note.
struct AskedNote {
    NotePlace struck;    // where the note-on came
    NotePlace released;  // where its note-off came; meaningless while `held`
    bool held = true;    // no note-off came before the pass ended
    std::int32_t pitch =
        0;            // the line's note after transposition and shift, as the sampler numbers it
    int channel = 0;  // MIDI channel from 1
    int line = 0;     // which of its note's voice lines, from 0
    // Chirpomat's instrument index the note went to, 0-255, as LostNote numbers it.
    int instrument = 0;
};

// What the song asked the voices to play in the conversion pass, voice line by
// voice line, lost or not: the outline the converted voices are drawn against.
// The note handling reports to it; it is cleared as a pass begins.
// The lines of the last `notes` notes of `asked`, which holds every line of
// each note together, in the order the song struck them: the lines a cut
// that lost those notes lost, however far into its last bar a pass read.
std::span<const AskedNote> linesOfLastNotes(std::span<const AskedNote> asked, std::int64_t notes);

class SongNotes {
public:
    // Empty, for a new pass.
    void clear();
    // Whether strike() and release() keep anything: a conversion nobody draws
    // need not gather the song's notes. Kept across clear().
    void keep(bool keeping) { keeping_ = keeping; }
    // A note `key` came on `channel` (from 0) at `place` for `instrument`;
    // one asked note for each pitch the instrument's voice lines give it.
    void strike(const NotePlace& place, int channel, int key, int instrument,
                std::span<const std::int32_t> pitches);
    // The note-off of `key` on `channel` (from 0) came at `place`: every held
    // line of that key ends there.
    void release(const NotePlace& place, int channel, int key);

    // Every asked note in the order the song struck them.
    const std::vector<AskedNote>& notes() const { return notes_; }

private:
    static constexpr int kKeys = 128;
    // Where held_ keeps `key` on `channel`, both checked to be in range.
    static std::size_t heldSlot(int channel, int key) {
        return static_cast<std::size_t>(channel) * kKeys + static_cast<std::size_t>(key);
    }
    bool keeping_ = true;
    std::vector<AskedNote> notes_;
    // For each channel and key, the indices in notes_ still waiting for a note-off.
    std::array<std::vector<std::size_t>, kChannelCount * kKeys> held_;
};

}  // namespace chirpomat

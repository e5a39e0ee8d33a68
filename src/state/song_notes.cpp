/*
 * Keeps one entry per voice line of each struck note and closes it at the key's note-off, finding
 * it through the indices held_ stores per channel and key.
 */
#include "state/song_notes.h"

namespace chirpomat {

// Line numbers 0, 1, 0, 1, 2 with one note wanted give the last three entries; wanting more notes
// than there are gives them all.
std::span<const AskedNote> linesOfLastNotes(std::span<const AskedNote> asked, std::int64_t notes) {
    std::size_t first = asked.size();
    // A note's first line starts it.
    for (std::int64_t found = 0; found < notes && first > 0;) {
        --first;
        if (asked[first].line == 0) ++found;
    }
    return asked.subspan(first);
}

void SongNotes::clear() {
    notes_.clear();
    for (auto& waiting : held_) waiting.clear();
}

void SongNotes::strike(const NotePlace& place, int channel, int key, int instrument,
                       std::span<const std::int32_t> pitches) {
    if (!keeping_ || channel < 0 || channel >= kChannelCount || key < 0 || key >= kKeys) return;
    auto& waiting = held_[heldSlot(channel, key)];
    int line = 0;
    for (const std::int32_t pitch : pitches) {
        // An index, unlike a pointer, stays good when notes_ reallocates.
        waiting.push_back(notes_.size());
        notes_.push_back(AskedNote{place, place, true, pitch, channel + 1, line++, instrument});
    }
}

void SongNotes::release(const NotePlace& place, int channel, int key) {
    if (!keeping_ || channel < 0 || channel >= kChannelCount || key < 0 || key >= kKeys) return;
    auto& waiting = held_[heldSlot(channel, key)];
    // A key struck twice before its note-off has both notes ended here.
    for (const std::size_t index : waiting) {
        notes_[index].released = place;
        notes_[index].held = false;
    }
    waiting.clear();
}

}  // namespace chirpomat

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/loss_reasons.h"

namespace chirpomat {

// Where in the song a note came, as the sampler stood when it arrived.
struct NotePlace {
    std::int32_t bar = 0;      // the song's bar from 1, skipped bars included
    std::int32_t row = 0;      // the row within that bar, from 0
    std::int32_t keptBar = 0;  // the bar of the order lists it falls in, from 0
};

// One voice line that did not sound as the song asked.
struct LostNote {
    NotePlace place;     // where it was struck, or where its voice was taken
    int channel = 0;     // MIDI channel from 1
    int note = 0;        // the MIDI note as the song gives it
    int instrument = 0;  // Chirpomat's instrument index, 0-255
    LossReason reason = LossReason::noFreeVoice;  // what became of it
    std::int32_t pitch =
        0;  // the line's note after transposition and shift, as the sampler numbers it
    // Which note-on of the pass it is a line of, from 0, so that the lines of
    // one note count as one lost note; -1: not known, a note of its own.
    std::int64_t struck = -1;
};

// What the conversion pass lost of the song. The note handling reports to it;
// the commands clear it before a pass and cut it to the bars that were kept.
class LossRecord {
public:
    // Empty, for a new pass.
    void clear();
    // The number of the pass's next note-on, skipped bars included, which
    // the losses of its lines carry.
    std::int64_t numberNote() { return notesNumbered_++; }
    // A note-on asking for `lines` voice lines came at `place`; counted so
    // that the bars past a cut can say how many notes and lines they held.
    void noteStruck(const NotePlace& place, std::int64_t lines);
    // One voice line of a note was lost.
    void lose(const LostNote& lost);
    // One voice line of a note struck at `place` got a voice, so it is heard
    // (a later note may still take the voice over, which is a loss).
    void lineVoiced(const NotePlace& place);
    // Drops the losses at and after kept bar `keptBars` and counts
    // `notesAfterCut` notes, asking for `linesAfterCut` voice lines, as lost
    // to the cut.
    void cutAt(std::int32_t keptBars, std::int64_t notesAfterCut, std::int64_t linesAfterCut);

    // Notes struck from kept bar `keptBar` on.
    std::int64_t notesFrom(std::int32_t keptBar) const;
    // Voice lines those notes asked for.
    std::int64_t linesFrom(std::int32_t keptBar) const;
    // Every loss in song order; the notes after a cut are only counted.
    const std::vector<LostNote>& lost() const { return lost_; }
    // How many were lost for `reason`, counted as its row's unit says.
    std::int64_t count(LossReason reason) const { return counts_[static_cast<int>(reason)]; }
    // Losses of every reason together, each in its reason's unit.
    std::int64_t total() const;
    // Voice lines lost, the lines the notes past the cut asked for included.
    std::int64_t linesLost() const;
    // Notes of which at least one line was lost, the notes past the cut included.
    std::int64_t notesLost() const;
    // Voice lines that got a voice, in the bars kept.
    std::int64_t voicedLines() const;

private:
    std::vector<LostNote> lost_;
    std::array<std::int64_t, kLossReasonCount> counts_{};
    std::int64_t linesAfterCut_ = 0;              // voice lines the notes past the cut asked for
    std::int64_t notesNumbered_ = 0;              // note-ons numbered so far in the pass
    std::vector<std::int64_t> notesPerKeptBar_;   // note-ons in each bar of the order lists
    std::vector<std::int64_t> linesPerKeptBar_;   // voice lines they asked for
    std::vector<std::int64_t> voicedPerKeptBar_;  // voice lines given a voice in each
};

}  // namespace chirpomat

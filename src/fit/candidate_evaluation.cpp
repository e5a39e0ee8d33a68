#include "fit/candidate_evaluation.h"

#include "base/errors.h"
#include "conversion/convert_song.h"
#include "conversion/speed.h"
#include "fit/candidate_changes.h"
#include "fit/ranking_order.h"
#include "instruments/instrument_table.h"

namespace chirpomat {
namespace {

// FNV-1a: two candidates whose music.asm hash alike give the same file.
std::uint64_t musicHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

Evaluation evaluateCandidate(const PreparedSong& song, const ConversionRequest& request) {
    Evaluation e;
    ConversionResult result;
    ConversionOutputs outputs;
    outputs.songAsRead = song.survey.song;
    // The loss record counts the notes past a cut; their voice lines are
    // what the cut loses.
    outputs.askedNotes = true;
    // Candidates are told alike by the file they give.
    outputs.text = true;
    try {
        result = convertSong(song.bytes, request, outputs);
    } catch (const Error&) {
        e.refused = true;
        return e;
    }
    e.music = musicHash(result.text.value_or(""));
    FitOutcome& o = e.outcome;
    o.fits = result.summary.everythingFitted;
    o.bars = result.summary.bars;
    o.bytes = result.summary.bytes;
    o.speed = songSpeedPercent(songTiming(song.survey.song), *request.step);
    std::array<std::int64_t, kInstrumentCount> lostBy{};
    for (const LostNote& lost : result.losses.lost()) {
        const std::int64_t weight = lineWeight(lost.instrument);
        o.weightedLoss += weight;
        if (isFixedLoss(lost.reason)) e.fixedLoss += weight;
        ++lostBy[static_cast<std::size_t>(lost.instrument)];
    }
    for (int r = 0; r < kLossReasonCount; ++r) {
        o.lost[static_cast<std::size_t>(r)] = result.losses.count(static_cast<LossReason>(r));
    }
    // The notes the loss record counts past the cut, the end of a last bar
    // the pass stopped reading within among them; these are their lines.
    for (const AskedNote& asked :
         linesOfLastNotes(result.askedNotes, result.losses.count(LossReason::afterCut))) {
        ++o.linesAfterCut;
        o.weightedLoss += lineWeight(asked.instrument);
    }
    for (int i = 0; i < kInstrumentCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const InstrumentCounts& counts = result.instruments[index];
        o.linesBelowRange += counts.belowRange;
        o.weightedLoss += counts.belowRange * lineWeight(i);
        if (counts.belowRange > 0) {
            const std::int32_t octaves = (kOctave - 1 - counts.lowestPitch) / kOctave;
            e.instrumentsBelowRange.emplace_back(i, octaves * kOctave);
        }
        // No line of it sounded a single row: it is heard nowhere. A line
        // taken over once it has sounded was heard until then.
        if (request.instruments[index].use && lostBy[index] > 0 && counts.heard == 0) {
            e.instrumentsAllLost.push_back(i);
        }
    }
    return e;
}

}  // namespace chirpomat

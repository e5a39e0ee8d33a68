#include "fit/fit_search.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>

#include "base/errors.h"
#include "base/ordered_jobs.h"
#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "instruments/instrument_table.h"
#include "midi/midi_file.h"

namespace chirpomat {
namespace {

constexpr std::int32_t kOctave = 12;

bool isDrum(int instrument) { return instrument >= kFirstDrumInstrument; }

std::int64_t lineWeight(int instrument) {
    return isDrum(instrument) ? kDrumLineWeight : kMelodyLineWeight;
}

// Losses no change the search makes can win back: a velocity under a line's
// threshold, an instrument the musician turned off. Such a line stays lost
// whatever the transposition, takeover or other instruments (perhaps for
// another reason), so they bound from below what a step's branch can lose. A
// note already sounding is not one: whether it still sounds depends on
// which voices were free or taken over.
bool isFixedLoss(LossReason reason) {
    return reason == LossReason::belowVelocity || reason == LossReason::instrumentOff;
}

// The song read once, shared by every candidate: merged into one track, with
// the state the read-through leaves, which each conversion starts from.
struct PreparedSong {
    std::vector<std::uint8_t> bytes;
    SongSurvey survey;
};

// What one conversion tells the search beyond the outcome: where the next
// changes are worth trying.
struct Evaluation {
    FitOutcome outcome;
    std::int64_t fixedLoss = 0;  // weighted, as isFixedLoss() counts
    // Instruments with lines below range, each with the octaves up that
    // bring its lowest line into range.
    std::vector<std::pair<int, std::int32_t>> instrumentsBelowRange;
    std::vector<int> instrumentsAllLost;  // in use, yet nothing they play is heard
    bool refused = false;                 // the conversion refused these settings
};

Evaluation evaluate(const PreparedSong& song, const ConversionRequest& request) {
    Evaluation e;
    ConversionResult result;
    ConversionOutputs outputs;
    outputs.songAsRead = song.survey.song;
    // The loss record counts the notes past a cut; their voice lines are
    // what the cut loses.
    outputs.askedNotes = true;
    try {
        result = convertSong(song.bytes, request, outputs);
    } catch (const Error&) {
        e.refused = true;
        return e;
    }
    FitOutcome& o = e.outcome;
    o.fits = result.summary.everythingFitted;
    o.bars = result.summary.bars;
    o.bytes = result.summary.bytes;
    o.speed = speedPercent(song.survey.tempoMicros, song.survey.division, *request.step);
    std::array<std::int64_t, kInstrumentCount> lostBy{};
    std::array<std::int64_t, kInstrumentCount> takenOverBy{};
    for (const LostNote& lost : result.losses.lost()) {
        const std::int64_t weight = lineWeight(lost.instrument);
        o.weightedLoss += weight;
        if (isFixedLoss(lost.reason)) e.fixedLoss += weight;
        ++lostBy[static_cast<std::size_t>(lost.instrument)];
        if (lost.reason == LossReason::takenOver) {
            ++takenOverBy[static_cast<std::size_t>(lost.instrument)];
        }
    }
    for (int r = 0; r < kLossReasonCount; ++r) {
        o.lost[static_cast<std::size_t>(r)] = result.losses.count(static_cast<LossReason>(r));
    }
    if (result.cut) {
        for (const AskedNote& asked : result.askedNotes) {
            if (asked.struck.keptBar < result.summary.bars) continue;
            ++o.linesAfterCut;
            o.weightedLoss +=
                asked.channel == kDrumChannel + 1 ? kDrumLineWeight : kMelodyLineWeight;
        }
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
        // Every voice it got was taken over, or it got none: it is heard nowhere.
        if (request.instruments[index].use && lostBy[index] > 0 &&
            takenOverBy[index] >= counts.voiced) {
            e.instrumentsAllLost.push_back(i);
        }
    }
    return e;
}

std::int64_t speedDistance(std::int64_t speed) { return std::abs(speed - 100); }

// The part of the ranking a candidate's outcome decides, best smallest.
auto outcomeKey(const FitOutcome& o) {
    // Among candidates that fit, every one holds the whole song.
    return std::make_tuple(!o.fits, o.fits ? 0 : -std::int64_t{o.bars}, o.weightedLoss,
                           speedDistance(o.speed), o.bytes);
}

// The changes of `request` against `start`, in a fixed order.
std::vector<FitChange> changesBetween(const ConversionRequest& start,
                                      const ConversionRequest& request) {
    std::vector<FitChange> changes;
    if (start.step != request.step) {
        changes.push_back({FitChange::Kind::step, 0, *request.step});
    }
    if (start.transposition != request.transposition) {
        changes.push_back({FitChange::Kind::transposition, 0, request.transposition});
    }
    if (start.takeover != request.takeover) {
        changes.push_back({FitChange::Kind::takeover, 0, request.takeover ? 1 : 0});
    }
    for (int i = 0; i < kInstrumentCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const InstrumentRequest& was = start.instruments[index];
        const InstrumentRequest& now = request.instruments[index];
        if (was.use && !now.use) changes.push_back({FitChange::Kind::instrumentOff, i, 0});
        if (!was.lines.empty() && now.lines.size() == was.lines.size() &&
            now.lines[0].shift != was.lines[0].shift) {
            changes.push_back(
                {FitChange::Kind::lineShift, i, now.lines[0].shift - was.lines[0].shift});
        }
    }
    return changes;
}

ConversionRequest withLinesShifted(ConversionRequest request, int instrument,
                                   std::int32_t semitones) {
    InstrumentRequest& inst = request.instruments[static_cast<std::size_t>(instrument)];
    for (VoiceLine& line : inst.lines) line.shift += semitones;
    // The lines are no longer the template's.
    inst.templateName.clear();
    return request;
}

ConversionRequest withInstrumentOff(ConversionRequest request, int instrument) {
    request.instruments[static_cast<std::size_t>(instrument)].use = false;
    return request;
}

// The search's state: every candidate converted so far, and the best of each step.
class Search {
public:
    Search(const PreparedSong& song, ConversionRequest start, const FitOptions& options)
        : song_(song), start_(std::move(start)), options_(options) {}

    FitRanking run() {
        // The steps nearest the song's speed first, as Open prefers them.
        std::vector<std::int32_t> steps = stepsToSearch();
        std::stable_sort(steps.begin(), steps.end(), [&](std::int32_t a, std::int32_t b) {
            return speedDistance(stepSpeed(a)) < speedDistance(stepSpeed(b));
        });

        std::vector<ConversionRequest> round;
        for (std::int32_t step : steps) {
            ConversionRequest r = start_;
            r.step = step;
            round.push_back(std::move(r));
        }
        evaluateRound(round);

        // Transposition by octaves and takeover, around each step's plain candidate.
        round.clear();
        for (std::int32_t step : steps) {
            if (!branchCanWin(step)) continue;
            for (std::int32_t octaves : {0, -1, 1, -2, 2}) {
                for (bool takeover : {start_.takeover, !start_.takeover}) {
                    if (octaves == 0 && takeover == start_.takeover) continue;
                    ConversionRequest r = start_;
                    r.step = step;
                    r.transposition = start_.transposition + octaves * kOctave;
                    r.takeover = takeover;
                    round.push_back(std::move(r));
                }
            }
        }
        evaluateRound(round);

        // Semitones only pay where no octave brought every note above the
        // lowest one: a song in another key is a bigger change than an octave.
        round.clear();
        for (std::int32_t step : steps) {
            if (!branchCanWin(step)) continue;
            const std::optional<std::size_t> best = bestOfStep(step);
            if (!best) continue;
            const FitCandidate& base = entries_[*best].candidate;
            if (base.outcome.lost[static_cast<std::size_t>(LossReason::outOfRange)] == 0) continue;
            for (std::int32_t up = 1; up < kOctave; ++up) {
                ConversionRequest r = base.request;
                r.transposition += up;
                round.push_back(std::move(r));
            }
        }
        evaluateRound(round);

        // Each instrument's own fix, then all the fixes that helped
        // together, on each step's best and on its best that lost no note
        // below range: a transposition down may lose a line outright where
        // an instrument's own octave would have kept it.
        round.clear();
        std::vector<std::size_t> fixBases;  // for each fix, the entry it started from
        for (std::int32_t step : steps) {
            if (!branchCanWin(step)) continue;
            for (const std::optional<std::size_t> base :
                 {bestOfStep(step, false), bestOfStep(step, true)}) {
                if (!base || std::count(fixBases.begin(), fixBases.end(), *base) > 0) continue;
                const Entry& entry = entries_[*base];
                for (const auto& [i, semitones] : entry.evaluation.instrumentsBelowRange) {
                    round.push_back(withLinesShifted(entry.candidate.request, i, semitones));
                    fixBases.push_back(*base);
                }
                for (int i : entry.evaluation.instrumentsAllLost) {
                    round.push_back(withInstrumentOff(entry.candidate.request, i));
                    fixBases.push_back(*base);
                }
            }
        }
        const std::vector<std::optional<std::size_t>> fixes = evaluateRound(round);
        std::map<std::size_t, std::vector<std::size_t>>
            helped;  // by base, the fixes that helped it
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            if (fixes[k] && outcomeKey(entries_[*fixes[k]].candidate.outcome) <
                                outcomeKey(entries_[fixBases[k]].candidate.outcome)) {
                helped[fixBases[k]].push_back(*fixes[k]);
            }
        }
        round.clear();
        for (const auto& [baseIndex, found] : helped) {
            const ConversionRequest& base = entries_[baseIndex].candidate.request;
            if (found.size() < 2 || !branchCanWin(*base.step)) continue;
            ConversionRequest together = base;
            for (std::size_t fix : found) {
                const ConversionRequest& r = entries_[fix].candidate.request;
                for (std::size_t i = 0; i < r.instruments.size(); ++i) {
                    if (r.instruments[i] != base.instruments[i])
                        together.instruments[i] = r.instruments[i];
                }
            }
            round.push_back(std::move(together));
        }
        evaluateRound(round);
        return ranking();
    }

private:
    struct Entry {
        FitCandidate candidate;
        Evaluation evaluation;
    };

    std::int64_t stepSpeed(std::int32_t step) const {
        return speedPercent(song_.survey.tempoMicros, song_.survey.division, step);
    }

    bool stopped() const { return options_.stop != nullptr && options_.stop->load(); }

    // The offered steps; when the speed is to be kept, those near it, and
    // always the start's own step and the one Open chooses, so that a song
    // whose steps all play it too fast or too slow is still searched around
    // its settings.
    std::vector<std::int32_t> stepsToSearch() const {
        const std::int32_t own = *startResolved().step;
        const std::int32_t opening = openingStep(song_.survey.division, song_.survey.tempoMicros);
        std::vector<std::int32_t> steps;
        for (std::int32_t step : offeredSteps(song_.survey.division)) {
            const std::int64_t speed = stepSpeed(step);
            const bool near = speed >= kSlowestKeptSpeed && speed <= kFastestKeptSpeed;
            if (!options_.keepSpeed || near || step == own || step == opening) {
                steps.push_back(step);
            }
        }
        return steps;
    }

    // Converts every request of `round`; for each, the index of its entry,
    // none when it was refused or the search stopped before it.
    std::vector<std::optional<std::size_t>> evaluateRound(
        const std::vector<ConversionRequest>& round) {
        std::vector<std::optional<std::size_t>> made(round.size());
        if (round.empty() || stopped_) return made;
        std::vector<std::optional<Evaluation>> results(round.size());
        const std::size_t planned = done_ + round.size();
        try {
            runOrderedJobs(
                round.size(), std::max(options_.jobs, 1U),
                [&](std::size_t job) {
                    if (stopped()) throw Stopped{};
                    results[job] = evaluate(song_, round[job]);
                },
                JobProgress{.ended =
                                [&](std::size_t) {
                                    ++done_;
                                    if (options_.progress) options_.progress(done_, planned);
                                },
                            .inOrder = {}});
        } catch (const Stopped&) {
            stopped_ = true;
        }
        for (std::size_t i = 0; i < round.size(); ++i) {
            if (!results[i]) continue;
            if (results[i]->refused) {
                ++refused_;
                continue;
            }
            Entry entry;
            entry.candidate.request = round[i];
            entry.candidate.changes = changesBetween(startResolved(), round[i]);
            entry.candidate.outcome = results[i]->outcome;
            entry.candidate.order = made_++;
            entry.evaluation = std::move(*results[i]);
            const std::int32_t step = *round[i].step;
            if (!firstOfStep_.contains(step)) firstOfStep_[step] = entry.evaluation.fixedLoss;
            made[i] = entries_.size();
            entries_.push_back(std::move(entry));
        }
        // Only what the rounds before it found decides what the next one
        // drops, so the ranking does not depend on which conversion ended first.
        updateCutoff();
        return made;
    }

    // The start with its step as Open would choose it, for telling changes.
    ConversionRequest startResolved() const {
        ConversionRequest r = start_;
        if (!r.step) r.step = openingStep(song_.survey.division, song_.survey.tempoMicros);
        return r;
    }

    // The best entry of `step` so far; `keepingEveryNote`: of those that
    // lost no note below range.
    std::optional<std::size_t> bestOfStep(std::int32_t step, bool keepingEveryNote = false) const {
        std::optional<std::size_t> best;
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            const FitCandidate& c = entries_[k].candidate;
            if (*c.request.step != step) continue;
            if (keepingEveryNote &&
                c.outcome.lost[static_cast<std::size_t>(LossReason::outOfRange)] != 0) {
                continue;
            }
            if (!best || ranksBefore(entries_[k].candidate, entries_[*best].candidate)) best = k;
        }
        return best;
    }

    // Whether anything on `step` could still make the shown top: at best it
    // fits, loses only what no change wins back, and takes no bytes.
    bool branchCanWin(std::int32_t step) const {
        const auto fixed = firstOfStep_.find(step);
        if (fixed == firstOfStep_.end()) return false;  // refused, or never reached
        if (!cutoff_) return true;
        const auto bound = std::make_tuple(false, std::int64_t{0}, fixed->second,
                                           speedDistance(stepSpeed(step)), std::int64_t{0});
        return !(outcomeKey(*cutoff_) < bound);
    }

    void updateCutoff() {
        const std::size_t top = std::max<std::size_t>(options_.top, 1);
        if (entries_.size() < top) return;
        std::vector<const FitCandidate*> sorted;
        sorted.reserve(entries_.size());
        for (const Entry& e : entries_) sorted.push_back(&e.candidate);
        std::nth_element(
            sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(top - 1), sorted.end(),
            [](const FitCandidate* a, const FitCandidate* b) { return ranksBefore(*a, *b); });
        cutoff_ = sorted[top - 1]->outcome;
    }

    FitRanking ranking() {
        FitRanking r;
        r.division = song_.survey.division;
        r.tempoMicros = song_.survey.tempoMicros;
        r.refused = refused_;
        r.stopped = stopped_;
        for (Entry& e : entries_) r.candidates.push_back(std::move(e.candidate));
        std::sort(r.candidates.begin(), r.candidates.end(), ranksBefore);
        return r;
    }

    struct Stopped {};

    const PreparedSong& song_;
    const ConversionRequest start_;  // the settings the search starts from
    const FitOptions& options_;
    std::vector<Entry> entries_;  // every candidate converted, in the order made
    // Each step's fixed loss, from its first candidate: what its branch cannot win back.
    std::map<std::int32_t, std::int64_t> firstOfStep_;
    std::optional<FitOutcome> cutoff_;  // the outcome of the last candidate shown, once known
    std::size_t done_ = 0;              // conversions ended
    std::size_t made_ = 0;              // candidates kept
    std::size_t refused_ = 0;           // conversions refused
    bool stopped_ = false;              // the caller stopped the search
};

}  // namespace

bool ranksBefore(const FitCandidate& a, const FitCandidate& b) {
    return std::make_tuple(outcomeKey(a.outcome), a.changes.size(), a.order) <
           std::make_tuple(outcomeKey(b.outcome), b.changes.size(), b.order);
}

FitRanking fitSong(std::span<const std::uint8_t> song, const ConversionRequest& start,
                   const FitOptions& options) {
    PreparedSong prepared;
    prepared.bytes = songInOneTrack(MidiFile(std::vector<std::uint8_t>(song.begin(), song.end())));
    prepared.survey = surveySong(prepared.bytes);
    return Search(prepared, start, options).run();
}

}  // namespace chirpomat

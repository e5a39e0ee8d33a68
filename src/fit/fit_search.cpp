#include "fit/fit_search.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

#include "base/ordered_jobs.h"
#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "fit/candidate_changes.h"
#include "fit/candidate_evaluation.h"
#include "fit/ranking_order.h"
#include "midi/midi_file.h"

namespace chirpomat {
namespace {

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
        searchSteps(steps);
        searchOctavesAndTakeover(steps);
        searchSemitones(steps);
        searchInstruments(steps);
        return ranking();
    }

private:
    // The start on every step.
    void searchSteps(const std::vector<std::int32_t>& steps) {
        std::vector<ConversionRequest> round;
        for (std::int32_t step : steps) {
            ConversionRequest r = start_;
            r.step = step;
            round.push_back(std::move(r));
        }
        evaluateRound(round);
    }

    // Transposition by octaves and takeover, around each step's plain candidate.
    void searchOctavesAndTakeover(const std::vector<std::int32_t>& steps) {
        std::vector<ConversionRequest> round;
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
    }

    // Semitones only pay where no octave brought every note above the
    // lowest one: a song in another key is a bigger change than an octave.
    void searchSemitones(const std::vector<std::int32_t>& steps) {
        std::vector<ConversionRequest> round;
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
    }

    // Each instrument's own fix, then all the fixes that helped together, on
    // each step's best and on its best that lost no note out of range: a
    // transposition down may lose a line outright where an instrument's own
    // octave would have kept it in tune.
    void searchInstruments(const std::vector<std::int32_t>& steps) {
        std::vector<ConversionRequest> round;
        std::vector<std::size_t> fixBases;  // for each fix, the entry it started from
        for (std::int32_t step : steps) {
            if (!branchCanWin(step)) continue;
            std::vector<std::size_t> bases;
            for (const std::optional<std::size_t> base :
                 {bestOfStep(step, false), bestOfStep(step, true)}) {
                if (base && std::find(bases.begin(), bases.end(), *base) == bases.end()) {
                    bases.push_back(*base);
                }
            }
            for (const std::size_t base : bases) {
                const Entry& entry = entries_[base];
                for (const auto& [i, semitones] : entry.evaluation.instrumentsBelowRange) {
                    round.push_back(withLinesShifted(entry.candidate.request, i, semitones));
                    fixBases.push_back(base);
                }
                for (int i : entry.evaluation.instrumentsAllLost) {
                    round.push_back(withInstrumentOff(entry.candidate.request, i));
                    fixBases.push_back(base);
                }
            }
        }
        const std::vector<std::optional<std::size_t>> fixes = evaluateRound(round);
        // By base, the fixes that helped it.
        std::map<std::size_t, std::vector<std::size_t>> helped;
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
                    if (r.instruments[i] != base.instruments[i]) {
                        together.instruments[i] = r.instruments[i];
                    }
                }
            }
            round.push_back(std::move(together));
        }
        evaluateRound(round);
    }

    struct Entry {
        FitCandidate candidate;
        Evaluation evaluation;
    };

    std::int64_t stepSpeed(std::int32_t step) const {
        return songSpeedPercent(songTiming(song_.survey.song), step);
    }

    bool stopped() const { return options_.stop != nullptr && options_.stop->load(); }

    // The offered steps within the speed band. The start's step is not
    // kept when it lies outside: the band is what the person asked for.
    std::vector<std::int32_t> stepsToSearch() const {
        const std::vector<std::int32_t> offered = offeredSteps(song_.survey.division);
        std::vector<std::int64_t> speeds;
        for (std::int32_t step : offered) speeds.push_back(stepSpeed(step));
        return stepsWithinBand(offered, speeds, options_.speeds);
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
                    results[job] = evaluateCandidate(song_, round[job]);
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
        return !(outcomeKey(*cutoff_) < bestPossibleKey(fixed->second, stepSpeed(step)));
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
        r.timing = songTiming(song_.survey.song);
        r.speeds = options_.speeds;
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

FitRanking fitSong(std::span<const std::uint8_t> song, const ConversionRequest& start,
                   const FitOptions& options) {
    PreparedSong prepared;
    prepared.bytes = songInOneTrack(MidiFile(std::vector<std::uint8_t>(song.begin(), song.end())));
    prepared.survey = surveySong(prepared.bytes);
    return Search(prepared, start, options).run();
}

}  // namespace chirpomat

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

// How many of the best steps the local search starts from, best first: a
// step whose best is far behind rarely catches up, and each descent costs
// a few rounds of every lever.
constexpr std::size_t kDescentSteps = 2;
// Rounds one descent takes at most, so that a long chain of small gains
// cannot keep the person waiting.
constexpr int kMostDescentRounds = 12;
// How far a transposition or an instrument's lines may be moved, in
// semitones either way: beyond four octaves nothing is left of the song.
constexpr std::int32_t kMostMove = 4 * kOctave;

// One move the local search makes on a candidate's settings.
struct Lever {
    enum class Kind {
        takeover,   // takeover the other way
        transpose,  // `value` semitones added to the transposition
        off,        // `instrument` turned off
        shift,      // `value` semitones added to every line of `instrument`
        thin,       // the last voice line of `instrument` dropped
        restore,    // `instrument` as the search began: a lever pulled early undone
    };
    Kind kind = Kind::takeover;
    int instrument = 0;      // the instrument an off, shift or thin is about
    std::int32_t value = 0;  // the semitones of a transpose or shift
};

// The settings the search starts from, whatever the person's are: the
// defaults a song just opened has, with what is the person's alone (the
// budget, start bar, drums and the rest, and the instruments `song` does not
// play, which change nothing it gives) as `start` has it.
ConversionRequest searchBase(const ConversionRequest& start, const SongSurvey& song) {
    const ConversionRequest opened;
    ConversionRequest base = start;
    base.step = opened.step;
    base.transposition = opened.transposition;
    base.takeover = opened.takeover;
    for (std::size_t i = 0; i < base.instruments.size(); ++i) {
        if (song.notes[i] != 0) base.instruments[i] = opened.instruments[i];
    }
    return base;
}

// The search's state: every candidate converted so far, and the best of each step.
class Search {
public:
    Search(const PreparedSong& song, ConversionRequest start, const FitOptions& options)
        : song_(song),
          start_(std::move(start)),
          base_(searchBase(start_, song.survey)),
          options_(options) {}

    FitRanking run() {
        // The steps nearest the song's speed first, as Open prefers them.
        std::vector<std::int32_t> steps = stepsToSearch();
        std::stable_sort(steps.begin(), steps.end(), [&](std::int32_t a, std::int32_t b) {
            return speedDistance(stepSpeed(a)) < speedDistance(stepSpeed(b));
        });
        searchSteps(steps);
        searchOctavesAndTakeover(steps);
        searchSemitones(steps);
        for (const std::size_t base : descentBases()) descend(base);
        // Last, so that it steers nothing the search does.
        evaluateRound({startResolved()});
        return ranking();
    }

private:
    // The base on every step.
    void searchSteps(const std::vector<std::int32_t>& steps) {
        std::vector<ConversionRequest> round;
        for (std::int32_t step : steps) {
            ConversionRequest r = base_;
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
                for (bool takeover : {base_.takeover, !base_.takeover}) {
                    if (octaves == 0 && takeover == base_.takeover) continue;
                    ConversionRequest r = base_;
                    r.step = step;
                    r.transposition = base_.transposition + octaves * kOctave;
                    r.takeover = takeover;
                    round.push_back(std::move(r));
                }
            }
        }
        evaluateRound(round);
    }

    // Semitones only where no octave kept every note in range: a song in
    // another key is a bigger change than an octave.
    void searchSemitones(const std::vector<std::int32_t>& steps) {
        std::vector<ConversionRequest> round;
        for (std::int32_t step : steps) {
            if (!branchCanWin(step)) continue;
            const bool anOctaveKeepsEveryNote =
                std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
                    return *e.candidate.request.step == step && outOfRange(e.candidate) == 0;
                });
            if (anOctaveKeepsEveryNote) continue;
            const std::optional<std::size_t> best = bestOfStep(step);
            if (!best) continue;
            for (std::int32_t up = 1; up < kOctave; ++up) {
                ConversionRequest r = entries_[*best].candidate.request;
                r.transposition += up;
                round.push_back(std::move(r));
            }
        }
        evaluateRound(round);
    }

    // The best candidate of each of the best steps so far, and its plain one.
    std::vector<std::size_t> descentBases() const {
        std::vector<std::size_t> order(entries_.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ranksBefore(entries_[a].candidate, entries_[b].candidate);
        });
        std::vector<std::size_t> bases;
        std::vector<std::int32_t> stepsTaken;
        for (const std::size_t k : order) {
            if (stepsTaken.size() == kDescentSteps) break;
            const std::int32_t step = *entries_[k].candidate.request.step;
            if (std::find(stepsTaken.begin(), stepsTaken.end(), step) != stepsTaken.end()) {
                continue;
            }
            stepsTaken.push_back(step);
            bases.push_back(k);
            // And from the step's plain candidate: a transposition that fits
            // by losing notes out of range is a corner the search would
            // not leave.
            const auto plain = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
                return *e.candidate.request.step == step &&
                       e.candidate.request.transposition == base_.transposition &&
                       e.candidate.request.takeover == base_.takeover &&
                       e.candidate.request.instruments == base_.instruments;
            });
            const auto plainIndex = static_cast<std::size_t>(plain - entries_.begin());
            if (plain != entries_.end() && plainIndex != k) bases.push_back(plainIndex);
        }
        return bases;
    }

    // A local search from entry `from`: every lever is pulled on the best
    // so far, the one that helped most is kept (while the song does not fit,
    // the one that wins the most bars for the lines it loses), and then only the others
    // that helped are tried again on it, until none does; then every lever
    // once more, and so on until no lever helps. Each round is decided by
    // the ranking alone, so its result does not depend on which conversion
    // ended first.
    void descend(std::size_t from) {
        std::size_t current = from;
        std::vector<Lever> levers = leversFor(current);
        bool everyLever = true;
        for (int round = 0; round < kMostDescentRounds && !stopped_; ++round) {
            if (!branchCanWin(*entries_[current].candidate.request.step)) return;
            std::vector<ConversionRequest> pulledRequests;
            std::vector<Lever> pulledLevers;
            for (const Lever& lever : levers) {
                if (std::optional<ConversionRequest> r =
                        pulled(entries_[current].candidate.request, lever)) {
                    pulledRequests.push_back(std::move(*r));
                    pulledLevers.push_back(lever);
                }
            }
            const std::vector<std::optional<std::size_t>> made = evaluateRound(pulledRequests);
            std::vector<std::size_t> helped;  // indices into made
            for (std::size_t k = 0; k < made.size(); ++k) {
                if (made[k] && outcomeKey(entries_[*made[k]].candidate.outcome) <
                                   outcomeKey(entries_[current].candidate.outcome)) {
                    helped.push_back(k);
                }
            }
            const FitOutcome& now = entries_[current].candidate.outcome;
            std::stable_sort(helped.begin(), helped.end(), [&](std::size_t a, std::size_t b) {
                const FitCandidate& x = entries_[*made[a]].candidate;
                const FitCandidate& y = entries_[*made[b]].candidate;
                if (!now.fits) {
                    // Bars won for each weighted line lost, cross-multiplied.
                    const auto [xBars, xLoss] = barsForLoss(now, x.outcome);
                    const auto [yBars, yLoss] = barsForLoss(now, y.outcome);
                    if (xBars * yLoss != yBars * xLoss) return xBars * yLoss > yBars * xLoss;
                }
                return ranksBefore(x, y);
            });
            if (helped.empty()) {
                if (everyLever) return;
                levers = leversFor(current);
                everyLever = true;
                continue;
            }
            current = *made[helped.front()];
            levers.clear();
            for (std::size_t k = 1; k < helped.size(); ++k) {
                levers.push_back(pulledLevers[helped[k]]);
            }
            everyLever = false;
        }
    }

    // What a step from `now`, which does not fit, to `next` wins: the bars,
    // and one more than the weighted lines it loses on the way. A lever that
    // makes the song fit by losing half of it is taken only when nothing
    // wins bars at a lower price, or the search would stop at the first fit.
    static std::pair<std::int64_t, std::int64_t> barsForLoss(const FitOutcome& now,
                                                             const FitOutcome& next) {
        return {std::int64_t{next.bars} - now.bars,
                1 + std::max<std::int64_t>(0, next.weightedLoss - now.weightedLoss)};
    }

    // Every lever worth pulling on entry `index`: takeover, the
    // transposition by an octave or two, and for each instrument the song
    // plays, turning it off, its lines an octave or two either way (or as
    // far up as brings them into range), and its chord thinner.
    std::vector<Lever> leversFor(std::size_t index) const {
        std::vector<Lever> levers = {{Lever::Kind::takeover, 0, 0}};
        for (const std::int32_t octaves : {-1, 1, -2, 2}) {
            levers.push_back({Lever::Kind::transpose, 0, octaves * kOctave});
        }
        const Entry& entry = entries_[index];
        for (int i = 0; i < kInstrumentCount; ++i) {
            if (song_.survey.notes[static_cast<std::size_t>(i)] == 0) continue;
            levers.push_back({Lever::Kind::off, i, 0});
            if (isDrumInstrument(i)) continue;
            for (const std::int32_t octaves : {-1, 1, -2, 2}) {
                levers.push_back({Lever::Kind::shift, i, octaves * kOctave});
            }
            for (const auto& [below, semitones] : entry.evaluation.instrumentsBelowRange) {
                if (below == i && semitones > 2 * kOctave) {
                    levers.push_back({Lever::Kind::shift, i, semitones});
                }
            }
            levers.push_back({Lever::Kind::thin, i, 0});
        }
        // A lever that won bars while the song did not fit may cost lines
        // once it does: undoing it is a move like any other.
        for (int i = 0; i < kInstrumentCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (entry.candidate.request.instruments[at] != base_.instruments[at]) {
                levers.push_back({Lever::Kind::restore, i, 0});
            }
        }
        return levers;
    }

    // `request` with `lever` pulled; none where it would change nothing or
    // move the song past kMostMove.
    std::optional<ConversionRequest> pulled(const ConversionRequest& request,
                                            const Lever& lever) const {
        const auto index = static_cast<std::size_t>(lever.instrument);
        const InstrumentRequest& instrument = request.instruments[index];
        switch (lever.kind) {
            case Lever::Kind::takeover: {
                ConversionRequest r = request;
                r.takeover = !r.takeover;
                return r;
            }
            case Lever::Kind::transpose: {
                const std::int32_t moved = request.transposition + lever.value;
                if (std::abs(moved - base_.transposition) > kMostMove) return std::nullopt;
                ConversionRequest r = request;
                r.transposition = moved;
                return r;
            }
            case Lever::Kind::off: {
                const bool heard =
                    isDrumInstrument(lever.instrument) ? request.drums : !request.drumsOnly;
                if (!instrument.use || !heard) return std::nullopt;
                return withInstrumentOff(request, lever.instrument);
            }
            case Lever::Kind::shift: {
                if (!instrument.use || instrument.lines.empty()) return std::nullopt;
                const std::vector<VoiceLine>& own = base_.instruments[index].lines;
                const std::int32_t was = own.empty() ? 0 : own[0].shift;
                if (std::abs(instrument.lines[0].shift + lever.value - was) > kMostMove) {
                    return std::nullopt;
                }
                return withLinesShifted(request, lever.instrument, lever.value);
            }
            case Lever::Kind::thin:
                if (!instrument.use || instrument.lines.size() < 2) return std::nullopt;
                return withChordThinned(request, lever.instrument);
            case Lever::Kind::restore: {
                if (instrument == base_.instruments[index]) return std::nullopt;
                ConversionRequest r = request;
                r.instruments[index] = base_.instruments[index];
                return r;
            }
        }
        return std::nullopt;
    }

    static std::int64_t outOfRange(const FitCandidate& c) {
        return c.outcome.lost[static_cast<std::size_t>(LossReason::outOfRange)];
    }

    struct Entry {
        FitCandidate candidate;
        Evaluation evaluation;
    };

    std::int64_t stepSpeed(std::int32_t step) const {
        return songSpeedPercent(songTiming(song_.survey.song), step);
    }

    bool stopped() const { return options_.stop != nullptr && options_.stop->load(); }

    // The offered steps within the speed band. Not the start's own: the
    // band is what the person asked for, the search does not depend on the
    // start, and the start is a candidate anyway.
    std::vector<std::int32_t> stepsToSearch() const {
        const std::vector<std::int32_t> offered = offeredSteps(song_.survey.division);
        std::vector<std::int64_t> speeds;
        speeds.reserve(offered.size());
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
            entry.candidate.music = results[i]->music;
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

    // The start with its step as Open would choose it: a candidate, and what
    // changes are told against.
    ConversionRequest startResolved() const {
        ConversionRequest r = start_;
        if (!r.step) r.step = openingStep(song_.survey.division, song_.survey.tempoMicros);
        return r;
    }

    // The best entry of `step` so far.
    std::optional<std::size_t> bestOfStep(std::int32_t step) const {
        std::optional<std::size_t> best;
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            if (*entries_[k].candidate.request.step != step) continue;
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

    // Every candidate, best first, each music.asm once: the one with the
    // fewest changes stands for those that give the same file.
    FitRanking ranking() {
        FitRanking r;
        r.timing = songTiming(song_.survey.song);
        r.speeds = options_.speeds;
        r.refused = refused_;
        r.stopped = stopped_;
        std::map<std::uint64_t, std::size_t> shownFor;  // by music.asm, the entry shown
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            const FitCandidate& c = entries_[k].candidate;
            const auto [it, first] = shownFor.try_emplace(c.music, k);
            if (first) continue;
            const FitCandidate& shown = entries_[it->second].candidate;
            const auto changes = [](const FitCandidate& x) { return x.changes.size(); };
            if (changes(c) < changes(shown) ||
                (changes(c) == changes(shown) && ranksBefore(c, shown))) {
                it->second = k;
            }
        }
        r.alike = entries_.size() - shownFor.size();
        for (const auto& [music, k] : shownFor) {
            r.candidates.push_back(std::move(entries_[k].candidate));
        }
        std::sort(r.candidates.begin(), r.candidates.end(), ranksBefore);
        return r;
    }

    struct Stopped {};

    const PreparedSong& song_;
    const ConversionRequest
        start_;                     // the person's settings: one candidate, changes told against it
    const ConversionRequest base_;  // the settings the search starts from, whatever start_ is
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

// The largest song the player's tables take: 1500 bars of 1200 rows with all
// sixteen voices sounding and every bar of every voice different, so the
// pattern list grows to 24000 bars of 1200 rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <span>

#include "bench_support.h"
#include "state/conversion_state.h"
#include "state/pattern_list.h"
#include "support/converted_songs.h"

namespace chirpomat::bench {
namespace {

constexpr int kDivision = 300;  // step 1 gives 4 * 300 = 1200 rows a bar
constexpr std::uint32_t kTicksPerBar = 4 * kDivision;
// Ample for 24000 patterns of five lines each (a 1200-row run takes five),
// so a single pass covers the whole song.
constexpr const char* kAmpleBudget = "1000000";

// Channel 9 plays drums, whose voices end by themselves, so the sixteen held
// notes go to the fifteen other channels, two of them on channel 0.
constexpr int channelOfVoice(int voice) {
    if (voice == 15) return 0;
    return voice < 9 ? voice : voice + 1;
}

// Notes four semitones apart keep each voice's bend range (two semitones
// either way) clear of its neighbours'; the default transposition of -24
// brings them down to where a step of the bend still moves the period.
constexpr std::uint8_t noteOfVoice(int voice) { return static_cast<std::uint8_t>(24 + 4 * voice); }

// A bend value of its own for every bar, ten units apart.
constexpr std::uint32_t bendOfBar(int bar) { return 692 + 10 * static_cast<std::uint32_t>(bar); }

Bytes worstCaseSong(int bars) {
    Bytes track;
    const auto bendAll = [&](int bar, std::uint32_t firstDelta) {
        for (int ch = 0; ch < 16; ++ch) {
            if (ch == 9) continue;
            appendVlq(track, firstDelta);
            firstDelta = 0;
            const std::uint32_t v = bendOfBar(bar);
            track.insert(track.end(),
                         {static_cast<std::uint8_t>(0xE0 | ch), static_cast<std::uint8_t>(v & 127),
                          static_cast<std::uint8_t>(v >> 7)});
        }
    };
    for (int ch = 0; ch < 16; ++ch) {
        track.insert(track.end(),
                     {0x00, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(ch)});
    }
    bendAll(0, 0);
    for (int voice = 0; voice < 16; ++voice) {
        track.insert(track.end(), {0x00, static_cast<std::uint8_t>(0x90 | channelOfVoice(voice)),
                                   noteOfVoice(voice), 100});
    }
    for (int bar = 1; bar < bars; ++bar) bendAll(bar, kTicksPerBar);
    appendVlq(track, kTicksPerBar);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    return test::smf(0, kDivision, {track});
}

// The song opened with step 1 and a budget it fits in.
struct OpenedWorstCase {
    explicit OpenedWorstCase(int bars) : session(writtenSong(bars)) {
        ok = session.open() && session.selectStep(1);
        session.app().controls().budgetText = kAmpleBudget;
    }
    static std::filesystem::path writtenSong(int bars) {
        std::filesystem::path path = "worst-" + std::to_string(bars) + ".mid";
        test::writeBytes(path, worstCaseSong(bars));
        return path;
    }

    Session session;
    bool ok = false;
};

void BM_WorstCaseConvert(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    OpenedWorstCase song(bars);
    if (!song.ok) {
        state.SkipWithError(("Open failed: " + song.session.lastError()).c_str());
        return;
    }
    for (auto _ : state) {
        if (!song.session.convert()) {
            state.SkipWithError(("Convert failed: " + song.session.lastError()).c_str());
            return;
        }
    }
    const std::size_t patterns = song.session.lastExtent()->patterns;
    if (patterns != static_cast<std::size_t>(16 * bars) ||
        song.session.lastPass()->barLimit.has_value()) {
        state.SkipWithError("the song did not make one distinct bar per voice and bar in one pass");
        return;
    }
    const double slotRows = static_cast<double>(song.session.rowsOfLastPass()) * kVoiceCount;
    state.counters["patterns"] = static_cast<double>(patterns);
    state.counters["slot_rows_per_s"] =
        benchmark::Counter(slotRows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_WorstCaseConvert)->Arg(750)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst case converted by `chirpomat convert` in a process of its own, so
// that nothing an earlier benchmark held counts: its peak resident set beside
// the size of the music.asm it wrote. The goal is a peak of at most four
// times the output (peak_per_output <= 4).
void BM_WorstCasePeakMemory(benchmark::State& state) {
    const std::filesystem::path song = OpenedWorstCase::writtenSong(kMaxBars);
    const std::filesystem::path output = "worst-case-music.asm";
    double peakMiB = 0.0;
    for (auto _ : state) {
        const auto run =
            runToCleanExit(CHIRPOMAT_EXE, {"convert", song.string(), "--step", "1", "--budget",
                                           kAmpleBudget, "-o", output.string()});
        if (!run) {
            state.SkipWithError("chirpomat convert of the worst case did not run to a clean exit");
            return;
        }
        peakMiB = std::max(peakMiB, run->peakRssMiB);
    }
    std::error_code error;
    const auto bytes = std::filesystem::file_size(output, error);
    if (error || bytes == 0) {
        state.SkipWithError("the worst case wrote no music.asm");
        return;
    }
    const double outputMiB = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = peakMiB;
    state.counters["output_MiB"] = outputMiB;
    state.counters["peak_per_output"] = peakMiB / outputMiB;
}
BENCHMARK(BM_WorstCasePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The pattern list of the full worst case, as the conversion leaves it.
const PatternList& worstCasePatterns() {
    static const PatternList patterns = [] {
        OpenedWorstCase song(kMaxBars);
        if (!song.ok || !song.session.convert()) return PatternList{};
        return test::patternListOf(*song.session.app().convertedSong());
    }();
    return patterns;
}

enum class Query : std::int64_t {
    // The lines of a stored bar, copied: the bar just sampled is in the
    // cache, the stored one it matches may be anywhere.
    hit,
    // A copy that differs in its last line, so a walk that meets the bar it
    // came from compares it to the end.
    miss,
};

const char* queryName(Query q) {
    switch (q) {
        case Query::hit:
            return "hit";
        case Query::miss:
            return "miss";
    }
    return "";
}

// Bars to look up: 1024 stored bars picked at random.
class Queries {
public:
    explicit Queries(Query kind) {
        const PatternList& list = worstCasePatterns();
        std::vector<std::size_t> picks(list.size());
        for (std::size_t i = 0; i < picks.size(); ++i) picks[i] = i;
        std::ranges::shuffle(picks, std::mt19937(12345));
        picks.resize(std::min<std::size_t>(picks.size(), 1024));
        for (const std::size_t i : picks) {
            copies_.push_back(list[i].runs);
            if (kind == Query::miss) copies_.back().back().period = -1;
        }
        for (const auto& copy : copies_) bars_.emplace_back(copy);
    }
    const std::vector<std::span<const PatternRun>>& bars() const { return bars_; }

private:
    std::vector<std::vector<PatternRun>> copies_;
    std::vector<std::span<const PatternRun>> bars_;
};

enum class Lookup { hashed, linear };

template <Lookup kind>
void BM_PatternLookup(benchmark::State& state) {
    const PatternList& list = worstCasePatterns();
    if (list.empty()) {
        state.SkipWithError("the worst case did not convert");
        return;
    }
    const auto query = static_cast<Query>(state.range(0));
    const Queries queries(query);
    const auto& bars = queries.bars();
    const bool hits = query != Query::miss;
    std::size_t next = 0;
    std::int64_t wrong = 0;
    for (auto _ : state) {
        const auto bar = bars[next];
        next = next + 1 == bars.size() ? 0 : next + 1;
        const int found = kind == Lookup::hashed ? list.findEqual(bar) : list.findEqualLinear(bar);
        benchmark::DoNotOptimize(found);
        wrong += (found >= 0) != hits;
    }
    if (wrong != 0) state.SkipWithError("a lookup gave the wrong answer");
    state.counters["patterns"] = static_cast<double>(list.size());
    state.SetLabel(queryName(query));
}
BENCHMARK(BM_PatternLookup<Lookup::hashed>)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PatternLookup<Lookup::linear>)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The lookups a conversion of the worst case makes, in its order: every bar of
// every voice, as its lines, is looked up and, new each time, appended.
template <Lookup kind>
void BM_ConversionLookups(benchmark::State& state) {
    const PatternList& source = worstCasePatterns();
    if (source.empty()) {
        state.SkipWithError("the worst case did not convert");
        return;
    }
    for (auto _ : state) {
        PatternList list;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const std::span<const PatternRun> bar = source[i].runs;
            const std::uint64_t hash = PatternList::hashRuns(bar);
            const int found =
                kind == Lookup::hashed ? list.findEqual(bar, hash) : list.findEqualLinear(bar);
            if (found < 0) list.append(bar, static_cast<std::int32_t>(i / kVoiceCount), hash);
        }
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["lookups"] = static_cast<double>(source.size());
}
BENCHMARK(BM_ConversionLookups<Lookup::hashed>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConversionLookups<Lookup::linear>)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace chirpomat::bench

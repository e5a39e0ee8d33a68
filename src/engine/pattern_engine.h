#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/conversion_state.h"

namespace chirpomat {

// Samples the voice slots into rows, keeps each distinct bar once with the
// byte budget, and writes the assembler text of a finished pass when asked.
// It makes no file: whoever keeps the text puts it in one.
class PatternEngine {
public:
    explicit PatternEngine(ConversionState& state) : state_(state) {}

    // Start of a conversion pass.
    void beginSampling();
    // `ticks` ticks elapse; only the ticks whose count modulo step equals
    // phase sample a row, so the others are passed over in one step. Reports
    // whether a new pattern has come at the pass's bar limit.
    PassProgress advanceTicks(std::uint32_t ticks);
    // End of the pass: the unfinished bar, the patterns, the order lists.
    void finishSampling();

    // Stores the first rowsPerBar rows of every slot's bar buffer as the next
    // bar of the order lists. A slot's bar that is a new pattern is refused
    // with LimitError when a number its lines carry does not fit its bytes.
    void recordBar();

    // Writes the finished pass's text from the store as finishSampling left
    // it. Only asked for: a pass whose text may be thrown away, as the first
    // of two is, does not write it.
    void writeText();
    // The text writeText() wrote in this pass; empty until then.
    const std::string& text() const { return text_; }
    // The text, handed over; the engine keeps none.
    std::string takeText() { return std::move(text_); }

private:
    // The stored pattern equal to `bar` (the first rowsPerBar rows), or a new
    // one. Returns the pattern's id.
    std::int32_t findOrAddPattern(std::span<const RowSample> bar);
    // Charges `n` bytes to the budget; the bar at which it runs out is noted
    // in a pass that checks for it.
    void addbytes(std::int32_t n);

    void sampleRow();
    // While bars are being dropped, whole bars in which no voice starts
    // sounding or runs out change nothing but the voices' counters: they are
    // passed over in one step. Returns the ticks consumed, 0 if none.
    std::int64_t skipSteadyBars(std::int64_t gap, std::int64_t left);
    std::int32_t sampledPeriod(int slot, double x);
    // `voice` sounds this row: its line is counted as heard once.
    void markHeard(VoiceSlot& voice);
    void chargeBar(const Pattern& pattern);
    // Charges the pattern's lines to the budget; returns how many the file
    // holds, the terminator line included.
    std::int64_t chargePattern(const Pattern& pattern);
    void writePattern(const Pattern& pattern);
    // Characters the patterns and order lists take at most. The text is
    // reserved at this size, untouched room costing no memory, so it never
    // holds two copies of itself while it grows.
    std::size_t textBound() const;
    void line(std::string_view s);
    void number(std::int64_t value);

    ConversionState& state_;
    std::string text_;  // the pass's assembler text, once writeText() has run
    // A voice's note rarely changes between rows: remember the last period.
    std::array<double, kVoiceCount> lastX_{};
    std::array<std::int32_t, kVoiceCount> lastPeriod_{};
    std::array<bool, kVoiceCount> lastValid_{};
    bool barLimitReached_ = false;  // a new pattern has come at the bar limit
    // The lines of the bar being looked up, kept to spare an allocation a bar.
    std::vector<PatternRun> barRuns_;
};

}  // namespace chirpomat

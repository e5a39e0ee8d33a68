#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "state/conversion_state.h"

namespace chirpomat {

// Samples the voice slots into rows, keeps each distinct bar once with the
// byte budget, and writes the assembler file at the end of the pass. The
// file only replaces an earlier one when the pass completes.
class PatternEngine {
public:
    explicit PatternEngine(ConversionState& state, std::filesystem::path output = "music.asm");
    // The same pass with the text kept in text() alone: no file is made.
    static PatternEngine withoutFile(ConversionState& state);
    // No file, and no text until writeText() asks for it: a pass whose text
    // may be thrown away does not write it.
    static PatternEngine withTextOnRequest(ConversionState& state);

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
    // it, for an engine whose text waits to be asked for.
    void writeText();
    // Text written so far in this pass; without a file, the only copy.
    const std::string& text() const { return text_; }
    // The text, handed over; the engine keeps none.
    std::string takeText() { return std::move(text_); }

private:
    struct NoFile {};

    // The stored pattern equal to `bar` (the first rowsPerBar rows), or a new
    // one. Returns the pattern's id.
    std::int32_t findOrAddPattern(std::span<const RowSample> bar);
    // Charges `n` bytes to the budget; the bar at which it runs out is noted
    // in a pass that checks for it.
    void addbytes(std::int32_t n);
    PatternEngine(ConversionState& state, NoFile, bool textAtFinish);

    void sampleRow();
    // While bars are being dropped, whole bars in which no voice starts
    // sounding or runs out change nothing but the voices' counters: they are
    // passed over in one step. Returns the ticks consumed, 0 if none.
    std::int64_t skipSteadyBars(std::int64_t gap, std::int64_t left);
    std::int32_t sampledPeriod(int slot, double x);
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
    std::optional<std::filesystem::path> outputPath_;  // none: no file
    std::unique_ptr<AtomicFile> outfile_;
    std::string text_;
    bool textAtFinish_ = true;  // finishSampling writes the text; false: writeText() does
    // A voice's note rarely changes between rows: remember the last period.
    std::array<double, kVoiceCount> lastX_{};
    std::array<std::int32_t, kVoiceCount> lastPeriod_{};
    std::array<bool, kVoiceCount> lastValid_{};
    bool barLimitReached_ = false;  // a new pattern has come at the bar limit
    // The lines of the bar being looked up, kept to spare an allocation a bar.
    std::vector<PatternRun> barRuns_;
};

}  // namespace chirpomat

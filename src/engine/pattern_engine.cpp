#include "engine/pattern_engine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "base/errors.h"
#include "base/exact_math.h"
#include "base/translation.h"
#include "engine/row_lines.h"
#include "engine/tone.h"
#include "instruments/note_handling.h"

namespace chirpomat {
namespace {

constexpr std::int32_t kOrderTerminatorBytes = 2 * kVoiceCount;
constexpr std::int32_t kBarEntryBytes = 2 * kVoiceCount;
constexpr std::int32_t kRowLineBytes = 6;
constexpr std::int32_t kUnfinishedNote = 255;
// Characters of the longest number a line may carry, sign included.
constexpr std::size_t kLongestNumber = 20;

// Writes `value` in decimal at `out` and returns the end. Nearly every number
// in the file is a byte, so those take the short way.
char* decimal(char* out, std::int64_t value) {
    if (value >= 0 && value < 1000) {
        const auto v = static_cast<int>(value);
        if (v >= 100) *out++ = static_cast<char>('0' + v / 100);
        if (v >= 10) *out++ = static_cast<char>('0' + v / 10 % 10);
        *out++ = static_cast<char>('0' + v % 10);
        return out;
    }
    return std::to_chars(out, out + kLongestNumber, value).ptr;
}

}  // namespace

void PatternEngine::beginSampling() {
    ConversionState& st = state_;
    checkStep(st.pass.step, st.pass.rowsPerBar);
    // A budget reached in this pass must not report a bar of an earlier one.
    st.store.restart(st.pass);
    for (auto& rows : st.store.barBuffers) rows.assign(st.pass.rowsPerBar, RowSample{});
    st.store.chargedBytes = kOrderTerminatorBytes;
    text_.clear();
    lastValid_.fill(false);
    barLimitReached_ = false;
    // The terminators alone can exhaust a tiny budget.
    if (st.pass.checkBudget && st.store.chargedBytes >= st.pass.budget) st.store.budgetRanOutAt = 0;
}

PassProgress PatternEngine::advanceTicks(std::uint32_t ticks) {
    ConversionState& st = state_;
    std::int64_t left = ticks;
    while (left > 0) {
        const std::int64_t within = st.store.tick % st.pass.step;
        const std::int64_t gap =
            ((st.pass.phase - within) % st.pass.step + st.pass.step) % st.pass.step;
        if (gap >= left) {
            st.store.tick += left;
            break;
        }
        if (st.store.row == 0 && st.store.barsToDrop > 1) {
            const std::int64_t jumped = skipSteadyBars(gap, left);
            if (jumped > 0) {
                left -= jumped;
                continue;
            }
        }
        st.store.tick += gap;
        left -= gap;
        sampleRow();
        ++st.store.tick;
        --left;
    }
    return barLimitReached_ ? PassProgress::barLimitReached : PassProgress::readOn;
}

std::int64_t PatternEngine::skipSteadyBars(std::int64_t gap, std::int64_t left) {
    ConversionState& st = state_;
    const std::int64_t rowsPerBar = st.pass.rowsPerBar;
    // The last bar to skip is always sampled row by row, so the bar buffers
    // end up exactly as if every skipped row had been sampled.
    std::int64_t bars = std::min<std::int64_t>(
        st.store.barsToDrop - 1, (left - gap - 1 + st.pass.step) / (rowsPerBar * st.pass.step));
    // Rows during which no voice changes state: a delay does not end early,
    // no length runs out, and no counter wraps around.
    const auto rowsUntilChange = [](const VoiceSlot& v) {
        std::int64_t rows = INT64_MAX;
        if (v.wait > 0) rows = v.wait;
        if (v.wait < 0) rows = std::int64_t{v.wait} - INT32_MIN - 1;
        const std::int64_t lifeRows =
            v.life > 0 ? v.life - 1 : std::int64_t{v.life} - INT32_MIN - 1;
        return std::min(rows, lifeRows);
    };
    for (const VoiceSlot& v : st.voices) {
        if (!v.isFree()) bars = std::min(bars, rowsUntilChange(v) / rowsPerBar);
    }
    if (bars <= 0) return 0;
    const std::int64_t rows = bars * rowsPerBar;
    for (int s = 0; s < kVoiceCount; ++s) {
        VoiceSlot& v = st.voices[s];
        if (v.isFree()) continue;
        // A delay row clears the pitch byte; a sounding row writes the voice's.
        const std::int32_t pitchbyte = v.wait != 0 ? 0 : v.pitchbyte;
        if (v.wait == 0) markHeard(v);
        if (v.wait != 0) v.wait = static_cast<std::int32_t>(v.wait - rows);
        v.life = static_cast<std::int32_t>(v.life - rows);
        for (std::int32_t r = 0; r < st.pass.rowsPerBar; ++r)
            st.store.barBuffers[s][r].pitchbyte = pitchbyte;
    }
    st.store.barsSampled = wrap32(std::int64_t{st.store.barsSampled} + bars);
    st.store.barsToDrop = static_cast<std::int32_t>(st.store.barsToDrop - bars);
    const std::int64_t ticks = gap + (rows - 1) * st.pass.step + 1;
    st.store.tick += ticks;
    return ticks;
}

void PatternEngine::markHeard(VoiceSlot& voice) {
    if (voice.heard) return;
    voice.heard = true;
    ++state_.instruments[voice.instr].heard;
}

std::int32_t PatternEngine::sampledPeriod(int slot, double x) {
    if (!lastValid_[slot] || lastX_[slot] != x) {
        lastX_[slot] = x;
        lastPeriod_[slot] = periodOf(x);
        lastValid_[slot] = true;
    }
    return lastPeriod_[slot];
}

void PatternEngine::sampleRow() {
    ConversionState& st = state_;
    for (int s = 0; s < kVoiceCount; ++s) {
        VoiceSlot& v = st.voices[s];
        RowSample& r = st.store.barBuffers[s][st.store.row];
        if (v.isFree()) {
            r.period = 0;
            r.note = 0;
            continue;
        }
        const VoiceLine& line = st.instruments[v.instr].lines[v.line];
        const std::int64_t pitch = std::int64_t{line.shift} + v.note + st.pass.transpose;
        if (v.wait != 0) {
            r = RowSample{};
            v.wait = wrap32(std::int64_t{v.wait} - 1);
        } else {
            // A note beyond 32 bits would wrap into one the song never asked for.
            if (pitch > std::numeric_limits<std::int32_t>::max()) {
                refuseNoteBeyondAByte(pitch, s, st.store.barsKept);
            }
            markHeard(v);
            const auto e = static_cast<std::int32_t>(std::max<std::int64_t>(pitch, 0));
            const double x = e + st.song.bend[v.chan] * st.song.bendrange[v.chan];
            r.period = sampledPeriod(s, x);
            r.note = e;
            r.pitchbyte = v.pitchbyte;
        }
        v.life = wrap32(std::int64_t{v.life} - 1);
        if (v.life == 0) endVoice(st, s);
    }
    ++st.store.row;
    if (st.store.row == st.pass.rowsPerBar) {
        ++st.store.barsSampled;
        st.store.row = 0;
        if (st.store.barsToDrop != 0) {
            --st.store.barsToDrop;
        } else {
            recordBar();
        }
    }
}

void PatternEngine::recordBar() {
    ConversionState& st = state_;
    if (st.store.barsKept >= kMaxBars) {
        throw LimitError(trFormat("Слишком длинная песня: больше {} тактов не помещается в списки",
                                  {std::to_string(kMaxBars)}));
    }
    for (int s = 0; s < kVoiceCount; ++s) {
        const std::size_t stored = st.store.patterns.size();
        const std::int32_t id =
            findOrAddPattern(std::span(st.store.barBuffers[s]).first(st.pass.rowsPerBar));
        if (st.store.patterns.size() != stored) {
            // A new pattern at the bar limit ends the pass once the event
            // being read is done.
            if (st.pass.barLimit && st.store.barsKept >= *st.pass.barLimit) barLimitReached_ = true;
            // A pattern found again was checked when it was stored.
            refuseValuesBeyondTheirBytes(st.store.patterns[id], s);
        }
        st.store.order[s].push_back(id);
    }
    ++st.store.barsKept;
}

std::int32_t PatternEngine::findOrAddPattern(std::span<const RowSample> bar) {
    ConversionState& st = state_;
    PatternList::splitIntoRuns(bar, barRuns_);
    const std::uint64_t hash = PatternList::hashRuns(barRuns_);
    const int found = st.store.patterns.findEqual(barRuns_, hash);
    if (found >= 0) return found;
    return st.store.patterns.append(barRuns_, st.store.barsKept, hash);
}

void PatternEngine::addbytes(std::int32_t n) {
    ConversionState& st = state_;
    if (st.store.chargedBytes >= st.pass.budget) return;
    st.store.chargedBytes = wrap32(std::int64_t{st.store.chargedBytes} + n);
    if (st.store.chargedBytes >= st.pass.budget && st.pass.checkBudget)
        st.store.budgetRanOutAt = std::max(st.store.previousChargedBar, 0);
}

void PatternEngine::chargeBar(const Pattern& pattern) {
    ConversionState& st = state_;
    if (pattern.bar > st.store.lastChargedBar) {
        addbytes(wrap32(std::int64_t{kBarEntryBytes} * (pattern.bar - st.store.lastChargedBar)));
        st.store.previousChargedBar = st.store.lastChargedBar;
        st.store.lastChargedBar = pattern.bar;
    }
}

void PatternEngine::line(std::string_view s) {
    text_.append(s);
    text_.append("\r\n");
}

void PatternEngine::number(std::int64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text_.append(digits.data(), end);
}

std::int64_t PatternEngine::chargePattern(const Pattern& pattern) {
    chargeBar(pattern);
    for (std::size_t i = 0; i < pattern.runs.size(); ++i) addbytes(kRowLineBytes);
    addbytes(kRowLineBytes);  // the terminator
    return static_cast<std::int64_t>(pattern.runs.size()) + 1;
}

// The player reads a pattern as six-byte lines: the period's low, middle and
// high byte, the pitch byte, the run of rows the line lasts, and the note of
// its last row. The line 255,255,255,0,0,0 ends the pattern.
void PatternEngine::writePattern(const Pattern& pattern) {
    const ConversionState& st = state_;
    text_.append("fpat");
    number(pattern.id);
    text_.append(":;");
    number(pattern.bar);
    line("");
    const std::string linePrefix = "   " + st.pass.byteDirective + " ";
    for (const PatternRun& run : pattern.runs) {
        // A line goes into the text in two appends: the file has one line a
        // run, and appending its numbers one by one cost more than sampling.
        std::array<char, 6 * kLongestNumber + 8> numbers;
        char* end = numbers.data();
        for (const std::int64_t value :
             {std::int64_t{run.period % 256}, std::int64_t{run.period % 65536 / 256},
              std::int64_t{run.period / 65536}, std::int64_t{run.pitchbyte},
              std::int64_t{run.rows}}) {
            end = decimal(end, value);
            *end++ = ',';
        }
        end = decimal(end, run.note);
        *end++ = '\r';
        *end++ = '\n';
        text_.append(linePrefix);
        text_.append(numbers.data(), end);
    }
    text_.append("   ");
    text_.append(st.pass.byteDirective);
    line(" 255,255,255,0,0,0");
    line("");
}

std::size_t PatternEngine::textBound() const {
    const ConversionState& st = state_;
    // Every number a line carries has been checked to fit its byte, so it
    // takes at most four characters; labels and bar numbers at most eleven.
    constexpr std::size_t kRunNumbers = 6;
    constexpr std::size_t kByteNumberWidth = 4;
    const std::size_t runLine =
        3 + st.pass.byteDirective.size() + 1 + kRunNumbers * kByteNumberWidth + 5 + 2;
    const std::size_t orderLine = 3 + st.pass.wordDirective.size() + 1 + 4 + 11 + 1 + 11 + 2;
    std::size_t bound = 0;
    for (const Pattern& pattern : st.store.patterns) {
        bound += 4 + 11 + 2 + 11 + 2 + (pattern.runs.size() + 1) * runLine + 2;
    }
    const std::size_t orderLines =
        std::size_t{kVoiceCount} * (static_cast<std::size_t>(st.store.barsKept) + 2);
    return bound + orderLines * orderLine + 5;
}

void PatternEngine::finishSampling() {
    ConversionState& st = state_;
    if (st.store.row != 0) {
        for (auto& rows : st.store.barBuffers) {
            for (std::int32_t r = st.store.row; r < st.pass.rowsPerBar; ++r) {
                rows[r].period = 0;
                rows[r].note = kUnfinishedNote;
            }
        }
        recordBar();
    }
    std::int64_t patternLines = 0;
    for (const Pattern& pattern : st.store.patterns) patternLines += chargePattern(pattern);

    // What the budget leaves once the patterns are written, with the order
    // entries charged so far given back, is what the order lists may take:
    // every list is cut to the bars whose entries (two bytes a voice) fit.
    // Without a budget the cut never bites.
    const std::int64_t free = std::int64_t{st.pass.budget} - st.store.chargedBytes +
                              std::int64_t{kBarEntryBytes} * st.store.lastChargedBar;
    const std::int64_t c = free / kBarEntryBytes;  // truncates toward zero
    st.store.barsRecorded = st.store.barsKept;
    if (c < st.store.barsKept) {
        st.store.barsKept = static_cast<std::int32_t>(std::max<std::int64_t>(c, 0));
    }

    // The budget charges no order entries for the bars after the last new
    // pattern and stops charging once it is reached, so what the file holds
    // is counted from what is written.
    st.store.assembledBytes = kOrderTerminatorBytes + kRowLineBytes * patternLines +
                              std::int64_t{kBarEntryBytes} * st.store.barsKept;

    for (auto& order : st.store.order) order.resize(st.store.barsKept);
    for (auto& rows : st.store.barBuffers) std::vector<RowSample>().swap(rows);
}

void PatternEngine::writeText() {
    const ConversionState& st = state_;
    text_.clear();
    text_.reserve(textBound());
    for (const Pattern& pattern : st.store.patterns) writePattern(pattern);
    const std::string entryPrefix = "   " + st.pass.wordDirective + " ";
    for (int s = 0; s < kVoiceCount; ++s) {
        line("ch" + std::to_string(s + 1) + ":");
        for (const std::int32_t id : st.store.order[s]) {
            const Pattern& p = st.store.patterns[id];
            line(entryPrefix + "fpat" + std::to_string(p.id) + ";" + std::to_string(p.bar));
        }
        line(entryPrefix + "65535");
    }
    line("   ");
}

}  // namespace chirpomat

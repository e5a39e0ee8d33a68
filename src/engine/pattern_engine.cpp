#include "engine/pattern_engine.h"

#include <algorithm>
#include <charconv>

#include "engine/row_lines.h"
#include "engine/tone.h"
#include "state/errors.h"
#include "state/exact_math.h"

namespace chirpomat {
namespace {

constexpr std::int32_t kOrderTerminatorBytes = 2 * kVoiceCount;
constexpr std::int32_t kBarEntryBytes = 2 * kVoiceCount;
constexpr std::int32_t kRowLineBytes = 6;
constexpr std::int32_t kUnfinishedNote = 255;

}  // namespace

PatternEngine::PatternEngine(ConversionState& state, std::filesystem::path output)
    : state_(state), outputPath_(std::move(output)) {}

PatternEngine::PatternEngine(ConversionState& state, NoFile) : state_(state) {}

PatternEngine PatternEngine::withoutFile(ConversionState& state) {
    return PatternEngine(state, NoFile{});
}

void PatternEngine::beginout() {
    ConversionState& st = state_;
    if (st.rowsperbar <= 0 || st.rowsperbar > kMaxRowsPerBar) {
        throw LimitError("Такт из " + std::to_string(st.rowsperbar) +
                         " строк не помещается: допустимо от 1 до " +
                         std::to_string(kMaxRowsPerBar) + " строк, выберите шаг крупнее");
    }
    if (st.shag <= 0) throw Error("Division by zero");
    st.lastbar = -1;
    st.overbar = -1;
    st.usedbytes = kOrderTerminatorBytes;
    // A budget reached in this pass must not report a bar of an earlier one.
    st.prevbar = -1;
    for (int s = 0; s < kVoiceCount; ++s) {
        st.chanrows[s].assign(st.rowsperbar, TRow{});
        st.order[s].clear();
    }
    if (outputPath_) outfile_ = std::make_unique<AtomicFile>(*outputPath_);
    text_.clear();
    lastValid_.fill(false);
    st.barindex = 0;
    st.patterns.clear();
    // The terminators alone can exhaust a tiny budget.
    if (st.checkover && st.usedbytes >= st.memlimit) st.overbar = 0;
}

void PatternEngine::dotick(std::uint32_t ticks) {
    ConversionState& st = state_;
    std::int64_t left = ticks;
    while (left > 0) {
        const std::int64_t within = st.tick % st.shag;
        const std::int64_t gap = ((st.phase - within) % st.shag + st.shag) % st.shag;
        if (gap >= left) {
            st.tick += left;
            return;
        }
        if (st.row == 0 && st.skipbars > 1) {
            const std::int64_t jumped = skipSteadyBars(gap, left);
            if (jumped > 0) {
                left -= jumped;
                continue;
            }
        }
        st.tick += gap;
        left -= gap;
        sampleRow();
        ++st.tick;
        --left;
    }
}

std::int64_t PatternEngine::skipSteadyBars(std::int64_t gap, std::int64_t left) {
    ConversionState& st = state_;
    const std::int64_t rowsPerBar = st.rowsperbar;
    // The last bar to skip is always sampled row by row, so the bar buffers
    // end up exactly as if every skipped row had been sampled.
    std::int64_t bars = std::min<std::int64_t>(st.skipbars - 1,
                                               (left - gap - 1 + st.shag) / (rowsPerBar * st.shag));
    // Rows during which no voice changes state: a delay does not end early,
    // no length runs out, and no counter wraps around.
    const auto rowsUntilChange = [](const TVoice& v) {
        std::int64_t rows = INT64_MAX;
        if (v.wait > 0) rows = v.wait;
        if (v.wait < 0) rows = std::int64_t{v.wait} - INT32_MIN - 1;
        const std::int64_t lifeRows =
            v.life > 0 ? v.life - 1 : std::int64_t{v.life} - INT32_MIN - 1;
        return std::min(rows, lifeRows);
    };
    for (const TVoice& v : st.voices) {
        if (!v.isFree()) bars = std::min(bars, rowsUntilChange(v) / rowsPerBar);
    }
    if (bars <= 0) return 0;
    const std::int64_t rows = bars * rowsPerBar;
    for (int s = 0; s < kVoiceCount; ++s) {
        TVoice& v = st.voices[s];
        if (v.isFree()) continue;
        // A delay row clears the pitch byte; a sounding row writes the voice's.
        const std::int32_t pitchbyte = v.wait != 0 ? 0 : v.pitchbyte;
        if (v.wait != 0) v.wait = static_cast<std::int32_t>(v.wait - rows);
        v.life = static_cast<std::int32_t>(v.life - rows);
        for (std::int32_t r = 0; r < st.rowsperbar; ++r) st.chanrows[s][r].pitchbyte = pitchbyte;
    }
    st.barcount = wrap32(std::int64_t{st.barcount} + bars);
    st.skipbars = static_cast<std::int32_t>(st.skipbars - bars);
    const std::int64_t ticks = gap + (rows - 1) * st.shag + 1;
    st.tick += ticks;
    return ticks;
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
        TVoice& v = st.voices[s];
        TRow& r = st.chanrows[s][st.row];
        if (v.isFree()) {
            r.period = 0;
            r.note = 0;
            continue;
        }
        const TVoiceLine& line = st.instruments[v.instr].lines[v.line];
        std::int32_t e = wrap32(std::int64_t{line.shift} + v.note + st.transpose);
        if (e < 0) e = 0;
        if (v.wait != 0) {
            r = TRow{};
            v.wait = wrap32(std::int64_t{v.wait} - 1);
        } else {
            const double x = e + st.bend[v.chan] * st.bendrange[v.chan];
            r.period = sampledPeriod(s, x);
            r.note = e;
            r.pitchbyte = v.pitchbyte;
        }
        v.life = wrap32(std::int64_t{v.life} - 1);
        if (v.life == 0) {
            v.note = kFreeNote;
            --st.instruments[v.instr].sounding;
        }
    }
    ++st.row;
    if (st.row == st.rowsperbar) {
        ++st.barcount;
        st.row = 0;
        if (st.skipbars != 0) {
            --st.skipbars;
        } else {
            recordBar();
        }
    }
}

void PatternEngine::recordBar() {
    ConversionState& st = state_;
    if (st.barindex >= kMaxBars) {
        throw LimitError("Слишком длинная песня: больше " + std::to_string(kMaxBars) +
                         " тактов не помещается в списки");
    }
    for (int s = 0; s < kVoiceCount; ++s) {
        const std::size_t stored = st.patterns.size();
        const std::int32_t id = findpat(std::span(st.chanrows[s]).first(st.rowsperbar));
        // A pattern found again was checked when it was stored.
        if (st.patterns.size() != stored) refuseValuesBeyondTheirBytes(st.patterns[id], s);
        st.order[s].push_back(id);
    }
    ++st.barindex;
}

std::int32_t PatternEngine::findpat(std::span<const TRow> bar) {
    ConversionState& st = state_;
    const std::uint64_t hash = PatternList::hashPeriods(bar);
    const int found = st.patterns.findEqual(bar, hash);
    if (found >= 0) return found;
    if (st.barindex >= st.barlimit) st.stopflag = true;
    return st.patterns.append(bar, st.barindex, hash);
}

void PatternEngine::addbytes(std::int32_t n) {
    ConversionState& st = state_;
    if (st.usedbytes >= st.memlimit) return;
    st.usedbytes = wrap32(std::int64_t{st.usedbytes} + n);
    if (st.usedbytes >= st.memlimit && st.checkover) st.overbar = std::max(st.prevbar, 0);
}

void PatternEngine::chargeBar(const TPattern& pattern) {
    ConversionState& st = state_;
    if (pattern.bar > st.lastbar) {
        addbytes(wrap32(std::int64_t{kBarEntryBytes} * (pattern.bar - st.lastbar)));
        st.prevbar = st.lastbar;
        st.lastbar = pattern.bar;
    }
}

void PatternEngine::line(std::string_view s) {
    text_.append(s);
    text_.append("\r\n");
}

void PatternEngine::number(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
}

void PatternEngine::writepat(const TPattern& pattern) {
    const ConversionState& st = state_;
    chargeBar(pattern);
    text_.append("fpat");
    number(pattern.id);
    text_.append(":;");
    number(pattern.bar);
    line("");
    forEachRowLine(pattern.periods, [&](std::size_t first, std::size_t rows) {
        const std::int32_t period = pattern.periods[first];
        text_.append("   ");
        text_.append(st.bytedir);
        text_.push_back(' ');
        for (const std::int64_t value :
             {std::int64_t{period % 256}, std::int64_t{period % 65536 / 256},
              std::int64_t{period / 65536}, std::int64_t{pattern.pitchbytes[first]},
              static_cast<std::int64_t>(rows)}) {
            number(value);
            text_.push_back(',');
        }
        number(pattern.notes[first + rows - 1]);
        line("");
        addbytes(kRowLineBytes);
    });
    text_.append("   ");
    text_.append(st.bytedir);
    line(" 255,255,255,0,0,0");
    addbytes(kRowLineBytes);
    line("");
}

void PatternEngine::endout() {
    ConversionState& st = state_;
    if (st.row != 0) {
        for (auto& rows : st.chanrows) {
            for (std::int32_t r = st.row; r < st.rowsperbar; ++r) {
                rows[r].period = 0;
                rows[r].note = kUnfinishedNote;
            }
        }
        recordBar();
    }
    for (const TPattern& pattern : st.patterns) writepat(pattern);

    const std::int64_t free = std::int64_t{st.memlimit} - st.usedbytes + 32LL * st.lastbar;
    const std::int64_t c = free / 32;  // truncates toward zero
    if (c < st.barindex) st.barindex = static_cast<std::int32_t>(std::max<std::int64_t>(c, 0));

    const std::string entryPrefix = "   " + st.worddir + " ";
    for (int s = 0; s < kVoiceCount; ++s) {
        st.order[s].resize(st.barindex);
        line("ch" + std::to_string(s + 1) + ":");
        for (const std::int32_t id : st.order[s]) {
            const TPattern& p = st.patterns[id];
            line(entryPrefix + "fpat" + std::to_string(p.id) + ";" + std::to_string(p.bar));
        }
        line(entryPrefix + "65535");
    }
    for (auto& rows : st.chanrows) std::vector<TRow>().swap(rows);
    line("   ");
    if (outfile_) {
        outfile_->write(text_);
        outfile_->commit();
        outfile_.reset();
    }
}

}  // namespace chirpomat

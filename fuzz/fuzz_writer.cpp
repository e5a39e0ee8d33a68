// The music.asm writer on arbitrary bars, in memory: no file is made.
//
// The bars go straight into the engine's bar buffers; the text that comes
// out is read back by a small reader of its own and must give the same rows:
// the period of every row, the pitch byte of each line's first row and the
// note of its last, runs adding up to the bar, every number within its
// bytes. A bar carrying a number beyond its bytes must be refused instead,
// naming that number, its voice and its bar. The song the engine's store
// hands over must be the one the converted-song reader takes from the text.
//
// Input, byte by byte; once it runs out, every byte reads as 0 and every
// bar not yet begun is silent:
//   0    rows per bar: below 0xE0 a short bar of b modulo 32, plus 1 rows;
//        0xE0 to 0xFE a long bar of 256 + byte 1 rows;
//        0xFF the longest bars, 1201 - (byte 1 modulo 8) rows
//   1    see byte 0
//   2    complete bars: b modulo 4, plus 1; a long bar comes alone
//   3    rows of an unfinished last bar: b modulo rows per bar (0: none)
//   4    bit 0 .byte/.word in place of db/dw; bit 1 numbers beyond their
//        bytes may occur
//   then bar by bar, the sixteen voices of each in turn (of a long bar only
//   the first four; the others are silent):
//        a byte c. When c modulo 4 is 0 and this is not the first bar, the
//        voice's bar has the periods of its bar before, with one pitch byte
//        and one note (the next two bytes, read as below) on every row.
//        Otherwise segments of four bytes fill the bar:
//          length      (b & 127) + 1 rows, 16 times as many when bit 7 is set
//          period      b modulo 8: 0 silence, 1-3 fixed periods, 4 the
//                      largest, 5 three more bytes (within three bytes);
//                      6 a period beyond three bytes picked by one more
//                      byte, and 7 four more bytes as they are, when numbers
//                      beyond their bytes may occur (else 65535, and four
//                      bytes kept within three)
//          pitch byte  even b is b - 128, odd b is b; with numbers beyond
//          note        their bytes allowed, 0xF8 and up picks one of those
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/errors.h"
#include "checks.h"
#include "engine/pattern_engine.h"
#include "engine/song_handover.h"
#include "song/asm_reader.h"
#include "state/conversion_state.h"

namespace {

using namespace chirpomat;
using fuzz::require;

// Only the engine is fuzzed. Coverage of the harness would steer the fuzzer
// towards its own branches, and tracing its loops over every row would cost
// more than the engine's work.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif

constexpr std::int32_t kMaxPeriod = 16777214;
constexpr int kMostRowsOnALine = 255;
// Short bars keep most runs fast; an input whose first byte is 0xE0 or more
// has a long bar, one that needs several lines for a run.
constexpr std::uint8_t kLongBarCode = 0xE0;
constexpr int kShortBarRows = 32;
constexpr int kLongBarVoices = 4;

class ByteSource {
public:
    ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool exhausted() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // `count` bytes, the first the lowest.
    std::uint32_t little(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value |= std::uint32_t{next()} << (8 * i);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::int32_t decodeByteValue(std::uint8_t b, bool beyondAllowed) {
    if (beyondAllowed && b >= 0xF8) {
        constexpr std::int32_t kBeyond[] = {256, -129, 1000032, INT32_MAX, INT32_MIN};
        return kBeyond[b % 5];
    }
    return (b & 1) != 0 ? b : b - 128;
}

std::int32_t decodePeriod(std::uint8_t kind, ByteSource& in, bool beyondAllowed) {
    switch (kind % 8) {
        case 0:
            return 0;
        case 1:
            return 29091;
        case 2:
            return 14545;
        case 3:
            return 1000;
        case 4:
            return kMaxPeriod;
        case 5:
            return static_cast<std::int32_t>(in.little(3) % (kMaxPeriod + 1));
        case 6:
            if (beyondAllowed) {
                constexpr std::int32_t kBeyond[] = {16777215, 16777216, -1, INT32_MIN, INT32_MAX};
                return kBeyond[in.next() % 5];
            }
            return 65535;
        default: {
            const std::uint32_t raw = in.little(4);
            return beyondAllowed ? static_cast<std::int32_t>(raw)
                                 : static_cast<std::int32_t>(raw % (kMaxPeriod + 1));
        }
    }
}

using Bar = std::span<const RowSample>;

// Bar by bar, voice by voice: the rows the text must give back, the
// unfinished bar already silent past its end as the engine ends it. A bar no
// input reached is silence, shared, so that a long bar costs memory only for
// the voices that have rows.
class Song {
public:
    std::int32_t rowsPerBar = 1;
    std::int32_t unfinishedRows = 0;  // rows sampled in the last bar; 0: none
    int barCount = 0;                 // the unfinished one included
    bool byteForm = false;

    void allocate() {
        voiceBars_.resize(static_cast<std::size_t>(barCount) * kVoiceCount);
        silence_ = std::make_unique<RowSample[]>(rowsPerBar);
        silenceToTheEnd_ = std::make_unique<RowSample[]>(rowsPerBar);
    }
    Bar bar(int b, int slot) const {
        const auto& rows = voiceBars_[index(b, slot)];
        if (rows) return {rows.get(), length()};
        return {isUnfinished(b) ? silenceToTheEnd_.get() : silence_.get(), length()};
    }
    std::span<RowSample> writableBar(int b, int slot) {
        auto& rows = voiceBars_[index(b, slot)];
        if (!rows) rows = std::make_unique<RowSample[]>(rowsPerBar);
        return {rows.get(), length()};
    }
    // As the engine ends the unfinished bar: silence marked with note 255.
    void endUnfinishedBar() {
        if (unfinishedRows == 0) return;
        const auto silenceTheEnd = [this](RowSample* rows) {
            for (std::int32_t r = unfinishedRows; r < rowsPerBar; ++r) {
                rows[r].period = 0;
                rows[r].note = 255;
            }
        };
        silenceTheEnd(silenceToTheEnd_.get());
        for (int s = 0; s < kVoiceCount; ++s) {
            if (const auto& rows = voiceBars_[index(barCount - 1, s)]) silenceTheEnd(rows.get());
        }
    }

private:
    bool isUnfinished(int b) const { return unfinishedRows > 0 && b + 1 == barCount; }
    std::size_t index(int b, int slot) const {
        return static_cast<std::size_t>(b) * kVoiceCount + slot;
    }
    std::size_t length() const { return static_cast<std::size_t>(rowsPerBar); }

    std::vector<std::unique_ptr<RowSample[]>> voiceBars_;  // null: silence
    std::unique_ptr<RowSample[]> silence_;
    std::unique_ptr<RowSample[]> silenceToTheEnd_;
};

void decodeBar(ByteSource& in, Song& song, int b, int slot, bool beyondAllowed) {
    if (in.exhausted()) return;
    const std::span<RowSample> bar = song.writableBar(b, slot);
    const std::uint8_t c = in.next();
    if (b > 0 && c % 4 == 0) {
        const Bar earlier = song.bar(b - 1, slot);
        const std::int32_t pitch = decodeByteValue(in.next(), beyondAllowed);
        const std::int32_t note = decodeByteValue(in.next(), beyondAllowed);
        for (std::size_t r = 0; r < bar.size(); ++r)
            bar[r] = RowSample{.period = earlier[r].period, .note = note, .pitchbyte = pitch};
        return;
    }
    for (std::size_t r = 0; r < bar.size() && !in.exhausted();) {
        const std::uint8_t length = in.next();
        const std::size_t count = ((length & 127) + 1) * ((length & 128) != 0 ? 16 : 1);
        const std::int32_t period = decodePeriod(in.next(), in, beyondAllowed);
        const std::int32_t pitch = decodeByteValue(in.next(), beyondAllowed);
        const std::int32_t note = decodeByteValue(in.next(), beyondAllowed);
        for (const std::size_t end = std::min(bar.size(), r + count); r < end; ++r) {
            bar[r] = RowSample{.period = period, .note = note, .pitchbyte = pitch};
        }
    }
}

Song decodeSong(ByteSource& in) {
    Song song;
    const std::uint8_t size = in.next();
    const std::uint8_t moreRows = in.next();
    const bool longBar = size >= kLongBarCode;
    if (!longBar) {
        song.rowsPerBar = size % kShortBarRows + 1;
    } else if (size != 0xFF) {
        song.rowsPerBar = kMostRowsOnALine + 1 + moreRows;
    } else {
        song.rowsPerBar = kMaxRowsPerBar - moreRows % 8;
    }
    // A long bar costs the most: it comes alone, with perhaps an unfinished
    // one, and only its first voices have rows.
    const std::uint8_t bars = in.next();
    const int completeBars = longBar ? 1 : bars % 4 + 1;
    const int voicesWithRows = longBar ? kLongBarVoices : kVoiceCount;
    song.unfinishedRows = in.next() % song.rowsPerBar;
    const std::uint8_t flags = in.next();
    song.byteForm = (flags & 1) != 0;
    const bool beyondAllowed = (flags & 2) != 0;

    song.barCount = completeBars + (song.unfinishedRows > 0 ? 1 : 0);
    song.allocate();
    for (int b = 0; b < song.barCount; ++b) {
        for (int s = 0; s < voicesWithRows; ++s) decodeBar(in, song, b, s, beyondAllowed);
    }
    song.endUnfinishedBar();
    return song;
}

// The model of what must be written: the row lines of a bar, and the
// patterns in the order the bars first bring them.
struct LineSpan {
    std::size_t first;
    std::size_t rows;
};

std::vector<LineSpan> linesOf(Bar bar) {
    std::vector<LineSpan> lines;
    for (std::size_t first = 0; first < bar.size();) {
        std::size_t rows = 1;
        while (first + rows < bar.size() && rows < kMostRowsOnALine &&
               bar[first + rows].period == bar[first].period) {
            ++rows;
        }
        lines.push_back({.first = first, .rows = rows});
        first += rows;
    }
    return lines;
}

struct Expected {
    struct Pattern {
        int bar;
        int slot;  // of its first use
    };
    std::vector<Pattern> patterns;
    std::vector<std::array<int, kVoiceCount>> ids;  // per recorded bar
    std::optional<std::string> refusal;             // the start of the error text
    int recordedBars = 0;
};

bool beyondAByte(std::int32_t v) { return v < -128 || v > 255; }

std::optional<std::string> beyondItsBytes(Bar bar, int slot, int barIndex) {
    const std::string where =
        "Голос " + std::to_string(slot + 1) + ", такт " + std::to_string(barIndex) + ": ";
    for (const LineSpan& line : linesOf(bar)) {
        const RowSample& first = bar[line.first];
        const RowSample& last = bar[line.first + line.rows - 1];
        if (first.period < 0 || first.period > kMaxPeriod) {
            return where + "период " + std::to_string(first.period) + " не помещается";
        }
        if (beyondAByte(first.pitchbyte)) {
            return where + "байт питча " + std::to_string(first.pitchbyte) + " не помещается";
        }
        if (beyondAByte(last.note)) {
            return where + "нота " + std::to_string(last.note) + " не помещается";
        }
    }
    return std::nullopt;
}

std::uint64_t hashPeriods(Bar bar) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const RowSample& r : bar)
        h = (h ^ static_cast<std::uint32_t>(r.period)) * 0x100000001b3ULL;
    return h;
}

bool samePeriods(Bar a, Bar b) {
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].period != b[r].period) return false;
    }
    return true;
}

Expected expect(const Song& song) {
    Expected e;
    std::unordered_map<std::uint64_t, std::vector<int>> byHash;
    for (int b = 0; b < song.barCount; ++b) {
        std::array<int, kVoiceCount> ids{};
        for (int s = 0; s < kVoiceCount; ++s) {
            const Bar bar = song.bar(b, s);
            std::vector<int>& bucket = byHash[hashPeriods(bar)];
            int id = -1;
            for (const int candidate : bucket) {
                const Expected::Pattern& p = e.patterns[candidate];
                if (samePeriods(song.bar(p.bar, p.slot), bar)) {
                    id = candidate;
                    break;
                }
            }
            if (id < 0) {
                id = static_cast<int>(e.patterns.size());
                bucket.push_back(id);
                e.patterns.push_back({.bar = b, .slot = s});
                e.refusal = beyondItsBytes(bar, s, b);
                if (e.refusal) return e;
            }
            ids[s] = id;
        }
        e.ids.push_back(ids);
        ++e.recordedBars;
    }
    return e;
}

// The reader: music.asm as the player would take it, line by line.
struct ReadLine {
    std::int32_t period;
    std::int32_t pitch;
    std::int32_t rows;
    std::int32_t note;
};

struct ReadPattern {
    int bar;
    std::vector<ReadLine> lines;
};

struct ReadSong {
    std::vector<ReadPattern> patterns;
    std::array<std::vector<std::pair<int, int>>, kVoiceCount> orders;  // id, bar
};

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    std::string_view next() {
        const std::size_t end = text_.find("\r\n");
        require(end != std::string_view::npos, "every line ends in CR LF");
        const std::string_view line = text_.substr(0, end);
        text_.remove_prefix(end + 2);
        return line;
    }
    bool done() const { return text_.empty(); }

private:
    std::string_view text_;
};

bool consume(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

std::int64_t readNumber(std::string_view& s) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    require(ec == std::errc{} && end != s.data(), "a number");
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return value;
}

// "fpat<id>;<bar>" after a word directive, or the id and bar of a label.
std::pair<int, int> readPatternName(std::string_view& s, char separator) {
    require(consume(s, "fpat"), "a pattern name");
    const auto id = static_cast<int>(readNumber(s));
    require(!s.empty() && s.front() == separator, "the separator after a pattern name");
    s.remove_prefix(1);
    if (separator == ':') require(consume(s, ";"), "the bar comment of a label");
    const auto bar = static_cast<int>(readNumber(s));
    require(s.empty(), "nothing after a pattern name");
    return {id, bar};
}

ReadSong readBack(std::string_view text, bool byteForm) {
    const std::string bytePrefix = byteForm ? "   .byte " : "   db ";
    const std::string wordPrefix = byteForm ? "   .word " : "   dw ";
    const auto inByte = [](std::int64_t v) { return v >= 0 && v <= 255; };
    const auto asByte = [](std::int64_t v) { return v >= -128 && v <= 255; };
    ReadSong song;
    LineReader lines(text);
    std::string_view line = lines.next();
    while (line.starts_with("fpat")) {
        const auto [id, bar] = readPatternName(line, ':');
        require(id == static_cast<int>(song.patterns.size()), "patterns numbered in order");
        ReadPattern& pattern = song.patterns.emplace_back();
        pattern.bar = bar;
        for (;;) {
            line = lines.next();
            require(consume(line, bytePrefix), "a row line");
            std::array<std::int64_t, 6> v{};
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0) require(consume(line, ","), "a comma between numbers");
                v[i] = readNumber(line);
            }
            require(line.empty(), "six numbers a line");
            if (v[0] == 255 && v[1] == 255 && v[2] == 255) {
                require(v[3] == 0 && v[4] == 0 && v[5] == 0, "the terminator line");
                break;
            }
            require(inByte(v[0]) && inByte(v[1]) && inByte(v[2]), "a period in three bytes");
            require(asByte(v[3]) && asByte(v[5]), "a pitch byte and a note in a byte");
            require(v[4] >= 1 && v[4] <= kMostRowsOnALine, "a run of 1 to 255 rows");
            pattern.lines.push_back(
                {.period = static_cast<std::int32_t>(v[0] + 256 * v[1] + 65536 * v[2]),
                 .pitch = static_cast<std::int32_t>(v[3]),
                 .rows = static_cast<std::int32_t>(v[4]),
                 .note = static_cast<std::int32_t>(v[5])});
        }
        require(lines.next().empty(), "an empty line after a pattern");
        line = lines.next();
    }
    for (int k = 0; k < kVoiceCount; ++k) {
        require(line == "ch" + std::to_string(k + 1) + ":", "the order lists in turn");
        for (line = lines.next(); line != wordPrefix + "65535"; line = lines.next()) {
            require(consume(line, wordPrefix), "an order entry");
            song.orders[k].push_back(readPatternName(line, ';'));
        }
        line = lines.next();
    }
    require(line == "   " && lines.done(), "the closing line last");
    return song;
}

// `usedBytes`: the budget the engine counted, six bytes a line.
void compare(const Song& song, const Expected& e, const ReadSong& read, std::int32_t usedBytes) {
    require(read.patterns.size() == e.patterns.size(), "every distinct bar once");
    std::int64_t lineCount = 0;
    for (std::size_t id = 0; id < e.patterns.size(); ++id) {
        const Bar bar = song.bar(e.patterns[id].bar, e.patterns[id].slot);
        const ReadPattern& pattern = read.patterns[id];
        require(pattern.bar == e.patterns[id].bar, "the label names the bar of first use");
        std::size_t row = 0;
        for (std::size_t i = 0; i < pattern.lines.size(); ++i) {
            const ReadLine& line = pattern.lines[i];
            require(row + static_cast<std::size_t>(line.rows) <= bar.size(), "runs within the bar");
            for (std::int32_t r = 0; r < line.rows; ++r) {
                require(bar[row + r].period == line.period, "the period of every row");
            }
            require(line.pitch == bar[row].pitchbyte, "the pitch byte of a line's first row");
            require(line.note == bar[row + line.rows - 1].note, "the note of a line's last row");
            if (i > 0 && pattern.lines[i - 1].period == line.period) {
                require(pattern.lines[i - 1].rows == kMostRowsOnALine,
                        "a run split only when full");
            }
            row += static_cast<std::size_t>(line.rows);
        }
        require(row == static_cast<std::size_t>(song.rowsPerBar), "runs add up to the bar");
        lineCount += static_cast<std::int64_t>(pattern.lines.size()) + 1;
    }
    for (int k = 0; k < kVoiceCount; ++k) {
        require(read.orders[k].size() == static_cast<std::size_t>(e.recordedBars),
                "an entry for every bar");
        for (int b = 0; b < e.recordedBars; ++b) {
            const auto [id, bar] = read.orders[k][b];
            require(id == e.ids[b][k], "the entry names the bar's pattern");
            require(bar == e.patterns[id].bar, "the entry's comment names the pattern's bar");
        }
    }
    const std::int64_t orderBytes = 32 + 32 * (e.patterns.back().bar + 1);
    require(usedBytes == orderBytes + 6 * lineCount, "six bytes counted for every line");
}

// Feeds the bars to the engine as the sampler leaves them in the bar
// buffers. Returns the error text when the engine refuses the song.
std::optional<std::string> write(PatternEngine& engine, ConversionState& state, const Song& song) {
    try {
        engine.beginSampling();
        for (int b = 0; b < song.barCount; ++b) {
            for (int s = 0; s < kVoiceCount; ++s) {
                const Bar bar = song.bar(b, s);
                std::copy(bar.begin(), bar.end(), state.store.barBuffers[s].begin());
            }
            if (song.unfinishedRows > 0 && b + 1 == song.barCount) {
                // Rows past the end hold what an earlier bar left there,
                // which the engine must not write.
                for (auto& rows : state.store.barBuffers) {
                    for (std::int32_t r = song.unfinishedRows; r < song.rowsPerBar; ++r) {
                        rows[r].period = 4321;
                        rows[r].note = 17;
                    }
                }
                state.store.row = song.unfinishedRows;
            } else {
                engine.recordBar();
            }
        }
        engine.finishSampling();
        engine.writeText();
    } catch (const LimitError& e) {
        return e.what();
    }
    return std::nullopt;
}

#ifdef __clang__
#pragma clang attribute pop
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteSource in(data, size);
    const Song song = decodeSong(in);
    const Expected expected = expect(song);

    ConversionState state;
    state.freeAllVoices();
    state.pass.converting = true;
    state.pass.step = 1;
    state.pass.rowsPerBar = song.rowsPerBar;
    state.pass.byteDirective = song.byteForm ? ".byte" : "db";
    state.pass.wordDirective = song.byteForm ? ".word" : "dw";
    state.pass.barLimit.reset();
    state.pass.budget = kNoMemLimit;
    PatternEngine engine(state);
    const std::optional<std::string> refusal = write(engine, state, song);

    if (expected.refusal) {
        require(refusal.has_value(), "a number beyond its bytes is refused");
        require(refusal->starts_with(*expected.refusal), "the refusal names the number");
        return 0;
    }
    require(!refusal.has_value(), "numbers within their bytes are accepted");
    compare(song, expected, readBack(engine.text(), song.byteForm), state.store.chargedBytes);
    require(readConvertedSong(engine.text(), "music.asm") == convertedSongOf(state.store),
            "the song handed over is the one the text reads back as");
    return 0;
}

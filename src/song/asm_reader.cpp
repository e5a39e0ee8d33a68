#include "song/asm_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text_file.h"
#include "base/translation.h"

namespace chirpomat {
namespace {

// A message quotes at most this much of a line: enough to recognise it.
constexpr std::size_t kQuotedChars = 40;
constexpr std::string_view kEndOfList = "65535";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string quoted(std::string_view text) {
    std::string shown = "\"";
    shown += escapeUnprintable(text.substr(0, kQuotedChars));
    shown += text.size() > kQuotedChars ? "...\"" : "\"";
    return shown;
}

// The directives a file writes its bytes and words with; one file keeps to
// one form.
struct DirectiveForm {
    std::string_view byte;
    std::string_view word;
};
constexpr std::array<DirectiveForm, 2> kForms = {{{"db", "dw"}, {".byte", ".word"}}};

enum class DirectiveKind { byte, word };

// Reads a decimal number with an optional minus sign off the front of `s`.
// Digits beyond what 64 bits hold give the largest value of the sign, which
// every range check refuses.
std::optional<std::int64_t> takeNumber(std::string_view& s) {
    std::size_t end = s.empty() || s.front() != '-' ? 0 : 1;
    const std::size_t firstDigit = end;
    while (end < s.size() && isDigit(s[end])) ++end;
    if (end == firstDigit) return std::nullopt;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + end, value);
    if (ec == std::errc::result_out_of_range) {
        value = s.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                 : std::numeric_limits<std::int64_t>::max();
    }
    s.remove_prefix(end);
    return value;
}

// `s` is wholly a number.
std::optional<std::int64_t> wholeNumber(std::string_view s) {
    const std::optional<std::int64_t> value = takeNumber(s);
    if (!s.empty()) return std::nullopt;
    return value;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool takePrefix(std::string_view& s, std::string_view prefix) {
    if (!startsWith(s, prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// "fpatN" then `separator`, blanks allowed around it, then a bar number:
// the pattern label's "fpatN:;B" and the order entry's "fpatN;B".
struct PatternReference {
    std::int64_t id = 0;
    std::int64_t bar = 0;
};
std::optional<PatternReference> patternReference(std::string_view s, std::string_view separator) {
    if (!takePrefix(s, "fpat") || s.empty() || !isDigit(s.front())) return std::nullopt;
    const std::optional<std::int64_t> id = takeNumber(s);
    s = trim(s);
    if (!takePrefix(s, separator)) return std::nullopt;
    s = trim(s);
    if (s.empty() || !isDigit(s.front())) return std::nullopt;
    const std::optional<std::int64_t> bar = wholeNumber(s);
    if (!id || !bar) return std::nullopt;
    return PatternReference{*id, *bar};
}

// One field of a row line and the values its byte may hold.
struct RowField {
    const char* what;  // looked up where a message names it
    std::int64_t min;
    std::int64_t max;
};
// An assembler takes -128..-1 for the bytes 128..255; the writer only gives
// the pitch byte and the note that freedom.
constexpr std::array<RowField, 6> kRowFields = {{
    {trLater("the period's low byte"), 0, 255},
    {trLater("the period's middle byte"), 0, 255},
    {trLater("the period's high byte"), 0, 255},
    {trLater("a pitch byte"), -128, 255},
    {trLater("a run of rows"), 1, 255},
    {trLater("a note"), -128, 255},
}};
constexpr std::array<std::int64_t, 6> kTerminator = {255, 255, 255, 0, 0, 0};

// The text's lines one at a time, blank ones passed over.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    // Moves to the next line that is not blank; false at the end of the text.
    bool next() {
        if (atEnd_) return false;
        while (pos_ < text_.size()) {
            const std::size_t lf = text_.find('\n', pos_);
            const std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
            std::string_view line = text_.substr(pos_, end - pos_);
            pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
            ++number_;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            current_ = trim(line);
            if (!current_.empty()) return true;
        }
        atEnd_ = true;
        current_ = {};
        // The end lies on the line after the last line break, where the
        // next line would start.
        number_ = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
        return false;
    }
    bool atEnd() const { return atEnd_; }
    // The line without its surrounding blanks; empty at the end.
    std::string_view text() const { return current_; }
    std::size_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    std::string_view current_;
    bool atEnd_ = false;
};

class SongReader {
public:
    SongReader(std::string_view text, std::string_view fileName)
        : lines_(text), fileName_(escapeUnprintable(fileName)) {}

    ConvertedSong read() {
        lines_.next();
        while (!lines_.atEnd() && !startsWith(lines_.text(), "ch")) {
            readPattern();
        }
        if (song_.patterns.empty() && lines_.atEnd()) {
            expected(trFormat("{}:;BAR or ch1:", {patternName(0)}));
        }
        for (int voice = 0; voice < kVoiceCount; ++voice) readOrder(voice);
        if (!lines_.atEnd()) expected(tr("the end of the file after ch16's list"));
        return std::move(song_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw SongFormatError(fileName_ + ":" + std::to_string(lines_.number()) + ": " + what);
    }
    [[noreturn]] void expected(const std::string& what) const {
        fail(trFormat("expected {}, found {}",
                      {what, lines_.atEnd() ? std::string(tr("the end of the file"))
                                            : quoted(lines_.text())}));
    }

    std::string directive(DirectiveKind kind) const {
        // Until a directive settles the form, messages name the first one.
        const DirectiveForm& form = form_ ? *form_ : kForms[0];
        return std::string(kind == DirectiveKind::byte ? form.byte : form.word);
    }

    // What follows the directive when the line is one of `kind`; the first
    // directive of the file settles its form.
    std::optional<std::string_view> operands(DirectiveKind kind) {
        std::string_view line = lines_.text();
        std::size_t nameEnd = 0;
        while (nameEnd < line.size() && !isBlank(line[nameEnd])) ++nameEnd;
        const std::string_view name = line.substr(0, nameEnd);
        for (const DirectiveForm& form : kForms) {
            const std::string_view wanted = kind == DirectiveKind::byte ? form.byte : form.word;
            if (name != wanted) continue;
            if (!form_) {
                form_ = form;
                formLine_ = lines_.number();
            } else if (form_->byte != form.byte) {
                fail(trFormat("expected {} as on line {}, found {}",
                              {directive(kind), std::to_string(formLine_), name}));
            }
            return trim(line.substr(nameEnd));
        }
        return std::nullopt;
    }

    std::string patternName(std::int64_t id) const { return "fpat" + std::to_string(id); }

    void readPattern() {
        const auto next = static_cast<std::int64_t>(song_.patterns.size());
        const std::optional<PatternReference> label = patternReference(lines_.text(), ":;");
        if (!label || label->id != next || label->bar > std::numeric_limits<std::int32_t>::max()) {
            expected(trFormat("{}:;BAR or ch1:", {patternName(next)}));
        }
        SongPattern pattern{
            static_cast<std::int32_t>(next), static_cast<std::int32_t>(label->bar), {}};
        const std::string name = patternName(next);
        for (;;) {
            const std::string end = directive(DirectiveKind::byte) + " 255,255,255,0,0,0";
            if (!lines_.next()) expected(trFormat("{} to end {}", {end, name}));
            const std::optional<std::string_view> ops = operands(DirectiveKind::byte);
            if (!ops) expected(trFormat("a row line of {} or {} to end it", {name, end}));
            const std::array<std::int64_t, 6> values = rowNumbers(*ops);
            if (values[0] == 255 && values[1] == 255 && values[2] == 255) {
                if (values != kTerminator) {
                    fail(trFormat("expected 255,255,255,0,0,0: the period bytes 255,255,255 end {}",
                                  {name}));
                }
                break;
            }
            pattern.runs.push_back(
                RowRun{static_cast<std::int32_t>(values[0] + values[1] * 256 + values[2] * 65536),
                       static_cast<std::int32_t>(values[3]), static_cast<std::int32_t>(values[4]),
                       static_cast<std::int32_t>(values[5])});
        }
        // Every pattern is one bar of the same rows, so a bar lasts as long
        // in every voice.
        if (!song_.patterns.empty() && pattern.rowCount() != song_.patterns[0].rowCount()) {
            fail(trFormat("{} lasts {} rows, expected {} as fpat0",
                          {name, std::to_string(pattern.rowCount()),
                           std::to_string(song_.patterns[0].rowCount())}));
        }
        song_.patterns.push_back(std::move(pattern));
        lines_.next();
    }

    // The six numbers of a row line, each within its byte.
    std::array<std::int64_t, 6> rowNumbers(std::string_view ops) const {
        std::array<std::string_view, 6> items;
        std::size_t count = 0;
        while (!ops.empty()) {
            const std::size_t comma = ops.find(',');
            if (count < items.size()) items[count] = trim(ops.substr(0, comma));
            ++count;
            if (comma == std::string_view::npos) break;
            // A trailing comma leaves an empty item, which is no number.
            ops.remove_prefix(comma + 1);
            if (ops.empty()) ++count;
        }
        if (count != items.size()) {
            fail(trFormat("expected six numbers after {}, found {}",
                          {directive(DirectiveKind::byte), std::to_string(count)}));
        }
        std::array<std::int64_t, 6> values{};
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::optional<std::int64_t> value = wholeNumber(items[i]);
            if (!value) fail(trFormat("expected a number, found {}", {quoted(items[i])}));
            values[i] = *value;
        }
        if (std::equal(values.begin(), values.begin() + 3, kTerminator.begin())) return values;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const RowField& field = kRowFields[i];
            if (values[i] < field.min || values[i] > field.max) {
                fail(trFormat("expected {} from {} to {}, found {}",
                              {tr(field.what), std::to_string(field.min), std::to_string(field.max),
                               items[i]}));
            }
        }
        return values;
    }

    void readOrder(int voice) {
        const std::string label = "ch" + std::to_string(voice + 1);
        if (lines_.text() != label + ":") {
            if (!lines_.atEnd() && startsWith(lines_.text(), "fpat")) {
                expected(trFormat("{}: (the patterns come before the order lists)", {label}));
            }
            expected(label + ":");
        }
        std::vector<std::int32_t>& order = song_.orders[voice];
        for (;;) {
            const std::string close = directive(DirectiveKind::word) + " 65535";
            if (!lines_.next()) expected(trFormat("{} to close {}'s list", {close, label}));
            const std::optional<std::string_view> ops = operands(DirectiveKind::word);
            if (!ops) {
                expected(trFormat("{} fpatN;BAR or {} to close {}'s list",
                                  {directive(DirectiveKind::word), close, label}));
            }
            if (*ops == kEndOfList) break;
            const std::optional<PatternReference> entry = patternReference(*ops, ";");
            if (!entry) {
                fail(trFormat("expected fpatN;BAR or 65535 after {}, found {}",
                              {directive(DirectiveKind::word), quoted(*ops)}));
            }
            if (entry->id < 0 || entry->id >= static_cast<std::int64_t>(song_.patterns.size())) {
                const std::string patterns =
                    song_.patterns.empty()
                        ? std::string(tr("the file has none"))
                        : trFormat(
                              "the file has fpat0 to {}",
                              {patternName(static_cast<std::int64_t>(song_.patterns.size() - 1))});
                fail(trFormat("{} names no pattern: {}", {quoted(*ops), patterns}));
            }
            const SongPattern& pattern = song_.patterns[static_cast<std::size_t>(entry->id)];
            if (entry->bar != pattern.bar) {
                fail(
                    trFormat("expected {};{}, the bar its label gives, found {}",
                             {patternName(pattern.id), std::to_string(pattern.bar), quoted(*ops)}));
            }
            order.push_back(pattern.id);
        }
        // The player keeps every voice in the same bar.
        if (voice > 0 && order.size() != song_.orders[0].size()) {
            fail(trFormat(
                "expected {} entries in {}'s list as in ch1's, found {}",
                {std::to_string(song_.orders[0].size()), label, std::to_string(order.size())}));
        }
        lines_.next();
    }

    LineCursor lines_;
    std::string fileName_;
    ConvertedSong song_;
    std::optional<DirectiveForm> form_;  // none until the first directive
    std::size_t formLine_ = 0;           // the line that settled form_
};

}  // namespace

ConvertedSong readConvertedSong(std::string_view text, std::string_view fileName) {
    return SongReader(withoutByteOrderMark(text), fileName).read();
}

ConvertedSong loadConvertedSong(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes =
        readRegularFile(path, kMaxConvertedSongBytes, FileRole::song);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return readConvertedSong(text, path.string());
}

}  // namespace chirpomat

/*
 * Converts voice lines between text and their five numbers. Two readers exist:
 * parseWrittenVoiceLine accepts only the exact form that formatVoiceLine writes, while
 * readVoiceLine makes numbers of whatever it is given and reports how many were there. Editor text
 * goes through readEditorLines, which decides each line's fate, and storeVoiceLines keeps the
 * accepted ones, so warnings and stored lines rest on the same decision.
 */
#include "instruments/voice_line.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "base/cp1251.h"

namespace chirpomat {
namespace {

// Negates while still unsigned, where wrapping is defined; negating the most negative 32-bit value
// as a signed number would overflow.
std::int32_t signedValue(std::uint32_t magnitude, bool negative) {
    return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatVoiceLine(const VoiceLine& line) {
    return std::to_string(line.shift) + "." + std::to_string(line.minvel) + "." +
           std::to_string(line.pitchbyte) + "." + std::to_string(line.delay) + "." +
           std::to_string(line.maxlen);
}

// Yields nothing unless exactly five numbers joined by dots fill the text up to the '%' or the
// end. A blank before the '%' is enough to refuse the line.
std::optional<VoiceLine> parseWrittenVoiceLine(std::string_view text) {
    const std::size_t comment = text.find('%');
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    std::array<std::int32_t, kVoiceLineNumbers> numbers{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int n = 0; n < kVoiceLineNumbers; ++n) {
        if (n > 0) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
        // from_chars takes a '-' but no '+' nor blanks, as the written form.
        const auto [next, error] = std::from_chars(at, end, numbers[n]);
        // A number beyond 32 bits is refused here as well, whereas readVoiceLine lets it wrap.
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    if (at != end) return std::nullopt;
    return VoiceLine{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}

// Five single digits and four dots make nine characters, so "0.0.0.0.0" is the shortest complete
// line that passes.
bool isVoiceLineText(std::string_view cp1251) { return cp1251.size() > 8; }

ReadVoiceLine readVoiceLine(std::string_view cp1251) {
    std::array<std::int32_t, kVoiceLineNumbers> numbers{};
    int given = 0;
    std::size_t i = 0;
    for (int n = 0; n < 4 && i < cp1251.size(); ++n) {
        ++given;
        std::uint32_t value = 0;
        bool negative = false;
        // A '-' counts wherever it stands among the digits, so "1-2" reads as -12.
        while (i < cp1251.size() && (cp1251[i] == '-' || isDigit(cp1251[i]))) {
            if (cp1251[i] == '-') {
                negative = true;
            } else {
                value = value * 10 + static_cast<std::uint32_t>(cp1251[i] - '0');
            }
            ++i;
        }
        numbers[n] = signedValue(value, negative);
        if (i < cp1251.size()) ++i;  // the separator, whatever character it is
    }
    // The fifth number counts as given once any character is left before a '%'; "10.20.30.40."
    // ends after its separator and gives four.
    if (i < cp1251.size() && cp1251[i] != '%') ++given;
    // The last number takes every character's code, so a trailing blank or
    // letter changes it: that is how the file format has always been read.
    std::uint32_t value = 0;
    bool negative = false;
    for (; i < cp1251.size() && cp1251[i] != '%'; ++i) {
        const auto code = static_cast<std::uint8_t>(cp1251[i]);
        if (code == '-') {
            negative = true;
        } else {
            // A blank has code 32 and adds 32 - 48 = -16, so "5 " reads as 50 - 16 = 34. Unsigned
            // arithmetic lets the step below zero wrap and come out right.
            value = value * 10 + (static_cast<std::uint32_t>(code) - 48u);
        }
    }
    numbers[4] = signedValue(value, negative);
    return ReadVoiceLine{VoiceLine{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]},
                         given};
}

VoiceLine parseVoiceLine(std::string_view cp1251) { return readVoiceLine(cp1251).line; }

std::vector<EditorLine> readEditorLines(std::span<const std::string> lines) {
    std::vector<EditorLine> read;
    read.reserve(lines.size());
    int stored = 0;
    for (const std::string& text : lines) {
        // Length is judged on the converted bytes, so a Cyrillic letter counts as one character
        // and not as the two bytes of its UTF-8 form.
        const std::string bytes = utf8ToCp1251Lossy(text);
        if (!isVoiceLineText(bytes)) {
            read.push_back({EditorLineFate::tooShort, {}});
        } else if (stored == kMaxVoiceLines) {
            read.push_back({EditorLineFate::beyondTheLast, {}});
        } else {
            const ReadVoiceLine line = readVoiceLine(bytes);
            // Only accepted lines use up the limit; lines that are too short can stand between
            // them without costing a place.
            ++stored;
            read.push_back({line.numbersGiven < kVoiceLineNumbers ? EditorLineFate::completed
                                                                  : EditorLineFate::stored,
                            line.line});
        }
    }
    return read;
}

// Accepted lines move together, leaving no gaps for ignored ones. readEditorLines accepts at most
// kMaxVoiceLines, which bounds `n`.
void storeVoiceLines(Instrument& instrument, std::span<const std::string> lines) {
    int n = 0;
    for (const EditorLine& line : readEditorLines(lines)) {
        if (line.fate == EditorLineFate::stored || line.fate == EditorLineFate::completed) {
            instrument.lines[n++] = line.line;
        }
    }
    // Becomes -1 when nothing was accepted, and startNote then records the instrument's notes as
    // lost.
    instrument.lastLine = n - 1;
}

}  // namespace chirpomat

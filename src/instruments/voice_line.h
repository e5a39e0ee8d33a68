#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"

namespace chirpomat {

// Written form: shift.minvel.pitchbyte.delay.maxlen
std::string formatVoiceLine(const VoiceLine& line);

// A line in its written form, as a settings file keeps it: five whole
// numbers of 32 bits, each an optional '-' and decimal digits, joined by '.',
// and after them nothing, or '%' and a comment. None for any other text,
// since the editor's forgiving rules would turn a typo into numbers nobody
// meant.
std::optional<VoiceLine> parseWrittenVoiceLine(std::string_view text);

// Lines of 8 characters or fewer are never voice lines. `cp1251` is the line's
// bytes in code page 1251, one byte a character.
bool isVoiceLineText(std::string_view cp1251);

// Reads a line by the editor's forgiving rules: it never fails, whatever the
// text. Arithmetic wraps at 32 bits.
VoiceLine parseVoiceLine(std::string_view cp1251);

inline constexpr int kVoiceLineNumbers = 5;

// A line as parseVoiceLine reads it, and how many of its five numbers the
// text gave: the ones past the end of the text are 0.
struct ReadVoiceLine {
    VoiceLine line;
    int numbersGiven = 0;
};
ReadVoiceLine readVoiceLine(std::string_view cp1251);

// What the editor makes of one of its lines (UTF-8).
enum class EditorLineFate {
    stored,         // a voice line with all five numbers
    completed,      // a voice line whose missing numbers are 0
    tooShort,       // ignored: 8 characters or fewer
    beyondTheLast,  // ignored: the instrument already has 16 voice lines
};
struct EditorLine {
    EditorLineFate fate = EditorLineFate::stored;
    VoiceLine line;  // as stored; all 0 for an ignored line
};

// The editor's lines one by one, as storeVoiceLines takes them.
std::vector<EditorLine> readEditorLines(std::span<const std::string> lines);

// Stores editor lines (UTF-8) into `instrument`: lines that are not voice
// lines are skipped and only the first 16 voice lines are kept.
void storeVoiceLines(Instrument& instrument, std::span<const std::string> lines);

}  // namespace chirpomat

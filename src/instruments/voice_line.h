#pragma once

#include <span>
#include <string>
#include <string_view>

#include "state/records.h"

namespace chirpomat {

// Written form: shift.minvel.pitchbyte.delay.maxlen
std::string formatVoiceLine(const TVoiceLine& line);

// Lines of 8 characters or fewer are never voice lines. `cp1251` is the line's
// bytes in code page 1251, one byte a character.
bool isVoiceLineText(std::string_view cp1251);

// Reads a line by the editor's forgiving rules: it never fails, whatever the
// text. Arithmetic wraps at 32 bits.
TVoiceLine parseVoiceLine(std::string_view cp1251);

// Stores editor lines (UTF-8) into `instrument`: lines that are not voice
// lines are skipped and only the first 16 voice lines are kept.
void storeVoiceLines(TInstrument& instrument, std::span<const std::string> lines);

}  // namespace chirpomat

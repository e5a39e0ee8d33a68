/*
 * Turns failed I/O and malformed numbers into exceptions; parseInteger accepts an optional sign
 * and decimal digits only, without blanks.
 */
#include "state/errors.h"

#include <cerrno>
#include <cstdint>

namespace chirpomat {

IoError IoError::fromErrno(int code) {
    if (code == ENOENT) return fileNotFound();
    return IoError("I/O error " + std::to_string(code));
}

ConvertError::ConvertError(std::string_view text)
    : Error(std::string("'").append(text).append("' is not a valid integer value")) {}

int parseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Catches empty text and a lone sign, which the loop would pass as 0.
    if (i == text.size()) throw ConvertError(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw ConvertError(text);
        value = value * 10 + (c - '0');
        // Checking at each digit keeps value within 64 bits; 2147483648 may pass here, since
        // negated it is INT32_MIN.
        if (value > std::int64_t{INT32_MAX} + 1) throw ConvertError(text);
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) throw ConvertError(text);
    return static_cast<int>(value);
}

}  // namespace chirpomat

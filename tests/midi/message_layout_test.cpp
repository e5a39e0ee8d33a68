/*
 * Checks variable-length numbers, which hold seven bits to a byte with the top bit set on all but
 * the last. Each listed value is written, compared byte for byte and read back with a count of the
 * bytes taken; two more tests read input that is overlong or cut off.
 */
#include "midi/message_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "support/case_names.h"

namespace chirpomat {
namespace {

struct NumberCase {
    const char* name;
    std::uint32_t value;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

std::optional<std::uint32_t> readAll(std::span<const std::uint8_t> bytes, std::size_t& used) {
    used = 0;
    return readVariableLength([&]() -> std::optional<std::uint8_t> {
        // An empty result tells the reader that the input has run out.
        if (used == bytes.size()) return std::nullopt;
        return bytes[used++];
    });
}

class VariableLengthTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(VariableLengthTest, WritesTheShortestFormAndReadsItBack) {
    const NumberCase& c = GetParam();
    std::vector<std::uint8_t> out;
    appendVariableLength(out, c.value);
    EXPECT_EQ(out, c.bytes);
    std::size_t used = 0;
    EXPECT_EQ(readAll(out, used), c.value);
    EXPECT_EQ(used, out.size());
}

// 0x80 splits into the groups 1 and 0, giving 81 00. A full 32 bits fill four groups and leave
// four bits for a fifth byte, hence the leading 0x8F.
INSTANTIATE_TEST_SUITE_P(
    Numbers, VariableLengthTest,
    ::testing::Values(NumberCase{"Zero", 0, {0x00}}, NumberCase{"OneByteMost", 0x7F, {0x7F}},
                      NumberCase{"TwoBytesLeast", 0x80, {0x81, 0x00}},
                      NumberCase{"FourBytesMost", 0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
                      NumberCase{"FullThirtyTwoBits", 0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}),
    test::CaseName{});

TEST(VariableLength, AnOverlongNumberKeepsItsLowThirtyTwoBits) {
    // The leading 1 lands at bit 35 and drops out of the 32 bits, leaving 5.
    const std::vector<std::uint8_t> bytes{0x81, 0x80, 0x80, 0x80, 0x80, 0x05};
    std::size_t used = 0;
    EXPECT_EQ(readAll(bytes, used), 5u);
    EXPECT_EQ(used, bytes.size());
}

TEST(VariableLength, ANumberCutOffByTheEndIsMissing) {
    const std::vector<std::uint8_t> bytes{0x81, 0x80};
    std::size_t used = 0;
    EXPECT_EQ(readAll(bytes, used), std::nullopt);
}

}  // namespace
}  // namespace chirpomat

/*
 * Runs trFormat over a table of patterns and compares the finished text. Each FormatCase becomes a
 * test of its own: the suite at the end feeds the rows to TrFormatTest, whose body picks a call by
 * the number of values. The rows cover holes at the edges, values that are empty or look like
 * holes, and counts of values that do not match the holes.
 */
#include "state/translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chirpomat {
namespace {

// Tests run in the C locale, where a pattern is its own translation, so
// these show how the holes are filled.
struct FormatCase {
    // gtest ends the test's name with this, so it must be unique in the table and hold no spaces
    // or punctuation.
    const char* name;
    const char* pattern;
    std::vector<std::string> values;
    std::string expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class TrFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TrFormatTest, FillsTheHolesInTurn) {
    const FormatCase& c = GetParam();
    std::string text;
    // A braced list has its length fixed in the source, so each count needs its own call; the last
    // branch reads three values and would leave out any beyond them.
    switch (c.values.size()) {
        case 0:
            text = trFormat(c.pattern, {});
            break;
        case 1:
            text = trFormat(c.pattern, {c.values[0]});
            break;
        case 2:
            text = trFormat(c.pattern, {c.values[0], c.values[1]});
            break;
        default:
            text = trFormat(c.pattern, {c.values[0], c.values[1], c.values[2]});
            break;
    }
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, TrFormatTest,
    ::testing::Values(
        FormatCase{"InOrder",
                   "-o {}: the folder {} does not exist",
                   {"a/b.asm", "a"},
                   "-o a/b.asm: the folder a does not exist"},
        FormatCase{"AtBothEnds",
                   "{}; in bar {}",
                   {"lost 1 note: 1 after-cut", "7"},
                   "lost 1 note: 1 after-cut; in bar 7"},
        FormatCase{"Adjacent", "{}{}", {"ab", "cd"}, "abcd"},
        // A file may be named "{}": a value is never searched for holes.
        FormatCase{"ValueLooksLikeAHole", "Cannot write {}: {}", {"{}", "x"}, "Cannot write {}: x"},
        FormatCase{"EmptyValue",
                   "'{}' is not a valid integer value",
                   {""},
                   "'' is not a valid integer value"},
        FormatCase{"TooFewValues", "{} and {}", {"one"}, "one and {}"},
        FormatCase{"TooManyValues", "only {}", {"one", "two"}, "only one"},
        FormatCase{"NoHoles", "Out of memory", {}, "Out of memory"}),
    [](const auto& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace chirpomat

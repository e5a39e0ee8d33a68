/*
 * Checks how trFormat puts values into the {} holes of a pattern and how trCount picks one of
 * three Russian word forms for a number. Both are driven by tables: each row holds the input and
 * the exact text expected. No translation is loaded, so the patterns come back in their own words.
 */
#include "base/translation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace chirpomat {
namespace {

// Tests run in the C locale, where a pattern is its own translation, so
// these show how the holes are filled and how the original counts.
struct FormatCase {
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
    // The values are passed as a braced list, whose length is fixed in the source, so each count
    // has a call of its own. The last branch reads three values and ignores more, so a row with
    // four would need another branch.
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

// The numbers of holes and values need not match: a hole without a value stays as {}, and a value
// without a hole is dropped.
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

struct CountCase {
    std::string name;
    std::int64_t count;
    std::string words;  // as the original writes it
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

// The last digit decides: 1 takes the first form, 2 to 4 the second, the rest the third. Numbers
// ending in 11 to 14 take the third whatever their last digit, so 21 and 101 take the first form
// but 11 and 111 the third.
const CountCase kCountCases[] = {
    {"one", 1, "1 нота"},
    {"two", 2, "2 ноты"},
    {"four", 4, "4 ноты"},
    {"five", 5, "5 нот"},
    {"zero", 0, "0 нот"},
    {"eleven", 11, "11 нот"},
    {"twelve", 12, "12 нот"},
    {"fourteen", 14, "14 нот"},
    {"twenty-one", 21, "21 нота"},
    {"twenty-two", 22, "22 ноты"},
    {"a hundred and eleven", 111, "111 нот"},
    {"a hundred and one", 101, "101 нота"},
};

class TrCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(TrCountTest, CountsInTheOriginalsThreeForms) {
    // The forms are passed in the order for one, few and many, and the chosen one has its hole
    // filled with the count.
    EXPECT_EQ(trCount("{} нота", "{} ноты", "{} нот", GetParam().count), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Counts, TrCountTest, ::testing::ValuesIn(kCountCases), test::CaseName{});

}  // namespace
}  // namespace chirpomat

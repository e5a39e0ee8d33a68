/*
 * Pins down small helpers with worked values: strict integer parsing, rounding of a fraction,
 * conversion between UTF-8 and cp1251, and the search for an equal bar. The number tests run a
 * table of cases through a loop and name the failing input. The bar test builds up a single list,
 * so its expected ids depend on the order of the appends.
 */
#include <gtest/gtest.h>

#include "state/cp1251.h"
#include "state/errors.h"
#include "state/exact_math.h"
#include "state/pattern_list.h"

namespace chirpomat {
namespace {

TEST(ParseInteger, AcceptsSignAndDigitsWithin32Bits) {
    struct Case {
        const char* text;
        int value;
    };
    for (const Case& c :
         {Case{"0", 0}, Case{"19797", 19797}, Case{"-5", -5}, Case{"+7", 7},
          Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}, Case{"007", 7}}) {
        EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
    }
}

TEST(ParseInteger, RefusesAnythingElseWithTheText) {
    for (const char* text : {"", "abc", " 1", "1 ", "1.5", "-", "2147483648", "0x10", "--1"}) {
        try {
            parseInteger(text);
            FAIL() << "accepted '" << text << "'";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    struct Case {
        std::int64_t num, den, result;
    };
    // Evenness counts only in a tie: 5/2 is 2.5 and goes down to 2, 7/2 is 3.5 and goes up to 4.
    // Otherwise the nearest wins, so 1600/118, about 13.56, gives 14.
    for (const Case& c : {Case{5, 2, 2}, Case{7, 2, 4}, Case{1, 2, 0}, Case{3, 2, 2},
                          Case{-5, 2, -2}, Case{-7, 2, -4}, Case{1600, 118, 14},
                          Case{16000, 118, 136}, Case{14, 10, 1}, Case{16, 10, 2}}) {
        EXPECT_EQ(roundHalfEven(c.num, c.den), c.result) << c.num << "/" << c.den;
    }
}

TEST(Cp1251, RoundTripsCyrillicAndRefusesWhatItCannotHold) {
    const std::string text = "Все барабаны";
    const auto bytes = utf8ToCp1251(text);
    ASSERT_TRUE(bytes);
    // One byte for each of the twelve characters; in UTF-8 the eleven letters take two each, 23
    // bytes with the space.
    EXPECT_EQ(bytes->size(), 12u);
    EXPECT_EQ(cp1251ToUtf8(*bytes), text);
    EXPECT_FALSE(utf8ToCp1251("日本"));
    EXPECT_EQ(utf8ToCp1251Lossy("a日b"), "a?b");
}

std::vector<TRow> bar(std::initializer_list<std::int32_t> periods, std::int32_t note = 0) {
    std::vector<TRow> rows;
    for (const auto p : periods) rows.push_back(TRow{p, note, 0});
    return rows;
}

TEST(PatternList, FindsTheOldestEqualBarByPeriodsOnly) {
    PatternList list;
    list.append(bar({1, 2, 3}), 0);
    list.append(bar({4, 5, 6}), 1);
    EXPECT_EQ(list.findEqual(bar({4, 5, 6}, 99)), 1) << "notes are not compared";
    EXPECT_EQ(list.findEqual(bar({1, 2, 4})), -1);
    // Two bars are in already, so the bar made from i gets id i + 2: {510, 500, 500} comes from i
    // = 500 and is 502.
    for (int i = 0; i < 1000; ++i) list.append(bar({i + 10, i, i}), 2);
    EXPECT_EQ(list.findEqual(bar({510, 500, 500})), 502);
    EXPECT_EQ(list.findEqualLinear(bar({510, 500, 500})), 502);
    EXPECT_EQ(list[502].id, 502);
    list.clear();
    EXPECT_EQ(list.findEqual(bar({1, 2, 3})), -1);
}

}  // namespace
}  // namespace chirpomat

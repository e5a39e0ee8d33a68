/*
 * Checks the number and text helpers at their edges: parsing 32-bit integers, rounding a quotient,
 * and converting between UTF-8 and CP1251.
 */
#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "base/errors.h"
#include "base/exact_math.h"

namespace chirpomat {
namespace {

// Both ends of the range are accepted, and leading zeros do not mean octal: 007 is 7.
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
    // 2147483648 is one past the largest value, so it must be refused and not wrap round.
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
    // 5/2 is 2.5 and goes down to 2, while 7/2 is 3.5 and goes up to 4. 1600/118 is about 13.56,
    // no tie, and gives 14.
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
    // One byte for each of the 12 characters, the space included.
    EXPECT_EQ(bytes->size(), 12u);
    EXPECT_EQ(cp1251ToUtf8(*bytes), text);
    EXPECT_FALSE(utf8ToCp1251("日本"));
    // The three UTF-8 bytes of the character become a single question mark.
    EXPECT_EQ(utf8ToCp1251Lossy("a日b"), "a?b");
}

}  // namespace
}  // namespace chirpomat

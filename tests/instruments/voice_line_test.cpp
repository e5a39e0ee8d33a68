/*
 * Checks how the text of a voice line becomes five numbers, and how a list of such texts becomes
 * the lines of an instrument. Single lines go through parseVoiceLine as a table of cases. Whole
 * lists go through storeVoiceLines, which fills the instrument, and readEditorLines, which also
 * reports the fate of each text.
 */
#include "instruments/voice_line.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "support/case_names.h"

namespace chirpomat {
namespace {

struct LineCase {
    const char* name;
    const char* text;
    VoiceLine line;  // given in the text's own order: shift, minvel, pitchbyte, delay, maxlen
};

// GoogleTest finds this by its name and argument type, and prints the case's name in a failure.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class VoiceLineReading : public ::testing::TestWithParam<LineCase> {};

TEST_P(VoiceLineReading, StoresTheNumbersTheEditorReads) {
    // The parser works on single-byte characters, so the text is converted first; that makes я the
    // one byte 255.
    const auto bytes = utf8ToCp1251(GetParam().text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(parseVoiceLine(*bytes), GetParam().line) << GetParam().text;
}

// Each character of a number counts as its code minus 48, and the fifth number also takes in a
// blank or a letter: "10 " gives 10 * 10 + (32 - 48) = 84. A percent sign ends it, so "5%junk" is
// 5. Numbers wrap at 32 bits: 5000000000 - 4294967296 = 705032704.
INSTANTIATE_TEST_SUITE_P(
    Editor, VoiceLineReading,
    ::testing::Values(
        LineCase{"AllZero", "0.0.0.0.0", {0, 0, 0, 0, 0}},
        LineCase{"NegativeShift", "-6.0.0.0.1", {-6, 0, 0, 0, 1}},
        LineCase{"MinusInsideANumberNegatesIt", "1-2.3.4.5.6", {-12, 3, 4, 5, 6}},
        LineCase{"TwoMinusesAreOne", "--3.0.0.0.0", {-3, 0, 0, 0, 0}},
        LineCase{"EmptyFieldIsZero", "10..2.3.4", {10, 0, 2, 3, 4}},
        LineCase{"EveryField", "0.60.1.0.10", {0, 60, 1, 0, 10}},
        LineCase{"TrailingBlankCountsInTheLastNumber", "0.60.1.0.10 ", {0, 60, 1, 0, 84}},
        LineCase{"AnyCharacterSeparates", "1 2,3x4.5%junk", {1, 2, 3, 4, 5}},
        LineCase{"MissingFieldsAreZero", "12.34.56", {12, 34, 56, 0, 0}},
        LineCase{"OneLongNumber", "123456789", {123456789, 0, 0, 0, 0}},
        LineCase{"WrapsAt32Bits", "5000000000.0.0.0.0", {705032704, 0, 0, 0, 0}},
        LineCase{"LetterInTheLastNumberCountsByItsCode", "0.0.0.0.я", {0, 0, 0, 0, 255 - 48}}),
    test::CaseName{});

std::vector<std::string> lines(std::initializer_list<const char*> texts) {
    return {texts.begin(), texts.end()};
}

TEST(StoreVoiceLines, SkipsShortLinesAndKeepsSixteen) {
    Instrument inst;
    // A line needs nine characters, the length of "0.0.0.0.0": the text of eight digits is
    // skipped, and the lines kept close up without a gap.
    storeVoiceLines(inst, lines({"1.2.3.4", "", "2.0.0.0.0", "12345678", "3.0.0.0.0"}));
    ASSERT_EQ(inst.lastLine, 1);
    EXPECT_EQ(inst.lines[0].shift, 2);
    EXPECT_EQ(inst.lines[1].shift, 3);

    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i) many.push_back(std::to_string(i) + ".0.0.0.0.");
    storeVoiceLines(inst, many);
    ASSERT_EQ(inst.lastLine, 15);
    EXPECT_EQ(inst.lines[15].shift, 15);

    // With nothing kept, lastLine is -1, and the sixteen lines stored before no longer count.
    storeVoiceLines(inst, lines({"short", ""}));
    EXPECT_EQ(inst.lastLine, -1);
}

// What a person is warned of: the lines ignored, and those whose missing
// numbers were read as 0.
TEST(ReadEditorLines, TellsWhatBecameOfEachLine) {
    // "10.20.30.4." and "1.2.3.4.%x" have nothing to read as a fifth number and count as
    // completed, while the empty second field of "10..2.3.4" lies between separators and counts as
    // stored.
    std::vector<std::string> texts = {"1.2.3",       "",          "0.0.0.0.0",
                                      "12.34.56.78", "123456789", "10.20.30.4.",
                                      "1.2.3.4.%x",  "10..2.3.4", "0.0.0.0.0 "};
    // Seven voice lines so far; nine more make sixteen, and one past them.
    while (texts.size() < 18) texts.push_back("5.0.0.0.0");
    texts.push_back("6.0.0.0.0");
    using enum EditorLineFate;
    const std::vector<EditorLineFate> expected = {
        tooShort, tooShort, stored, completed, completed,    completed, completed,
        stored,   stored,   stored, stored,    stored,       stored,    stored,
        stored,   stored,   stored, stored,    beyondTheLast};
    std::vector<EditorLineFate> fates;
    for (const EditorLine& line : readEditorLines(texts)) fates.push_back(line.fate);
    EXPECT_EQ(fates, expected);
    EXPECT_EQ(readEditorLines(texts)[4].line, (VoiceLine{.shift = 123456789}));
}

TEST(StoreVoiceLines, CountsCharactersInTheFilesCodePage) {
    Instrument inst;
    // Eight Cyrillic letters are sixteen bytes of UTF-8 but eight characters.
    storeVoiceLines(inst, lines({"абвгдежз"}));
    EXPECT_EQ(inst.lastLine, -1);
}

}  // namespace
}  // namespace chirpomat

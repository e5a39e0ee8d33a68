/*
 * Checks that the assembler text of a converted song is read into the right ConvertedSong, and
 * that damaged text is refused with the line and the reason. Most of it rests on a pair that must
 * agree: twoBarSong builds a small song as text, and twoBarModel builds the same song by hand as
 * the expected result. The tests for damage change or cut that text and compare the error raised,
 * while the test on the application converts a real note and reads back the file it wrote. A
 * change to twoBarSong therefore shifts the expected model and the line numbers of the malformed
 * cases.
 */
#include "song/asm_reader.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/app_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"
#include "support/song_printing.h"

namespace chirpomat {
namespace {

using ::testing::HasSubstr;

// Lines joined as Chirpomat ends them.
std::string crlfLines(std::initializer_list<std::string_view> lines) {
    // The views may point into temporary strings, as with the b + "..." arguments below. Those
    // live until the full expression ends, and by then this function has copied them into text.
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Two patterns of 16 rows and two bars: voice 1 plays both patterns, the
// others the second twice. Line numbers in the cases below refer to it:
// fpat0 on line 1, fpat1 on 6, ch1 on 10, chK on 10 + 4 (K - 1), the last
// 65535 on 73 and the closing blank line on 74.
std::string twoBarSong(std::string_view byteDirective, std::string_view wordDirective) {
    const std::string b = "   " + std::string(byteDirective) + " ";
    const std::string w = "   " + std::string(wordDirective) + " ";
    // A row line holds the period's low, middle and high byte, then the pitch byte, the number of
    // rows and the note. The rows of a pattern add up to the same length, 4 + 12 in fpat0 and 16
    // in fpat1. The bytes 254,255,255 come one short of the 255,255,255 that ends a pattern, so
    // the reader has to compare all three.
    std::string text =
        crlfLines({"fpat0:;0", b + "140,28,2,-3,4,18", b + "0,0,0,0,12,255",
                   b + "255,255,255,0,0,0", "", "fpat1:;1", b + "254,255,255,0,16,-128",
                   b + "255,255,255,0,0,0", "", "ch1:", w + "fpat0;0", w + "fpat1;1", w + "65535"});
    for (int voice = 2; voice <= 16; ++voice) {
        text += crlfLines(
            {"ch" + std::to_string(voice) + ":", w + "fpat1;1", w + "fpat1;1", w + "65535"});
    }
    return text + crlfLines({"   "});
}

// The periods are worked out here from their bytes, apart from the reader: 2 * 65536 + 28 * 256 +
// 140 is 138380, and 254,255,255 gives 16777214. Fields left out of a run keep their defaults,
// which match the zeros in the text.
ConvertedSong twoBarModel() {
    ConvertedSong song;
    song.patterns = {
        SongPattern{.id = 0,
                    .bar = 0,
                    .runs = {RowRun{.period = 2 * 65536 + 28 * 256 + 140,
                                    .pitchbyte = -3,
                                    .rows = 4,
                                    .note = 18},
                             RowRun{.rows = 12, .note = 255}}},
        SongPattern{
            .id = 1, .bar = 1, .runs = {RowRun{.period = 16777214, .rows = 16, .note = -128}}},
    };
    // The lists hold pattern numbers, one for each bar, and index 0 stands for voice 1. The fill
    // has to come first, or it would overwrite voice 1's own list.
    song.orders.fill({1, 1});
    song.orders[0] = {0, 1};
    return song;
}

TEST(AsmReaderTest, BothDirectiveFormsReadToTheSameSong) {
    const ConvertedSong expected = twoBarModel();
    EXPECT_EQ(readConvertedSong(twoBarSong("db", "dw"), "music.asm"), expected);
    EXPECT_EQ(readConvertedSong(twoBarSong(".byte", ".word"), "music.asm"), expected);
    EXPECT_EQ(expected.barCount(), 2u);
    EXPECT_EQ(expected.patterns[0].rowCount(), 16);
}

TEST(AsmReaderTest, LinesEndingInLineFeedAloneReadAsWell) {
    std::string text = twoBarSong("db", "dw");
    std::erase(text, '\r');
    EXPECT_EQ(readConvertedSong(text, "music.asm"), twoBarModel());
}

TEST(AsmReaderTest, AByteOrderMarkAtTheStartIsPassedOver) {
    const std::string marked = "\xEF\xBB\xBF" + twoBarSong("db", "dw");
    EXPECT_EQ(readConvertedSong(marked, "music.asm"), twoBarModel());
    // The mark is no line of its own: faults are named on the lines they are.
    std::string broken = marked;
    broken.replace(broken.find("fpat1;1"), 7, "fpat9;1");
    try {
        readConvertedSong(broken, "music.asm");
        FAIL() << "a list naming no pattern was read";
    } catch (const SongFormatError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("music.asm:12: "));
    }
}

// The sixteen lists must be there even when empty, each closed by its 65535. With no pattern to
// read, the result equals a default ConvertedSong.
TEST(AsmReaderTest, SongWithoutBarsHasEmptyListsAndNoPatterns) {
    std::string text;
    for (int voice = 1; voice <= 16; ++voice) {
        text += crlfLines({"ch" + std::to_string(voice) + ":", "   dw 65535"});
    }
    const ConvertedSong song = readConvertedSong(text + crlfLines({"   "}), "music.asm");
    EXPECT_EQ(song, ConvertedSong{});
    EXPECT_EQ(song.barCount(), 0u);
}

TEST(AsmReaderTest, LoadNamesTheFileAsItWasGiven) {
    test::ScratchDir dir;
    std::filesystem::create_directory("out");
    std::string text = twoBarSong("db", "dw");
    text.replace(text.find("fpat1;1"), 7, "fpat9;1");
    test::writeBytes("out/music.asm", test::Bytes(text.begin(), text.end()));
    try {
        loadConvertedSong("out/music.asm");
        FAIL() << "a list naming no pattern was read";
    } catch (const SongFormatError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("out/music.asm:12: "));
    }
    // A file that cannot be opened gives IoError, not the SongFormatError that stands for bad
    // content.
    EXPECT_THROW(loadConvertedSong("missing.asm"), IoError);
}

// A file cut short anywhere, as by a full disk or an interrupted copy, must
// be refused with a line inside it, never read past its end.
TEST(AsmReaderTest, EveryCutShortFileIsRefusedWithinIt) {
    const std::string text = twoBarSong("db", "dw");
    // The last 65535 is where the song is complete. What follows, a line ending and a blank line,
    // may be missing, as the check after the loop shows.
    const std::size_t lastEntryEnd = text.rfind("65535") + 5;
    for (std::size_t size = 0; size < lastEntryEnd; ++size) {
        const std::string cut = text.substr(0, size);
        try {
            readConvertedSong(cut, "music.asm");
            ADD_FAILURE() << "read the first " << size << " bytes";
        } catch (const SongFormatError& e) {
            const std::size_t lines = std::count(cut.begin(), cut.end(), '\n');
            // "music.asm:" is 10 characters long, so the number starts at position 10 and stoul
            // stops at the colon after it. The highest line allowed is the count of line feeds
            // plus one: a cut right after a line feed may be reported on the empty line that
            // follows.
            const std::size_t line = std::stoul(std::string(e.what()).substr(10));
            EXPECT_LE(line, lines + 1) << e.what();
        }
    }
    EXPECT_EQ(readConvertedSong(text.substr(0, lastEntryEnd), "music.asm"), twoBarModel());
}

// The pitch bytes at the ends of what the writer gives, as it writes them:
// the song read back from a real music.asm is the one converted.
class WrittenSongTest : public test::AppTest {};

TEST_F(WrittenSongTest, ReadsBackThePitchBytesTheWriterWrites) {
    // Note 45 held through a bar, 16 rows at step 24.
    openWithStep24(test::cat({{0x00, 0x90, 45, 0x40}, test::vlq(4 * 96), {0x80, 45, 0x40}}));
    for (const ByteDirectives form : {ByteDirectives::db, ByteDirectives::dotByte}) {
        // -128 and 255 are the ends of the range the reader accepts. -1 and 255 are the same eight
        // bits, so the file and the reader must keep the number as written and not reduce it to a
        // byte.
        for (const int pitchByte : {-128, -1, 255}) {
            SCOPED_TRACE(std::to_string(pitchByte) +
                         (form == ByteDirectives::db ? " db" : " .byte"));
            app.controls().byteDirectives = form;
            app.editInstrument(0);
            // The pitch byte is the third of a voice line's five numbers. The other four stay 0,
            // so it is the one number that varies between the conversions of either form.
            app.controls().voiceLinesText = {"0.0." + std::to_string(pitchByte) + ".0.0"};
            ASSERT_TRUE(run(&Application::convert)) << lastError();
            // Checks the text itself before reading it back, since a writer and a reader sharing
            // the same mistake would still agree with each other. Key 45 is written as 21.
            ASSERT_THAT(test::readText("music.asm"),
                        HasSubstr("," + std::to_string(pitchByte) + ",16,21\r\n"));
            const ConvertedSong read = loadConvertedSong("music.asm");
            EXPECT_EQ(read, *app.convertedSong());
            ASSERT_FALSE(read.patterns.empty());
            EXPECT_EQ(read.patterns[0].runs.front().pitchbyte, pitchByte);
        }
    }
}

// A change to the two-bar song and where and how the reader must refuse it.
struct MalformedCase {
    // Only the first match of find is changed. Where the same text occurs more than once, a case
    // includes its neighbours: the end of fpat1 is found by the ch1: after it, the end of fpat0 by
    // the label fpat1.
    const char* name;
    const char* find;     // the first place changed
    const char* replace;  // what it becomes; null: the file ends before it
    int line;             // the line the message names
    const char* message;  // what the message says after "music.asm:LINE: "
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

const MalformedCase kMalformed[] = {
    {"WordWhereANumberStands", "140,28", "140,x28", 2, "expected a number, found \"x28\""},
    {"FiveNumbers", "140,28,2,-3,4,18", "140,28,2,-3,4", 2,
     "expected six numbers after db, found 5"},
    {"SevenNumbers", "0,0,0,0,12,255", "0,0,0,0,12,255,1", 3,
     "expected six numbers after db, found 7"},
    {"NoNumbers", "   db 0,0,0,0,12,255", "   db", 3, "expected six numbers after db, found 0"},
    {"TrailingComma", "0,0,0,0,12,255", "0,0,0,0,12,", 3, "expected a number, found \"\""},
    {"PeriodByteOutsideItsByte", "140,28", "140,256", 2,
     "expected the period's middle byte from 0 to 255, found 256"},
    {"NegativePeriodByte", "140,28", "-1,28", 2,
     "expected the period's low byte from 0 to 255, found -1"},
    {"NoteBelowASignedByte", "4,18", "4,-129", 2, "expected a note from -128 to 255, found -129"},
    {"PitchByteAboveAByte", "-3,4", "256,4", 2,
     "expected a pitch byte from -128 to 255, found 256"},
    {"NumberBeyondSixtyFourBits", "140,28", "99999999999999999999999,28", 2,
     "expected the period's low byte from 0 to 255, found 99999999999999999999999"},
    {"RunOfNoRows", "0,0,0,0,12,255", "0,0,0,0,0,255", 3,
     "expected a run of rows from 1 to 255, found 0"},
    {"RunLongerThanAByte", "0,0,0,0,12,255", "0,0,0,0,256,255", 3,
     "expected a run of rows from 1 to 255, found 256"},
    {"TerminatorPeriodWithOtherBytes", "255,255,255,0,0,0", "255,255,255,0,1,0", 4,
     "expected 255,255,255,0,0,0: the period bytes 255,255,255 end fpat0"},
    {"FileEndsInsideAPattern", "   db 255,255,255,0,0,0\r\n\r\nch1:", nullptr, 8,
     "expected db 255,255,255,0,0,0 to end fpat1, found the end of the file"},
    {"PatternRunsIntoTheNextLabel", "   db 255,255,255,0,0,0\r\n\r\nfpat1", "\r\nfpat1", 5,
     "expected a row line of fpat0 or db 255,255,255,0,0,0 to end it, found \"fpat1:;1\""},
    {"PatternsOfDifferentLengths", "0,16,-128", "0,15,-128", 8,
     "fpat1 lasts 15 rows, expected 16 as fpat0"},
    {"FirstPatternNotNumberedZero", "fpat0:;0", "fpat1:;0", 1,
     "expected fpat0:;BAR or ch1:, found \"fpat1:;0\""},
    {"PatternNumberSkipped", "fpat1:;1", "fpat2:;1", 6,
     "expected fpat1:;BAR or ch1:, found \"fpat2:;1\""},
    {"PatternLabelWithoutItsBar", "fpat1:;1", "fpat1:", 6,
     "expected fpat1:;BAR or ch1:, found \"fpat1:\""},
    {"DirectiveFormsMixed", "   db 0,0,0,0,12,255", "   .byte 0,0,0,0,12,255", 3,
     "expected db as on line 2, found .byte"},
    {"WordsInsideAPattern", "   db 140,28,2,-3,4,18", "   dw 140", 2,
     "expected a row line of fpat0 or db 255,255,255,0,0,0 to end it, found \"dw 140\""},
    {"OrderEntryNamingNoPattern", "   dw fpat1;1\r\n   dw 65535", "   dw fpat7;1\r\n   dw 65535",
     12, "\"fpat7;1\" names no pattern: the file has fpat0 to fpat1"},
    {"OrderEntryWithAnotherBar", "fpat0;0", "fpat0;3", 11,
     "expected fpat0;0, the bar its label gives, found \"fpat0;3\""},
    {"OrderEntryAsANumber", "   dw fpat0;0", "   dw 1234", 11,
     "expected fpatN;BAR or 65535 after dw, found \"1234\""},
    {"VoiceLabelOutOfOrder", "ch2:", "ch3:", 14, "expected ch2:, found \"ch3:\""},
    {"PatternLabelAmongTheOrderLists", "ch2:", "fpat2:;1\r\n   db 0,0,0,0,16,0", 14,
     "expected ch2: (the patterns come before the order lists), found \"fpat2:;1\""},
    {"ListWithoutItsEnd", "   dw 65535\r\nch2:", "ch2:", 13,
     "expected dw fpatN;BAR or dw 65535 to close ch1's list, found \"ch2:\""},
    {"FileEndsInsideTheLastList", "   dw 65535\r\n   \r\n", nullptr, 73,
     "expected dw 65535 to close ch16's list, found the end of the file"},
    {"FewerThanSixteenLists", "ch16:", nullptr, 70, "expected ch16:, found the end of the file"},
    {"ListsOfDifferentLengths", "ch2:\r\n   dw fpat1;1\r\n", "ch2:\r\n", 16,
     "expected 2 entries in ch2's list as in ch1's, found 1"},
    {"TextAfterTheLists", "   dw 65535\r\n   \r\n", "   dw 65535\r\n   \r\nnop\r\n", 75,
     "expected the end of the file after ch16's list, found \"nop\""},
    {"EmptyFile", "fpat0:;0", nullptr, 1, "expected fpat0:;BAR or ch1:, found the end of the file"},
    {"ControlBytesShownEscaped", "140,28", "\x01\x02,28", 2,
     "expected a number, found \"\\x01\\x02\""},
    {"LongWordShownCut", "140,28", "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij,28", 2,
     "expected a number, found \"abcdefghijabcdefghijabcdefghijabcdefghij...\""},
};

class MalformedAsmTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedAsmTest, IsRefusedNamingTheLine) {
    const MalformedCase& c = GetParam();
    std::string text = twoBarSong("db", "dw");
    const std::size_t at = text.find(c.find);
    // Stops with the missing text named if twoBarSong has changed and a case no longer fits it.
    // Going on with npos would make resize or replace throw instead.
    ASSERT_NE(at, std::string::npos) << c.find;
    if (c.replace == nullptr) {
        text.resize(at);
    } else {
        text.replace(at, std::string_view(c.find).size(), c.replace);
    }
    try {
        readConvertedSong(text, "music.asm");
        FAIL() << "read without complaint:\n" << text;
    } catch (const SongFormatError& e) {
        // The whole message is compared, so rewording an error in the reader means changing its
        // case in the table as well.
        EXPECT_EQ(std::string(e.what()),
                  "music.asm:" + std::to_string(c.line) + ": " + std::string(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedAsmTest, ::testing::ValuesIn(kMalformed),
                         test::CaseName{});

}  // namespace
}  // namespace chirpomat

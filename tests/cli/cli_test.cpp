#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "support/midi_bytes.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST_F(CliTest, OpenListsInstrumentsStepsAndSpeed) {
    const Result r = run("open song.mid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\tAcoustic Grand Piano\n164\t[D] Bass Drum 1\n"
              "steps: 1 2 3 4 6 8 12 16 24 32 48 96\nstep: 16\n"
              "Скорость:  98% от оригинала\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, ConvertPrintsStatisticsAndTheReport) {
    const Result r = run("convert song.mid --db");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\tAcoustic Grand Piano  -  1\\1\n164\t[D] Bass Drum 1  -  0\n"
              "Влезло всё:\n1 тактов\n160 байт\n2 секунд\n");
    EXPECT_THAT(readText("music.asm"), StartsWith("fpat0:;0\r\n   db "));
    EXPECT_EQ(readText("set.txt"), "19797\r\n0\r\n");
}

TEST_F(CliTest, OptionsActAsTheControlsWould) {
    const Result r = run("convert song.mid --step 24 --transpose 24 --budget 40000 --byte "
                         "--voices 0=0.0.0.0.0,12.0.0.0.0 --off 164");
    ASSERT_EQ(r.status, 0) << r.err;
    // Two lines: one voice each, so per note the counts stay 1.
    EXPECT_EQ(r.out, "0\tAcoustic Grand Piano  -  1\\1\n164\t[D] Bass Drum 1  -  0\n"
                     "Влезло всё:\n1 тактов\n100 байт\n1 секунд\n");
    EXPECT_EQ(readText("set.txt"), "40000\r\n1\r\n");
    EXPECT_THAT(readText("music.asm"), HasSubstr("fpat1:;0\r\n   .byte 228,23,0,0,16,72\r\n"));
}

TEST_F(CliTest, TemplatesComeFromTheLibrary) {
    writeBytes("templates.txt",
               {'*', 'T',  'w',  'o', '\r', '\n', '0', '.', '0', '.', '0', '.', '0',  '.',
                '0', '\r', '\n', '7', '.',  '0',  '.', '0', '.', '0', '.', '0', '\r', '\n'});
    Result r = run("convert song.mid --template 0=Two");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n172 байт\n")) << "the template's second line plays too";

    r = run("convert song.mid --template 0=Three");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("Three"));
}

TEST_F(CliTest, FailuresGoToStandardErrorWithStatusOne) {
    Result r = run("convert song.mid --budget abc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "'abc' is not a valid integer value\n");
    EXPECT_EQ(readText("set.txt"), "abc\r\n1\r\n");

    r = run("open missing.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "File not found\n");
}

TEST_F(CliTest, MessagesAlongTheWayGoToStandardError) {
    Bytes song = readBytes("song.mid");
    song[17] = 'X';
    writeBytes("odd.mid", song);
    const Result r = run("convert odd.mid");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "MTrX не то\nMTrX не то\n");
    EXPECT_THAT(r.out, HasSubstr("Влезло всё:"));
}

TEST_F(CliTest, MalformedCommandLinesExitWithTwo) {
    for (const char* args :
         {"open", "convert song.mid extra", "convert", "convert song.mid --bogus",
          "convert song.mid --step", "convert song.mid --off 256", "convert song.mid --on -1",
          "convert song.mid --offset 100", "convert song.mid --voices 3",
          "convert song.mid --db --byte"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
    const Result r = run("convert song.mid --step 7");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("1 2 3 4 6 8 12 16 24 32 48 96"));
}

TEST_F(CliTest, HelpAndVersion) {
    Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("convert"));
    r = run("convert --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("--takeover"));
    r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("chirpomat 1.0"));
}

}  // namespace
}  // namespace chirpomat::test

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace chirpomat::test {
namespace {

// The English texts are the originals, so an English locale must print them
// byte for byte as the C locale does; a catalogue entry that drifted from
// its original shows up here.
struct EnglishRun {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const EnglishRun& r, std::ostream* os) { *os << r.name; }

class EnglishLocaleTest : public CliTest, public ::testing::WithParamInterface<EnglishRun> {};

bool haveEnglishLocale() {
    const locale_t english = ::newlocale(LC_MESSAGES_MASK, "en_US.UTF-8", nullptr);
    if (english == nullptr) return false;
    ::freelocale(english);
    return true;
}

TEST_P(EnglishLocaleTest, PrintsTheOriginalTexts) {
    if (!haveEnglishLocale()) GTEST_SKIP() << "no en_US.UTF-8 locale on this system";
    const std::vector<std::string>& args = GetParam().args;
    const Result original = runProgram(args, std::vector<std::string>{"LC_ALL=C"});
    const Result english =
        runProgram(args, std::vector<std::string>{"LANG=en_US.UTF-8", "LANGUAGE=en"});
    EXPECT_EQ(english.status, original.status);
    EXPECT_EQ(english.out, original.out);
    EXPECT_EQ(english.err, original.err);
    // The run said something, so the comparison compared texts.
    EXPECT_NE(original.out + original.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EnglishLocaleTest,
    ::testing::Values(
        EnglishRun{"Help", {"--help"}}, EnglishRun{"ConvertHelp", {"convert", "--help"}},
        EnglishRun{"RenderHelp", {"render", "--help"}},
        EnglishRun{"MergeHelp", {"merge", "--help"}},
        EnglishRun{"MissingSong", {"convert", "missing.mid"}},
        EnglishRun{"BadInstrument", {"convert", "song.mid", "--off", "300"}},
        EnglishRun{"BadInteger", {"convert", "song.mid", "--budget", "12x"}},
        EnglishRun{"MissingOutputFolder", {"convert", "song.mid", "-o", "none/music.asm"}},
        EnglishRun{"UnknownPictureType", {"convert", "song.mid", "--picture", "song.gif"}},
        EnglishRun{"NotAConvertedSong", {"render", "song.mid", "-o", "song.wav"}},
        EnglishRun{"NotFormat1", {"merge", "song.mid", "merged.mid"}}),
    [](const auto& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace chirpomat::test

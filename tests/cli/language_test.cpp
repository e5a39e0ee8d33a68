// The language of the texts follows the locale as gettext reads it: English
// under an English locale, the original texts byte for byte otherwise. A
// Russian locale changes only the texts written in English
// (russian_locale_test.cpp), which a conversion that loses nothing never shows.
#include <gmock/gmock.h>

#include <ostream>
#include <sstream>

#include "cli_fixture.h"
#include "support/case_names.h"
#include "support/texts.h"

namespace chirpomat::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct LanguageCase {
    std::string name;
    std::vector<std::string> environment;  // the whole environment of the run
    bool english;                          // whether the texts come out in English
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

const LanguageCase kLanguageCases[] = {
    {"no locale at all", {}, false},
    {"the C locale", {"LC_ALL=C"}, false},
    {"the POSIX locale", {"LANG=POSIX"}, false},
    {"Russian", {"LANG=ru_RU.UTF-8"}, false},
    // gettext leaves LANGUAGE unread in the C locale.
    {"LANGUAGE alone", {"LANGUAGE=en"}, false},
    {"LC_ALL over an English LANG", {"LANG=en_US.UTF-8", "LC_ALL=C"}, false},
    {"an English LANG", {"LANG=en_US.UTF-8"}, true},
    {"English messages in a C locale otherwise", {"LC_MESSAGES=en_US.UTF-8"}, true},
};

// `out` without the instrument rows ("index<TAB>name - count"): instrument
// names are the table's own and are never translated.
std::string withoutInstrumentRows(const std::string& out) {
    std::istringstream lines(out);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find('\t') == std::string::npos) kept += line + '\n';
    }
    return kept;
}

class LanguageTest : public CliTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, ReportsAndListsInTheLocalesLanguage) {
    const LanguageCase& c = GetParam();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"open", "song.mid"},
                                                 std::vector<std::string>{"convert", "song.mid"}}) {
        SCOPED_TRACE(args[0]);
        const Result original = runProgram(args, std::vector<std::string>{});
        const Result result = runProgram(args, c.environment);
        ASSERT_EQ(result.status, 0) << result.err;
        if (!c.english) {
            EXPECT_EQ(result.out, original.out);
            EXPECT_EQ(result.err, original.err);
            continue;
        }
        EXPECT_NE(result.out, original.out);
        EXPECT_FALSE(hasCyrillic(withoutInstrumentRows(result.out))) << result.out;
        EXPECT_THAT(result.out, HasSubstr(args[0] == "open" ? "Speed:" : "fitted:"));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, LanguageTest, ::testing::ValuesIn(kLanguageCases),
                         test::CaseName{});

TEST_F(LanguageTest, ErrorOfTheConversionIsTranslatedToo) {
    const std::vector<std::string> args{"convert", "song.mid", "--step", "1", "--start-bar", "0"};
    // Step 1 at division 96 gives 384 rows a bar, which fit; a song of
    // division 1000 at step 1 gives 4000, which do not.
    writeBytes("fine.mid", smf(0, 1000, {pianoAndDrumTrack()}));
    const Result original =
        runProgram({"convert", "fine.mid", "--step", "1"}, std::vector<std::string>{});
    const Result english = runProgram({"convert", "fine.mid", "--step", "1"},
                                      std::vector<std::string>{"LANG=en_US.UTF-8"});
    EXPECT_EQ(english.status, original.status);
    EXPECT_THAT(original.err, HasSubstr("слишком мелкий"));
    EXPECT_THAT(english.err, HasSubstr("is too fine"));
    EXPECT_THAT(english.err, Not(HasSubstr("слишком")));
}

}  // namespace
}  // namespace chirpomat::test

#include "state/loss_reasons.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <set>
#include <string>

#include "base/translation.h"
#include "support/case_names.h"
#include "support/texts.h"

namespace chirpomat {
namespace {

// A name a script can match: lower-case Latin letters in words joined by '-'.
bool isReportName(std::string_view name) {
    if (name.empty() || name.front() == '-' || name.back() == '-') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// Each row says everything, and says it of its reason alone: a name or a text
// two reasons share would hide which one it was, and so would a mark.
TEST(LossReasons, EveryReasonHasEveryFieldOfItsOwn) {
    std::set<std::string> names;
    std::set<std::string> texts;
    std::set<MarkShape> marks;
    for (const LossReasonRow& row : kLossReasons) {
        const std::string name = row.name == nullptr ? "" : row.name;
        SCOPED_TRACE(name);
        EXPECT_TRUE(isReportName(name));
        ASSERT_NE(row.text, nullptr);
        EXPECT_TRUE(test::hasCyrillic(row.text)) << "the window's texts are Russian";
        EXPECT_TRUE(names.insert(name).second) << "a name of its own";
        EXPECT_TRUE(texts.insert(row.text).second) << "a text of its own";
        EXPECT_LE(static_cast<int>(row.mark), static_cast<int>(MarkShape::circle));
        if (row.mark != MarkShape::none) {
            EXPECT_TRUE(marks.insert(row.mark).second) << "a mark of its own";
        }
        // A lost voice line has a place in the picture, so it needs a mark
        // there; a note only counted has none to put one at.
        EXPECT_EQ(row.mark == MarkShape::none, row.unit == LossUnit::note);
    }
}

TEST(LossReasons, ReportOrderListsEachReasonOnce) {
    std::set<LossReason> listed(kLossReasonsInReportOrder.begin(), kLossReasonsInReportOrder.end());
    EXPECT_EQ(listed.size(), kLossReasons.size());
    for (std::size_t place = 0; place < kLossReasonsInReportOrder.size(); ++place) {
        EXPECT_EQ(lossReasonRow(kLossReasonsInReportOrder[place]).reportPlace,
                  static_cast<int>(place));
    }
}

// The row of a reason is the reason's own, whichever way it is looked up.
TEST(LossReasons, RowOfAReasonIsItsOwn) {
    for (const LossReasonRow& row : kLossReasons) {
        EXPECT_EQ(lossReasonRow(row.id).name, row.name);
        EXPECT_EQ(lossReasonName(row.id), std::string_view(row.name));
        EXPECT_EQ(markShapeOf(row.id), row.mark);
    }
}

struct LanguageCase {
    const char* name;
    const char* locale;
    // The field the catalogue must translate in that language: the texts
    // are Russian originals, the names English.
    const char* LossReasonRow::*field;
    bool cyrillic;  // whether the translation is Russian
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LossReasonLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override {
        if (std::setlocale(LC_MESSAGES, GetParam().locale) == nullptr) {
            GTEST_SKIP() << "this machine has no " << GetParam().locale << " locale";
        }
        ::bindtextdomain(kTextDomain, CHIRPOMAT_BUILD_LOCALE_DIR);
        ::bind_textdomain_codeset(kTextDomain, "UTF-8");
    }
    void TearDown() override { std::setlocale(LC_MESSAGES, "C"); }
};

// A reason added to the table but not to a catalogue would show in the
// other language.
TEST_P(LossReasonLanguageTest, EveryReasonIsTranslated) {
    const LanguageCase& c = GetParam();
    for (const LossReasonRow& row : kLossReasons) {
        const char* original = row.*c.field;
        const std::string translated = tr(original);
        EXPECT_NE(translated, original) << row.name;
        EXPECT_EQ(test::hasCyrillic(translated), c.cyrillic) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LossReasonLanguageTest,
    ::testing::Values(LanguageCase{"TextsInEnglish", "en_US.UTF-8", &LossReasonRow::text, false},
                      LanguageCase{"NamesInRussian", "ru_RU.UTF-8", &LossReasonRow::name, true}),
    test::CaseName());

}  // namespace
}  // namespace chirpomat

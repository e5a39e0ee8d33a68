// Texts untranslated, as the C locale shows them: the holes filled in order,
// and counts in the original's three Russian forms.
#include "state/translation.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_names.h"

namespace chirpomat {
namespace {

TEST(TrFormat, FillsEachHoleWithTheNextValue) {
    EXPECT_EQ(trFormat("Голос {}, такт {}", {"3", "12"}), "Голос 3, такт 12");
    EXPECT_EQ(trFormat("{}{}", {"a", "b"}), "ab");
    // A value that itself holds "{}" is not filled again.
    EXPECT_EQ(trFormat("{} и {}", {"{}", "x"}), "{} и x");
}

TEST(TrFormat, LeavesHolesBeyondTheValuesAndDropsValuesBeyondTheHoles) {
    EXPECT_EQ(trFormat("{} из {}", {"1"}), "1 из {}");
    EXPECT_EQ(trFormat("нет дыр", {"1"}), "нет дыр");
}

struct CountCase {
    std::string name;
    std::int64_t count;
    std::string words;  // as the original writes it
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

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
    EXPECT_EQ(trCount("{} нота", "{} ноты", "{} нот", GetParam().count), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Counts, TrCountTest, ::testing::ValuesIn(kCountCases), test::CaseName{});

}  // namespace
}  // namespace chirpomat

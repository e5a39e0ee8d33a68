#include "state/pattern_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace chirpomat {
namespace {

using ::testing::ElementsAreArray;

std::vector<RowSample> bar(std::initializer_list<std::int32_t> periods, std::int32_t note = 0) {
    std::vector<RowSample> rows;
    for (const auto p : periods) rows.push_back(RowSample{.period = p, .note = note});
    return rows;
}

// `rows` rows of `period`, the note and pitch byte counting the rows up from `from`.
void appendRows(std::vector<RowSample>& bar, std::int32_t period, int rows, std::int32_t from) {
    for (int r = 0; r < rows; ++r) bar.push_back(RowSample{period, from + r, 100 + from + r});
}

TEST(PatternList, FindsTheOldestEqualBarByPeriodsOnly) {
    PatternList list;
    list.append(bar({1, 2, 3}), 0);
    list.append(bar({4, 5, 6}), 1);
    EXPECT_EQ(list.findEqual(bar({4, 5, 6}, 99)), 1) << "notes are not compared";
    EXPECT_EQ(list.findEqual(bar({1, 2, 4})), -1);
    for (int i = 0; i < 1000; ++i) list.append(bar({i + 10, i, i}), 2);
    EXPECT_EQ(list.findEqual(bar({510, 500, 500})), 502);
    EXPECT_EQ(list.findEqualLinear(bar({510, 500, 500})), 502);
    EXPECT_EQ(list[502].id, 502);
    list.clear();
    EXPECT_EQ(list.findEqual(bar({1, 2, 3})), -1);
}

// Bars whose periods differ only where the lines split, or in how many rows
// they last, are different bars.
TEST(PatternList, TellsBarsApartByEveryRowsPeriod) {
    PatternList list;
    list.append(bar({1, 1, 2}), 0);
    EXPECT_EQ(list.findEqual(bar({1, 2, 2})), -1);
    EXPECT_EQ(list.findEqual(bar({1, 1})), -1);
    EXPECT_EQ(list.findEqual(bar({1, 1, 2, 2})), -1);
    EXPECT_EQ(list.findEqual(bar({1, 1, 2})), 0);
    std::vector<RowSample> long255, long256;
    appendRows(long255, 7, 255, 0);
    appendRows(long256, 7, 256, 0);
    list.append(long256, 1);
    EXPECT_EQ(list.findEqual(long255), -1);
    EXPECT_EQ(list.findEqualLinear(long255), -1);
    EXPECT_EQ(list.findEqual(long256), 1);
}

// A bar is kept as the lines music.asm gives it: each the longest stretch of
// one period a line holds, with the pitch byte of its first row and the note
// of its last.
TEST(PatternList, KeepsABarAsItsLines) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::int32_t, int>> stretches;  // period, rows
        std::vector<PatternRun> lines;
    };
    const std::vector<Case> cases = {
        {"one row", {{5, 1}}, {{.period = 5, .pitchbyte = 100, .rows = 1, .note = 0}}},
        {"stretches of one period",
         {{5, 3}, {0, 2}, {5, 1}},
         {{.period = 5, .pitchbyte = 100, .rows = 3, .note = 2},
          {.period = 0, .pitchbyte = 103, .rows = 2, .note = 4},
          {.period = 5, .pitchbyte = 105, .rows = 1, .note = 5}}},
        {"a line holds 255 rows",
         {{9, 255}},
         {{.period = 9, .pitchbyte = 100, .rows = 255, .note = 254}}},
        {"a longer stretch takes more lines",
         {{9, 600}},
         {{.period = 9, .pitchbyte = 100, .rows = 255, .note = 254},
          {.period = 9, .pitchbyte = 355, .rows = 255, .note = 509},
          {.period = 9, .pitchbyte = 610, .rows = 90, .note = 599}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RowSample> rows;
        for (const auto& [period, count] : c.stretches) {
            appendRows(rows, period, count, static_cast<std::int32_t>(rows.size()));
        }
        std::vector<PatternRun> split;
        PatternList::splitIntoRuns(rows, split);
        EXPECT_THAT(split, ElementsAreArray(c.lines));
        PatternList list;
        list.append(rows, 3);
        EXPECT_THAT(list[0].runs, ElementsAreArray(c.lines));
        EXPECT_EQ(list[0].rowCount(), rows.size());
        EXPECT_EQ(list[0].bar, 3);
    }
}

}  // namespace
}  // namespace chirpomat

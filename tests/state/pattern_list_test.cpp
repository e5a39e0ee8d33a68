#include "state/pattern_list.h"

#include <gtest/gtest.h>

namespace chirpomat {
namespace {

std::vector<RowSample> bar(std::initializer_list<std::int32_t> periods, std::int32_t note = 0) {
    std::vector<RowSample> rows;
    for (const auto p : periods) rows.push_back(RowSample{.period = p, .note = note});
    return rows;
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

}  // namespace
}  // namespace chirpomat

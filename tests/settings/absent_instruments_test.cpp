#include "settings/absent_instruments.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <vector>

namespace chirpomat {
namespace {

using ::testing::ElementsAre;
using Notes = std::array<std::int32_t, kInstrumentCount>;

// A file's request that mutes instruments 3, 5, 7 and 9 and leaves 11 as a
// first start gives it; the song plays 3 alone.
class AbsentInstrumentsTest : public ::testing::Test {
protected:
    AbsentInstrumentsTest() {
        for (const int index : {3, 5, 7, 9}) request.instruments[index].use = false;
        notes[3] = 12;
    }

    ConversionRequest request;
    Notes notes{};
    const std::vector<int> named = {9, 3, 5, 11, 7};
};

TEST_F(AbsentInstrumentsTest, KeptAreThoseAwayWithSettingsOfTheirOwnAndNewOnesAreTold) {
    const std::vector<int> marked = {7};
    const AbsentInstruments absent = absentInstruments(request, named, marked, notes);
    std::vector<int> kept;
    for (int i = 0; i < kInstrumentCount; ++i) {
        if (absent.kept[static_cast<std::size_t>(i)]) kept.push_back(i);
    }
    // 3 is played; 11 has nothing of its own to keep.
    EXPECT_THAT(kept, ElementsAre(5, 7, 9));
    // 7 was away when the file was saved: told then, not again.
    EXPECT_THAT(absent.newlyAbsent, ElementsAre(5, 9));
}

TEST_F(AbsentInstrumentsTest, TheWindowKeepsWhatTheSongPlayedSinceOpenToo) {
    request.instruments[20].use = false;
    InstrumentFlags sinceOpen{};
    sinceOpen[20] = true;
    EXPECT_THAT(absentInstruments(request, {}, {}, notes, sinceOpen).newlyAbsent, ElementsAre(20));
    EXPECT_TRUE(absentInstruments(request, {}, {}, notes).newlyAbsent.empty());
}

TEST_F(AbsentInstrumentsTest, ThePageDropsEveryOneAwayAndNamesThemInOrder) {
    const std::vector<int> dropped = dropAbsentInstruments(request, named, notes);
    EXPECT_THAT(dropped, ElementsAre(5, 7, 9, 11));
    const auto defaults = defaultInstruments();
    for (const int index : dropped) {
        EXPECT_EQ(request.instruments[index], defaults[index]) << index;
    }
    EXPECT_FALSE(request.instruments[3].use) << "a played instrument keeps the file's settings";
}

}  // namespace
}  // namespace chirpomat

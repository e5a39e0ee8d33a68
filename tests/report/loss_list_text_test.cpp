/*
 * Checks how recorded losses turn into the list a person reads. The grouping cases put lost notes,
 * and perhaps a cut, into a LossRecord and compare the resulting entries whole: one entry per bar,
 * then one for the notes past the cut, or a single entry saying that nothing was lost. The line
 * cases check the wording of one lost note by itself, and the last test walks through all the
 * reasons. The expected texts are exact, so a change of wording or of field order has to be made
 * here as well.
 */
#include "report/loss_list_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace chirpomat {

// The entries in a failure's message, as a person reads the list.
void PrintTo(const LossListEntry& entry, std::ostream* os) {
    *os << "{" << static_cast<int>(entry.kind) << ", \"" << entry.title << "\", bar "
        << (entry.keptBar ? std::to_string(*entry.keptBar) : "none");
    // Each line ends with the place it leads to in the picture, as keptBar:row and pitch. Two
    // lines with equal text may still differ there.
    for (const LossListLine& line : entry.lines) {
        *os << ", [\"" << line.text << "\" " << line.keptBar << ":" << line.row << " pitch "
            << line.pitch << "]";
    }
    *os << "}";
}

namespace {

// Tests run in the C locale, where every text is its Russian original.

// A lost line of instrument 33 on channel 1, struck at `row` of song bar `bar`.
LostNote lostAt(std::int32_t bar, std::int32_t keptBar, std::int32_t row, int note,
                LossReason reason) {
    // The pitch follows from the note, so 64 becomes 52; the cases below write the result out in
    // their expected lines.
    return LostNote{.place = {.bar = bar, .row = row, .keptBar = keptBar},
                    .channel = 1,
                    .note = note,
                    .instrument = 33,
                    .reason = reason,
                    .pitch = note - 12};
}

// Where the budget cut the song: the losses from `keptBars` on are dropped.
struct Cut {
    std::int32_t keptBars = 0;       // bars kept
    std::int64_t notesAfterCut = 0;  // notes in the bars left out
};

// The cut and cutBar are given apart because they reach the code by different ways: the cut goes
// into the LossRecord, while cutBar is handed to lossListEntries and comes back as the keptBar of
// the cut's entry. Either may be there without the other.
struct GroupingCase {
    const char* name;
    std::vector<LostNote> lost;          // in song order
    std::optional<Cut> cut;              // none when it all fitted
    std::optional<std::int32_t> cutBar;  // what the picture says of the cut
    std::vector<LossListEntry> expected;
};

// Names the case alone; otherwise GoogleTest would print the whole struct as raw bytes.
void PrintTo(const GroupingCase& c, std::ostream* os) { *os << c.name; }

class LossListEntriesTest : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(LossListEntriesTest, GroupsTheLinesByBarThenTheCut) {
    const GroupingCase& c = GetParam();
    LossRecord losses;
    // The notes go in before the cut, because cutAt drops the losses already recorded from its
    // first bar on.
    for (const LostNote& lost : c.lost) losses.lose(lost);
    // The list counts the notes past the cut; one line each will do.
    if (c.cut) losses.cutAt(c.cut->keptBars, c.cut->notesAfterCut, c.cut->notesAfterCut);
    EXPECT_EQ(lossListEntries(losses, c.cutBar), c.expected);
}

// A title shows the song's own bar while keptBar counts the bars kept: "Такт 3: 2" is song bar 3
// with two losses, at keptBar 1. In the second case the note at keptBar 8 lies past a cut at 4, so
// it gets no line and the entry shows only the count of 21. The counts 21 and 5 also try two
// Russian plural forms, "нота" and "нот".
INSTANTIATE_TEST_SUITE_P(
    Losses, LossListEntriesTest,
    ::testing::Values(
        GroupingCase{
            .name = "several bars after skipped ones",
            .lost = {lostAt(3, 1, 0, 64, LossReason::noFreeVoice),
                     lostAt(3, 1, 7, 61, LossReason::takenOver),
                     lostAt(5, 3, 15, 36, LossReason::belowVelocity)},
            .cut = std::nullopt,
            .cutBar = std::nullopt,
            .expected =
                {{.kind = LossListKind::bar,
                  .title = "Такт 3: 2",
                  .keptBar = 1,
                  .lines = {{"стр. 0, кан. 1, нота 64 (E4), инстр. 33: нет свободного голоса", 1, 0,
                             52},
                            {"стр. 7, кан. 1, нота 61 (C#4), инстр. 33: голос занят другой нотой",
                             1, 7, 49}}},
                 {.kind = LossListKind::bar,
                  .title = "Такт 5: 1",
                  .keptBar = 3,
                  .lines = {{"стр. 15, кан. 1, нота 36 (C2), инстр. 33: тише порога", 3, 15,
                             24}}}}},
        GroupingCase{
            .name = "a bar then the cut",
            .lost = {lostAt(2, 1, 4, 127, LossReason::outOfRange),
                     lostAt(9, 8, 0, 60, LossReason::noFreeVoice)},
            .cut = Cut{.keptBars = 4, .notesAfterCut = 21},
            .cutBar = 4,
            .expected = {{.kind = LossListKind::bar,
                          .title = "Такт 2: 1",
                          .keptBar = 1,
                          .lines = {{"стр. 4, кан. 1, нота 127 (G9), инстр. 33: вне диапазона", 1,
                                     4, 115}}},
                         {.kind = LossListKind::afterCut,
                          .title = "после обрезки: 21 нота",
                          .keptBar = 4,
                          .lines = {}}}},
        GroupingCase{.name = "only the cut, its bar unknown",
                     .lost = {},
                     .cut = Cut{.keptBars = 0, .notesAfterCut = 5},
                     .cutBar = std::nullopt,
                     .expected = {{.kind = LossListKind::afterCut,
                                   .title = "после обрезки: 5 нот",
                                   .keptBar = std::nullopt,
                                   .lines = {}}}},
        GroupingCase{.name = "nothing lost",
                     .lost = {},
                     .cut = std::nullopt,
                     .cutBar = std::nullopt,
                     .expected = {{.kind = LossListKind::nothingLost,
                                   .title = "Ничего не потеряно",
                                   .keptBar = std::nullopt,
                                   .lines = {}}}},
        // A cut that took no notes away is no loss.
        GroupingCase{.name = "a cut of no notes",
                     .lost = {},
                     .cut = Cut{.keptBars = 3, .notesAfterCut = 0},
                     .cutBar = 3,
                     .expected = {{.kind = LossListKind::nothingLost,
                                   .title = "Ничего не потеряно",
                                   .keptBar = std::nullopt,
                                   .lines = {}}}}),
    test::CaseName());

struct LineCase {
    const char* name;
    LostNote lost;
    std::string expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LostLineTextTest : public ::testing::TestWithParam<LineCase> {};

// The text leaves out the bar, which the title of the entry around it already gives.
TEST_P(LostLineTextTest, NamesThePlaceTheNoteAndTheReason) {
    EXPECT_EQ(lostLineText(GetParam().lost), GetParam().expected);
}

// The octave is note / 12 - 1: 56 is 4 * 12 + 8, hence G#3, and 0 gives C-1, the one case with a
// negative octave. Channel 10 gets a note name like any other channel. That case also sets no
// pitch, as the text does not use it.
INSTANTIATE_TEST_SUITE_P(
    Lines, LostLineTextTest,
    ::testing::Values(LineCase{"lowest note", lostAt(1, 0, 0, 0, LossReason::instrumentOff),
                               "стр. 0, кан. 1, нота 0 (C-1), инстр. 33: инструмент выключен"},
                      LineCase{"sharp in octave 3",
                               lostAt(1, 0, 12, 56, LossReason::alreadySounding),
                               "стр. 12, кан. 1, нота 56 (G#3), инстр. 33: нота уже звучит"},
                      LineCase{"drum channel",
                               {.place = {.bar = 1, .row = 2, .keptBar = 0},
                                .channel = 10,
                                .note = 35,
                                .instrument = 164,
                                .reason = LossReason::afterCut},
                               "стр. 2, кан. 10, нота 35 (B1), инстр. 164: после обрезки"}),
    test::CaseName());

// Each reason reads as itself: a reason left out of the texts would show
// empty, and two alike would hide which one it was.
TEST(LossReasonText, EveryReasonHasATextOfItsOwn) {
    std::set<std::string> texts;
    for (int r = 0; r < kLossReasonCount; ++r) {
        // The cast relies on the reasons being numbered from 0 without gaps.
        const std::string text = lossReasonText(static_cast<LossReason>(r));
        EXPECT_FALSE(text.empty()) << "reason " << r;
        texts.insert(text);
    }
    // The set merges equal texts, so two reasons that read alike leave it one short.
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(kLossReasonCount));
}

}  // namespace
}  // namespace chirpomat

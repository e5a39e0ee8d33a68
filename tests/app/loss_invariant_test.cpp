// Whatever the options, every voice line the song asks for is either given a
// voice or written into the loss record: nothing vanishes without a word.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/recording_midi_out.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/tested_application.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// Each song runs with every option set, so a song added here must be able to lose something for
// each reason the sets name. It needs both drums and other instruments, for example, or "without
// drums" or "drums only" would find nothing to lose.
const char* const kSongs[] = {"d_bunny.mid", "d_dm10.mid",  "d_dm24.mid",  "d_e1m1.mid",
                              "d_e1m8.mid",  "d_e2m1.mid",  "d_e4m3.mid",  "d_fdmttl.mid",
                              "d_map07.mid", "d_map16.mid", "d_map19.mid", "d_read_m.mid"};

// The instrument the song strikes first in the list Open shows.
int firstListed(const test::TestedApplication& app) { return app.listedInstruments().front(); }

// Goes through the editor as a user would. The order matters: editInstrument chooses the
// instrument that storeEditedInstrument writes to, and the text has to be changed between the two.
void setVoiceLines(test::TestedApplication& app, int instrument, std::vector<std::string> lines) {
    app.editInstrument(instrument);
    app.controls().voiceLinesText = std::move(lines);
    app.storeEditedInstrument();
}

// Moves the chosen step by a number of places in the list and stops at its ends: from the first
// item, -1 stays at 0. The list must not be empty, since clamp needs an upper bound no lower than
// 0; the song is therefore opened first.
void chooseStepBeside(test::TestedApplication& app, int by) {
    ComboBox& steps = app.controls().stepChoice;
    const int wanted =
        std::clamp(steps.itemIndex + by, 0, static_cast<int>(steps.items.size()) - 1);
    steps.select(wanted);
}

struct OptionSet {
    const char* name;
    std::function<void(test::TestedApplication&)> apply;  // after Open, before Convert
    // A reason the options must lose some voice lines for, in every song;
    // none: the options need lose nothing.
    std::optional<LossReason> loses;
};

// The test parameter is a tuple, which GoogleTest prints element by element; this gives the option
// set its name there.
void PrintTo(const OptionSet& o, std::ostream* os) { *os << o.name; }

const OptionSet kOptionSets[] = {
    {"defaults", [](test::TestedApplication&) {}, std::nullopt},
    {"transposed up", [](test::TestedApplication& app) { app.controls().transposeText = "12"; },
     std::nullopt},
    {"transposed below the lowest note",
     [](test::TestedApplication& app) { app.controls().transposeText = "-40"; },
     LossReason::outOfRange},
    {"from bar 3", [](test::TestedApplication& app) { app.controls().startBarText = "3"; },
     std::nullopt},
    {"without drums", [](test::TestedApplication& app) { app.controls().drums = false; },
     LossReason::instrumentOff},
    {"drums only", [](test::TestedApplication& app) { app.controls().drumsOnly = true; },
     LossReason::instrumentOff},
    {"takeover", [](test::TestedApplication& app) { app.controls().takeover = true; },
     std::nullopt},
    {"an instrument left without voice lines",
     [](test::TestedApplication& app) { setVoiceLines(app, firstListed(app), {"1.2.3"}); },
     LossReason::instrumentOff},
    {"an instrument with empty voice lines",
     [](test::TestedApplication& app) {
         // Blank entries do not count as voice lines, so the reason is the same as for the
         // unusable "1.2.3" above.
         setVoiceLines(app, firstListed(app), {"", ""});
     },
     LossReason::instrumentOff},
    {"an instrument turned off",
     [](test::TestedApplication& app) {
         app.editInstrument(firstListed(app));
         app.controls().useInstrument = false;
         app.storeEditedInstrument();
     },
     LossReason::instrumentOff},
    {"a voice line above every velocity",
     [](test::TestedApplication& app) {
         // The second number is a threshold the velocity has to exceed. MIDI velocities end at
         // 127, so the second line can never play, while the first has no such bar to clear.
         setVoiceLines(app, firstListed(app), {"0.0.0.0.0", "12.127.0.0.0"});
     },
     LossReason::belowVelocity},
    {"sixteen voice lines",
     [](test::TestedApplication& app) {
         // There are sixteen voices, so one note with sixteen lines can fill them all, and a note
         // struck while it sounds finds none free.
         setVoiceLines(app, firstListed(app), std::vector<std::string>(16, "0.0.0.0.0"));
     },
     LossReason::noFreeVoice},
    {"sixteen voice lines with takeover",
     [](test::TestedApplication& app) {
         setVoiceLines(app, firstListed(app), std::vector<std::string>(16, "0.0.0.0.0"));
         // The same load as above, but a newcomer now takes a voice that is in use, so the loss is
         // recorded against the older note as takenOver.
         app.controls().takeover = true;
     },
     LossReason::takenOver},
    {"a budget cut", [](test::TestedApplication& app) { app.controls().budgetText = "4000"; },
     LossReason::afterCut},
    {"a budget cut from bar 2 with takeover",
     [](test::TestedApplication& app) {
         // Replaces the generous budget that the test writes before it applies the options.
         app.controls().budgetText = "3500";
         app.controls().startBarText = "2";
         app.controls().takeover = true;
     },
     LossReason::afterCut},
    {"offset 50", [](test::TestedApplication& app) { app.controls().offsetPercent = 50; },
     std::nullopt},
    {"offset 99 without drums",
     [](test::TestedApplication& app) {
         app.controls().offsetPercent = 99;
         app.controls().drums = false;
     },
     LossReason::instrumentOff},
    {"a coarser step", [](test::TestedApplication& app) { chooseStepBeside(app, 1); },
     std::nullopt},
    {"a finer step", [](test::TestedApplication& app) { chooseStepBeside(app, -1); }, std::nullopt},
};

class LossInvariantTest : public ::testing::TestWithParam<std::tuple<const char*, OptionSet>> {
protected:
    // Members are destroyed in reverse order, so the application goes first and the directory,
    // prompts and output it works with outlast it.
    test::ScratchDir dir;
    test::ScriptedPrompts prompts;
    test::RecordingMidiOut midiOut;
    test::TestedApplication app{prompts, midiOut};
};

TEST_P(LossInvariantTest, EveryAskedVoiceLineSoundsOrIsLost) {
    const auto& [song, options] = GetParam();
    app.startUp();
    // The path has to be queued before openSong runs, as the file prompt takes its answer from
    // this list.
    prompts.fileAnswers.push_back(test::copyHere(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / song));
    ASSERT_TRUE(app.dispatch([&] { app.openSong(); })) << prompts.lastError();
    // Room for every song, so that only the options that cut it do.
    app.controls().budgetText = "100000";
    // Comes after the budget is set, so that an option set can lower it, and before convert, which
    // reads the controls.
    options.apply(app);
    ASSERT_TRUE(app.dispatch([&] { app.convert(); })) << prompts.lastError();
    const PictureContent& picture = *app.lastPicture();
    const LossRecord& losses = *app.lastLosses();

    // Past a cut the notes are only counted, one for each note-on. The notes
    // kept are the first ones struck: a second pass stops reading within the
    // last bar its lists hold, so the rest of that bar is past the cut too.
    const std::int32_t cut = picture.cut ? picture.cut->keptBar : INT32_MAX;
    // Without a cut, INT32_MAX lies beyond every bar, nothing is subtracted, and all notes count
    // as kept.
    const std::int64_t notesKept = losses.notesFrom(0) - losses.notesFrom(cut);
    std::int64_t askedLines = 0, strikes = 0, notesPastCut = 0;
    for (const AskedNote& note : picture.asked) {
        if (note.line == 0) ++strikes;
        if (strikes <= notesKept) {
            ++askedLines;
            EXPECT_LT(note.struck.keptBar, cut);
        } else {
            if (note.line == 0) ++notesPastCut;
            EXPECT_GE(note.struck.keptBar, cut - 1);
        }
    }
    // A voice taken over had sounded, and the takeover is told besides.
    const auto lostWhenStruck =
        static_cast<std::int64_t>(losses.lost().size()) - losses.count(LossReason::takenOver);
    // Guards the balance below, which would hold trivially as 0 = 0 if nothing had been asked for.
    EXPECT_GT(askedLines, 0);
    // For example, 100 lines asked for, 90 voiced and 15 losses listed, 5 of them takeovers,
    // balance as 90 + 10. Losses to the cut are only counted and never listed, so they do not
    // enter the sum.
    EXPECT_EQ(askedLines, losses.voicedLines() + lostWhenStruck);
    EXPECT_EQ(losses.count(LossReason::afterCut), notesPastCut);
    if (options.loses) {
        EXPECT_GT(losses.count(*options.loses), 0) << lossReasonName(*options.loses);
    }
}

// GoogleTest accepts only letters, digits and underscores in a case name, and each name must be
// unique. Option names contain spaces, so the joined text, such as "d_e1m8_from bar 3", goes
// through identifier.
std::string caseName(const ::testing::TestParamInfo<LossInvariantTest::ParamType>& info) {
    const auto& [song, options] = info.param;
    return test::identifier(fs::path(song).stem().string() + "_" + options.name);
}

INSTANTIATE_TEST_SUITE_P(SongsByOptions, LossInvariantTest,
                         ::testing::Combine(::testing::ValuesIn(kSongs),
                                            ::testing::ValuesIn(kOptionSets)),
                         caseName);

}  // namespace
}  // namespace chirpomat

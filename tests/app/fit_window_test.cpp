/*
 * Checks the two halves of a settings search: fitStart, which hands out the song and the request a
 * search begins from, and applyRequest, which puts a found request back into the controls. The
 * fixture opens one song at step 24 and leaves the editor on the piano. A test takes the start
 * request, changes it, applies it together with the number of the song reading it belongs to, and
 * asks for the start again to compare. Refused requests must leave the window as it was and still
 * able to convert.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "conversion/convert_song.h"
#include "instruments/voice_line.h"
#include "midi/midi_file.h"
#include "support/app_fixture.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

using test::AppTest;
using test::Bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kPiano = 5;            // "Electric Piano 2"
constexpr int kBassoon = 70;         // "Basson"
// Drum instruments follow the 128 melodic programs, so key 36 has index 164.
constexpr int kBassDrum = 128 + 36;  // the drum channel's key 36

// Programs 5 and 70 and a bass drum, then four bars of piano.
const Bytes kSong = test::cat({test::pianoBassoonAndDrumBar(), test::newNoteEveryBar(4)});

// A request the search may hand back: the start with one thing changed.
struct Candidate {
    const char* name;
    std::function<void(ConversionRequest&)> change;
};

// GoogleTest finds this by argument-dependent lookup and shows a failing case by name; without it
// the struct would be dumped as raw bytes.
void PrintTo(const Candidate& c, std::ostream* os) { *os << c.name; }

class FitWindowTest : public AppTest {
protected:
    // The song has to be open before a row is chosen, because editRow looks the piano up in that
    // song's instrument list.
    FitWindowTest() {
        openWithStep24(kSong);
        // The editor open on the piano, which the candidates change.
        editRow(kPiano);
    }
    // Turns an instrument index into its position in the list, which is what chooseInstrument
    // takes: with 5, 70 and 164 listed, 70 is row 1. The instrument must be in the song; otherwise
    // the search ends one past the last row.
    void editRow(int instrument) {
        const auto& listed = app.listedInstruments();
        app.chooseInstrument(
            static_cast<int>(std::find(listed.begin(), listed.end(), instrument) - listed.begin()));
    }
    // Not a plain read, since fitStart stores the editor on the way. A failure is recorded with
    // EXPECT, as ASSERT cannot be used in a function that returns a value, and a default request
    // comes back so that the empty optional is not dereferenced.
    ConversionRequest startRequest() {
        std::optional<FitStart> start;
        EXPECT_TRUE(app.dispatch([&] { start = app.fitStart(); })) << lastError();
        return start ? start->request : ConversionRequest{};
    }
};

// The fixture already derives from testing::Test, so the parameter is mixed in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class AppliedCandidateTest : public FitWindowTest,
                             public ::testing::WithParamInterface<Candidate> {};

TEST_P(AppliedCandidateTest, EveryControlShowsItAndTheNextSearchStartsFromIt) {
    ConversionRequest wanted = startRequest();
    GetParam().change(wanted);
    app.applyRequest(wanted, app.songReading());
    // The next search stores the editor first, so an editor still showing
    // the old lines would undo the candidate here.
    EXPECT_EQ(startRequest(), wanted);
}

// Adds to the shifts instead of setting them, so the intervals between an instrument's lines stay:
// 0 and 7 moved by 12 become 12 and 19.
void shiftLines(InstrumentRequest& instrument, int semitones) {
    for (VoiceLine& line : instrument.lines) line.shift += semitones;
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, AppliedCandidateTest,
    ::testing::Values(
        Candidate{"Unchanged", [](ConversionRequest&) {}},
        Candidate{"OfferedStep", [](ConversionRequest& r) { r.step = 12; }},
        Candidate{"TransposedDown", [](ConversionRequest& r) { r.transposition = -12; }},
        Candidate{"TransposedUp", [](ConversionRequest& r) { r.transposition = 7; }},
        Candidate{"Takeover", [](ConversionRequest& r) { r.takeover = true; }},
        Candidate{"EditedInstrumentShifted",
                  [](ConversionRequest& r) { shiftLines(r.instruments[kPiano], 12); }},
        Candidate{"OtherInstrumentShifted",
                  [](ConversionRequest& r) { shiftLines(r.instruments[kBassoon], -12); }},
        Candidate{"EditedInstrumentOff",
                  [](ConversionRequest& r) { r.instruments[kPiano].use = false; }},
        Candidate{"DrumOff", [](ConversionRequest& r) { r.instruments[kBassDrum].use = false; }},
        Candidate{"EverythingAtOnce",
                  [](ConversionRequest& r) {
                      r.step = 48;
                      r.transposition = 12;
                      r.takeover = true;
                      // No other candidate changes the budget or the start bar, so those two boxes
                      // are covered by this one alone.
                      r.budget = 5000;
                      r.startBar = 1;
                      shiftLines(r.instruments[kBassoon], 12);
                      r.instruments[kBassDrum].use = false;
                  }}),
    test::CaseName{});

TEST_F(FitWindowTest, TheEditorShowsTheAppliedLinesAndUse) {
    ConversionRequest wanted = startRequest();
    wanted.instruments[kPiano].use = false;
    // Two lines with opposite shifts, so that both their number and their order show in the
    // editor's text.
    wanted.instruments[kPiano].lines = {VoiceLine{.shift = 12}, VoiceLine{.shift = -12}};
    app.applyRequest(wanted, app.songReading());
    EXPECT_FALSE(app.controls().useInstrument);
    EXPECT_THAT(app.controls().voiceLinesText,
                ElementsAre(formatVoiceLine(VoiceLine{.shift = 12}),
                            formatVoiceLine(VoiceLine{.shift = -12})));
}

TEST_F(FitWindowTest, ABoxKeepsItsTextAsTypedWhenItsNumberStays) {
    app.controls().transposeText = "+0";
    ConversionRequest wanted = startRequest();
    wanted.step = 12;
    app.applyRequest(wanted, app.songReading());
    EXPECT_EQ(app.controls().transposeText, "+0");
    // Shows that the request was really applied, and that the kept "+0" is not the result of
    // nothing having happened.
    EXPECT_EQ(app.controls().stepChoice.chosenText(), "12");
}

// What a search found is applied whole or not at all.
class RefusedApplyTest : public FitWindowTest {
protected:
    // Applies `wanted` as found for `reading`; expects it refused with
    // `error` and every control as it was.
    void expectRefused(const ConversionRequest& wanted, std::uint64_t reading,
                       const std::string& error) {
        // The request and the box texts are both remembered, because a request holds numbers and
        // cannot tell "+0" from "0".
        const ConversionRequest shown = startRequest();
        const Controls before = app.controls();
        EXPECT_FALSE(app.dispatch([&] { app.applyRequest(wanted, reading); }));
        EXPECT_EQ(lastError(), error);
        EXPECT_EQ(app.controls().stepChoice.text, before.stepChoice.text);
        EXPECT_EQ(app.controls().transposeText, before.transposeText);
        EXPECT_EQ(startRequest(), shown);
        // The settings left after the refusal must still be ones that Convert accepts.
        EXPECT_TRUE(run(&Application::convert)) << lastError();
    }
};

TEST_F(RefusedApplyTest, AStepTheSongDoesNotOffer) {
    ConversionRequest wanted = startRequest();
    wanted.step = 7;
    // Acceptable by itself, as the candidates above show; it is here so that a request applied
    // halfway would show in the transpose box.
    wanted.transposition = 12;
    expectRefused(wanted, app.songReading(),
                  "Шаг 7 не делит четверть песни: подобранные настройки не применены");
}

TEST_F(RefusedApplyTest, WhatASearchOfTheSongBeforeFound) {
    // Must be taken before the second open, which gives the song a new reading number; the request
    // then belongs to the old one.
    const std::uint64_t searched = app.songReading();
    ConversionRequest wanted = startRequest();
    // The searched song offered step 24; the song open now, of a prime
    // division, does not.
    open("song.mid", 97, test::cat({test::pianoBassoonAndDrumBar(), test::newNoteEveryBar(2)}));
    wanted.step = 24;
    wanted.transposition = 12;
    // Step 24 does not divide 97 either, yet the message expected is about the changed song, so
    // the reading is checked ahead of the step.
    expectRefused(wanted, searched,
                  "Песня изменилась после подбора: его настройки не применены, подберите их "
                  "заново");
    // Nor a step the new song offers: the rest was found for the other song.
    wanted.step = 97;
    expectRefused(wanted, searched,
                  "Песня изменилась после подбора: его настройки не применены, подберите их "
                  "заново");
}

// A search starts only where Convert would: the same box refused with the same words.
TEST_F(FitWindowTest, ABadBoxIsRefusedAsConvertRefusesIt) {
    for (const auto& [box, text] :
         {std::pair{&Controls::transposeText, "abc"}, std::pair{&Controls::budgetText, ""},
          std::pair{&Controls::startBarText, "-1"}}) {
        const std::string before = app.controls().*box;
        app.controls().*box = text;
        EXPECT_FALSE(app.dispatch([&] { app.fitStart(); })) << text;
        // Copied at once, because the failing convert below replaces the last error.
        const std::string fitError = lastError();
        EXPECT_FALSE(run(&Application::convert)) << text;
        EXPECT_EQ(fitError, lastError());
        // Puts the good text back so that each round has a single bad box and the error can only
        // be about that one.
        app.controls().*box = before;
    }
}

TEST_F(FitWindowTest, TheStartIsTheSongAsConvertReadsIt) {
    std::optional<FitStart> start;
    ASSERT_TRUE(app.dispatch([&] { start = app.fitStart(); })) << lastError();
    // The expected song is read from disk again and passed through songInOneTrack, so the start
    // has to carry the song in that form.
    EXPECT_EQ(start->song, songInOneTrack(MidiFile::load("song.mid")));
    EXPECT_EQ(start->request.step, 24);
}

TEST(FitWithoutSong, AsksForASongFirst) {
    // The application is declared last and so destroyed first, while the prompts and the MIDI
    // output it was built on still exist.
    test::ScratchDir dir;
    test::ScriptedPrompts prompts;
    test::RecordingMidiOut midiOut;
    test::TestedApplication app{prompts, midiOut};
    app.startUp();
    EXPECT_FALSE(app.dispatch([&] { app.fitStart(); }));
    EXPECT_EQ(prompts.lastError(), "Чтобы подобрать настройки, сначала откройте песню");
    EXPECT_THAT(prompts.messages, IsEmpty());
}

}  // namespace
}  // namespace chirpomat

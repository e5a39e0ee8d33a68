/*
 * Tests the instrument editor by setting the application's controls, calling its actions and
 * reading back the stored instruments, the controls, the prompts and the files. Text in the editor
 * is not yet stored: choosing another row or converting stores it, and opening a song discards it.
 * Most tests that need instruments open the two-row song first. Template tests write templates.txt
 * before startUp, which fills the list of names, while loading a template reads the file again.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "settings/song_settings.h"
#include "support/app_fixture.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::AppTest;
using ::testing::ElementsAre;

class EditorTest : public AppTest {
protected:
    // A song with piano (0) and bass (33), so the list has two rows.
    void openTwoInstruments() {
        open("song.mid", 96, {0x00, 0x90, 0x3C, 0x40, 0x00, 0xC1, 33, 0x00, 0x91, 0x30, 0x40});
    }
    void choose(int row) { app.chooseInstrument(row); }
    // Writes the bytes exactly as given, so a test decides about line ends and a missing last one.
    void writeTemplates(const std::string& bytes) {
        test::writeBytes("templates.txt", test::Bytes(bytes.begin(), bytes.end()));
    }
    // `item` is the place in the list of names, so two templates of one name are still different
    // items here.
    void loadTemplate(int item) {
        app.controls().templateChoice.select(item);
        app.loadTemplate();
    }
};

// Row 1 stands for instrument 33: a row is a place in the song's list, not an instrument's index.
// The untouched instrument shows one line of zeros.
TEST_F(EditorTest, ChoosingARowShowsTheInstrument) {
    openTwoInstruments();
    choose(1);
    EXPECT_EQ(app.editedInstrument(), 33);
    EXPECT_EQ(app.controls().editedInstrumentName, "Electric Bass (finger)");
    EXPECT_TRUE(app.controls().useInstrument);
    EXPECT_THAT(app.controls().voiceLinesText, ElementsAre("0.0.0.0.0"));
}

TEST_F(EditorTest, EditsAreStoredWhenAnotherRowIsChosen) {
    openTwoInstruments();
    choose(0);
    app.controls().voiceLinesText = {"-12.0.5.1.3", "short", "7.0.0.0.0"};
    app.controls().useInstrument = false;
    choose(1);
    const Instrument& piano = app.state().instruments[0];
    EXPECT_FALSE(piano.use);
    // lastLine is the index of the last stored line, so 1 means two lines. "short" is dropped and
    // the line after it moves up.
    ASSERT_EQ(piano.lastLine, 1);
    // The numbers of "-12.0.5.1.3" in order: shift -12, the second 0, which is left at its default
    // here, then pitchbyte 5, delay 1 and maxlen 3.
    EXPECT_EQ(piano.lines[0], (VoiceLine{.shift = -12, .pitchbyte = 5, .delay = 1, .maxlen = 3}));
    choose(0);
    EXPECT_THAT(app.controls().voiceLinesText, ElementsAre("-12.0.5.1.3", "7.0.0.0.0"));
    EXPECT_FALSE(app.controls().useInstrument);
}

// Choosing the row that is already being edited must not reload its stored lines over the typed
// ones.
TEST_F(EditorTest, ChoosingTheSameRowAgainKeepsWhatWasTyped) {
    openTwoInstruments();
    choose(0);
    app.controls().voiceLinesText = {"5.0.0.0.0"};
    choose(0);
    EXPECT_THAT(app.controls().voiceLinesText, ElementsAre("5.0.0.0.0"));
}

TEST_F(EditorTest, OpenDropsEditsThatWereNotStored) {
    openTwoInstruments();
    choose(0);
    app.controls().voiceLinesText = {"5.0.0.0.0"};
    // Opening again makes the typed 5 belong to no row. Without that, the next choose would store
    // it in the new song's piano, and the shift below would be 5.
    openTwoInstruments();
    choose(1);
    EXPECT_EQ(app.state().instruments[0].lines[0].shift, 0);
}

TEST_F(EditorTest, NoLinesStoresMinusOneAndShowsAnEmptyText) {
    openTwoInstruments();
    choose(0);
    // Four numbers are one too few for a voice line and the other line is empty, so neither is
    // stored and lastLine becomes -1, one below the index of a first line.
    app.controls().voiceLinesText = {"1.2.3.4", ""};
    choose(1);
    EXPECT_EQ(app.state().instruments[0].lastLine, -1);
    choose(0);
    EXPECT_TRUE(app.controls().voiceLinesText.empty());
}

// The file puts the awkward cases together: a name used twice, a blank line within a template, a
// template with no lines, and a last one with a bare '\n' and no line end after its text.
TEST_F(EditorTest, TemplatesLoadTheFirstOfANameUpToTheNextName) {
    writeTemplates(
        "*Bass\r\n0.0.0.0.0\r\n-12.0.0.2.0\r\n*Chord\r\n0.0.0.0.0\r\n\r\n7.0.0.0.0\r\n"
        "*Bass\r\n9.9.9.9.9\r\n*Empty\r\n*Last\n4.0.0.0.0");
    app.startUp();
    EXPECT_THAT(app.controls().templateChoice.items,
                ElementsAre("Bass", "Chord", "Bass", "Empty", "Last"));
    // Item 2 is the second "Bass", yet the lines of the first one load, because the template is
    // found by name. The 9.9.9.9.9 line is therefore never shown.
    loadTemplate(2);
    EXPECT_THAT(app.controls().voiceLinesText, ElementsAre("0.0.0.0.0", "-12.0.0.2.0"));
    loadTemplate(1);
    EXPECT_THAT(app.controls().voiceLinesText, ElementsAre("0.0.0.0.0", "", "7.0.0.0.0"));
    loadTemplate(3);
    EXPECT_TRUE(app.controls().voiceLinesText.empty());
    loadTemplate(4);
    EXPECT_THAT(app.controls().voiceLinesText, ElementsAre("4.0.0.0.0"));
}

TEST_F(EditorTest, TemplateNoLongerInTheFileLeavesTheEditorEmpty) {
    writeTemplates("*Bass\r\n0.0.0.0.0\r\n");
    app.startUp();
    // The list still offers "Bass" from startUp, but the file read by loadTemplate no longer has
    // it.
    writeTemplates("*Other\r\n1.0.0.0.0\r\n");
    app.controls().voiceLinesText = {"x"};
    loadTemplate(0);
    EXPECT_TRUE(app.controls().voiceLinesText.empty());

    fs::remove("templates.txt");
    app.controls().voiceLinesText = {"x"};
    // With the file gone the load fails with an error, unlike the missing name above, but the
    // editor is emptied all the same.
    EXPECT_FALSE(run(&Application::loadTemplate));
    EXPECT_EQ(lastError(), "File not found: templates.txt");
    EXPECT_TRUE(app.controls().voiceLinesText.empty());
}

TEST_F(EditorTest, TypedTemplateNameLoadsNothing) {
    // An index of -1 means no item of the list is chosen, so the text has to survive the call.
    app.controls().templateChoice.itemIndex = -1;
    app.controls().voiceLinesText = {"keep"};
    app.loadTemplate();
    EXPECT_THAT(app.controls().voiceLinesText, ElementsAre("keep"));
}

TEST_F(EditorTest, AddingATemplateAppendsTheVoiceLinesAsTyped) {
    // Shows that adding does not parse the lines: the trailing space and the long text that is no
    // voice line are written, while "short" and the empty line are left out.
    app.controls().voiceLinesText = {"0.60.1.0.10 ", "short", "", "not a line but long"};
    prompts.inputAnswers.push_back("Лид");
    ASSERT_TRUE(run(&Application::addTemplate)) << lastError();
    EXPECT_THAT(app.controls().templateChoice.items, ElementsAre("Лид"));
    // The name is stored in code page 1251, one byte for each of its three letters, and not in the
    // UTF-8 of the source.
    EXPECT_EQ(test::readText("templates.txt"),
              "*\xCB\xE8\xE4\r\n0.60.1.0.10 \r\nnot a line but long\r\n");

    app.controls().voiceLinesText.clear();
    prompts.inputAnswers.push_back("Empty");
    ASSERT_TRUE(run(&Application::addTemplate));
    EXPECT_EQ(test::readText("templates.txt"),
              "*\xCB\xE8\xE4\r\n0.60.1.0.10 \r\nnot a line but long\r\n*Empty\r\n");
    // startUp adds the file's names after those already in the list, so the two added above appear
    // twice.
    app.startUp();
    EXPECT_THAT(app.controls().templateChoice.items, ElementsAre("Лид", "Empty", "Лид", "Empty"));
}

TEST_F(EditorTest, CancelledOrEmptyNameAddsNothing) {
    // The first answer is a cancelled prompt and the second an accepted but empty one; both must
    // leave the list and the file alone.
    prompts.inputAnswers.push_back(std::nullopt);
    prompts.inputAnswers.push_back("");
    app.addTemplate();
    app.addTemplate();
    EXPECT_TRUE(app.controls().templateChoice.items.empty());
    EXPECT_FALSE(fs::exists("templates.txt"));
}

// The name is refused before anything is changed: no list entry appears and the file is not even
// created.
TEST_F(EditorTest, NameOutsideTheCodePageIsRefused) {
    prompts.inputAnswers.push_back("音");
    EXPECT_FALSE(run(&Application::addTemplate));
    EXPECT_THAT(lastError(), ::testing::HasSubstr("1251"));
    EXPECT_TRUE(app.controls().templateChoice.items.empty());
    EXPECT_FALSE(fs::exists("templates.txt"));
}

TEST_F(EditorTest, HelpExplainsTheFiveNumbers) {
    app.showHelp();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0],
              "1-ое число - смещение в полутонах\r\n"
              "2-ое  ...  - минимальный уровень громкости для игры голоса\r\n"
              "3-ое  ...  - байт питча\r\n"
              "4-ое  ...  - задержка перед началом игры голоса\r\n"
              "5-ое  ...  - максимамльное время звучания голоса (0 - вечно)");
}

TEST_F(EditorTest, PreviewPlaysTheChosenRowAndEndsItOnRelease) {
    // With no row chosen, both the start and the stop must send nothing.
    app.startPreview();
    app.stopPreview();
    EXPECT_TRUE(midiOut.sent.empty()) << "no row chosen and no note to end";

    open("song.mid", 96, {0x00, 0xC0, 33, 0x00, 0x90, 0x3C, 0x40, 0x00, 0x99, 35, 0x40});
    app.controls().instrumentRows.itemIndex = 0;
    app.startPreview();
    app.stopPreview();
    app.controls().instrumentRows.itemIndex = 1;
    app.startPreview();
    app.stopPreview();
    // Each number is one MIDI message with its status in the low byte. 0x21C0 selects program 33,
    // which is 0x21. 8335504 is 0x7F3090, the note's start, and 0x7F3080 ends the same note. The
    // second row does the same on the percussion channel with key 35, which is 0x23.
    EXPECT_THAT(midiOut.sent,
                ElementsAre(0x21C0u, 8335504u, 0x7F3080u, 0xC9u, 0x7F2399u, 0x7F2389u));
}

}  // namespace
}  // namespace chirpomat

namespace chirpomat {
namespace {

// What a Convert saves as each instrument's template, read back from the song's settings.
class TemplateNameTest : public EditorTest {
protected:
    // Converts first, because that writes the settings file read here. The conversion also takes
    // in what is typed in the editor, so a test need not choose another row before calling this.
    std::string savedTemplate(int instrument) {
        EXPECT_TRUE(run(&Application::convert)) << lastError();
        return readSongSettings("song.chirpomat")
            .request.instruments[static_cast<std::size_t>(instrument)]
            .templateName;
    }
};

TEST_F(TemplateNameTest, TheTemplateStaysWithItsLinesUntilTheyAreEditedByHand) {
    writeTemplates("*Bass\r\n-12.0.0.0.0\r\n");
    app.startUp();
    openTwoInstruments();
    app.controls().stepChoice.select(0);
    choose(1);
    loadTemplate(0);
    // Leaving the bass and coming back shows that the template's name is kept with the instrument
    // and not just in the control.
    choose(0);
    EXPECT_EQ(app.controls().templateChoice.text, "Биперные Инструменты")
        << "the piano's lines came from no template";
    choose(1);
    EXPECT_EQ(app.controls().templateChoice.chosenText(), "Bass");
    EXPECT_EQ(savedTemplate(33), "Bass");

    // The template's own line is still first, but the added line makes the text differ from what
    // was loaded, and that is enough to clear the name.
    app.controls().voiceLinesText = {"-12.0.0.0.0", "0.0.0.0.0"};
    EXPECT_EQ(savedTemplate(33), "");
}

}  // namespace
}  // namespace chirpomat

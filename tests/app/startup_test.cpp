/*
 * Runs the application's start against settings and template files of known bytes, then reads the
 * outcome from its controls, state and recorded prompts. A test writes the files it needs before
 * starting, as the start is what reads them; content written later is checked on a fresh
 * application. Going through start() also tells whether the start failed and what was reported.
 */
#include <gmock/gmock.h>

#include "support/app_fixture.h"

namespace chirpomat {
namespace {

using ::testing::ElementsAre;

class StartupTest : public ::testing::Test {
protected:
    // Bytes go out one for one, so a test can hold code page 1251 letters and exact line ends.
    void write(const char* name, const std::string& bytes) {
        test::writeBytes(name, test::Bytes(bytes.begin(), bytes.end()));
    }
    // dispatch() turns a failed start into false and a message in prompts.errors; the tests that
    // call startUp() directly go without that.
    bool start() {
        return app.dispatch([&] { app.startUp(); });
    }

    test::ScratchDir dir;
    test::ScriptedPrompts prompts;
    test::RecordingMidiOut midiOut;
    // Declared last because it takes references to prompts and midiOut, which must be built before
    // it and outlive it.
    test::TestedApplication app{prompts, midiOut};
};

TEST_F(StartupTest, FirstRunWithoutFilesUsesTheInitialValues) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(app.controls().budgetText, "19797");
    EXPECT_EQ(app.controls().byteDirectives, ByteDirectives::dotByte);
    EXPECT_TRUE(app.controls().templateChoice.items.empty());
    EXPECT_EQ(app.state().instruments.names[0], "Acoustic Grand Piano");
    EXPECT_TRUE(app.state().instruments[0].use);
    EXPECT_FALSE(app.state().instruments[164].use);
    EXPECT_TRUE(app.state().voices[7].isFree());
    EXPECT_TRUE(midiOut.opened);
    app.shutDown();
    EXPECT_FALSE(midiOut.opened);
}

TEST_F(StartupTest, OnlyASecondLineOfExactlyZeroChoosesDbDw) {
    struct Case {
        const char* file;
        bool db;
    };
    for (const Case& c :
         {Case{"100\r\n0\r\n", true}, Case{"100\n0", true}, Case{"100\r\n1\r\n", false},
          Case{"100\r\n00\r\n", false}, Case{"100\r\n 0\r\n", false}, Case{"100\r\n", false}}) {
        write("set.txt", c.file);
        test::ScriptedPrompts p;
        test::TestedApplication fresh{p, midiOut};
        fresh.startUp();
        EXPECT_EQ(fresh.controls().byteDirectives == ByteDirectives::db, c.db) << c.file;
        EXPECT_EQ(fresh.controls().budgetText, "100");
    }
}

TEST_F(StartupTest, BudgetLineIsTakenAsTyped) {
    write("set.txt", "abc\r\n0\r\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(app.controls().budgetText, "abc");
    // An empty file is not a missing one: the text becomes empty instead of the initial 19797.
    write("set.txt", "");
    test::TestedApplication fresh{prompts, midiOut};
    fresh.startUp();
    EXPECT_EQ(fresh.controls().budgetText, "");
}

TEST_F(StartupTest, TemplateNamesKeepBlanksAndEmptyNames) {
    write("templates.txt", "*Bass \r\n0.0.0.0.0\r\n\r\n*\r\n");
    ASSERT_TRUE(start());
    EXPECT_THAT(app.controls().templateChoice.items, ElementsAre("Bass ", ""));
}

// A byte-order mark, as some editors write it, is no part of the first line;
// the rest of the file is still code page 1251.
TEST_F(StartupTest, AByteOrderMarkAtTheStartIsPassedOver) {
    // The literal is split because a hex escape takes every hex digit after it: \xBF100 would be
    // one escape.
    write("set.txt",
          "\xEF\xBB\xBF"
          "100\r\n0\r\n");
    write("templates.txt", "\xEF\xBB\xBF*\xC1\xE0\xF1\r\n1.0.0.0.0\r\n*\xEF\xBB\xBF\r\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(app.controls().budgetText, "100");
    EXPECT_EQ(app.controls().byteDirectives, ByteDirectives::db);
    EXPECT_THAT(app.controls().templateChoice.items, ElementsAre("Бас", "п»ї"))
        << "only the mark at the very start is left out";
}

TEST_F(StartupTest, UnreadableSettingsAreReportedAfterStartUpFinished) {
    // A folder of that name exists but cannot be read as a file.
    std::filesystem::create_directory("set.txt");
    EXPECT_FALSE(start());
    EXPECT_THAT(prompts.errors, ElementsAre("Not a regular file: set.txt"));
    // The last name is filled in although start() returned false.
    EXPECT_EQ(app.state().instruments.names[255], "[D] Все барабаны");
}

}  // namespace
}  // namespace chirpomat

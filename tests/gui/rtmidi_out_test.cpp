#include "gui/rtmidi_out.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "support/case_names.h"

namespace chirpomat::test {
namespace {

struct SplitCase {
    const char* name;
    std::uint32_t message;
    std::vector<unsigned char> bytes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ShortMessageBytesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ShortMessageBytesTest, CarriesAsManyDataBytesAsTheStatusTakes) {
    EXPECT_EQ(gui::shortMessageBytes(GetParam().message), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ShortMessageBytesTest,
    ::testing::Values(
        SplitCase{.name = "ProgramChange", .message = 0x04C0, .bytes = {0xC0, 0x04}},
        SplitCase{.name = "DrumChannelProgram", .message = 0x00C9, .bytes = {0xC9, 0x00}},
        SplitCase{.name = "NoteOn", .message = 0x7F3090, .bytes = {0x90, 0x30, 0x7F}},
        SplitCase{.name = "DrumNoteOff", .message = 0x7F2489, .bytes = {0x89, 0x24, 0x7F}},
        SplitCase{.name = "ChannelPressure", .message = 0x0040D3, .bytes = {0xD3, 0x40}},
        SplitCase{.name = "TopByteIgnored", .message = 0xFF7F30B0, .bytes = {0xB0, 0x30, 0x7F}}),
    CaseName{});

TEST(RtMidiOut, WithoutAPortEverythingIsSilentlyIgnored) {
    gui::RtMidiOut out;
    out.open();
    // On a machine with a synthesizer attached the test would play a note.
    if (out.isOpen()) GTEST_SKIP() << "this machine has a MIDI output port";
    EXPECT_NO_THROW(out.sendShortMessage(0x7F3090));
    EXPECT_NO_THROW(out.close());
    EXPECT_NO_THROW(out.sendShortMessage(0x7F3080));
}

// Everything written to descriptor 2 while it lives, whether through
// std::cerr, stdio or a library's own write().
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(::dup(2)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), 2);
    }
    ~StandardErrorCapture() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::fclose(file_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string text() const {
        std::cerr.flush();
        std::fflush(stderr);
        std::string out;
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }

private:
    std::FILE* file_;
    int saved_;
};

// Without a sequencer device ALSA's library tells the terminal so itself; the
// preview just stays silent.
TEST(RtMidiOut, OpeningWithoutASequencerPrintsNothing) {
    const StandardErrorCapture capture;
    {
        gui::RtMidiOut out;
        out.open();
        out.close();
        out.open();
    }
    EXPECT_EQ(capture.text(), "");
}

}  // namespace
}  // namespace chirpomat::test

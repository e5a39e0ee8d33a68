#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "midi/header_loader.h"
#include "midi/track_reader.h"
#include "state/conversion_state.h"
#include "support/recording_listener.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// Every test file, broken ones included, either reads to its End-of-Track or
// ends with one of the runtime's error texts; only the two that are no songs
// at all are refused as such.
TEST(EdgeFiles, ReadToEndOrFailWithARuntimeError) {
    const fs::path edge = fs::path(CHIRPOMAT_TEST_DATA) / "edge";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(edge)) {
        if (entry.path().extension() == ".mid") files.push_back(fs::absolute(entry.path()));
    }
    ASSERT_FALSE(files.empty());
    test::ScratchDir dir;
    std::set<std::string> notSongs;
    for (const fs::path& file : files) {
        for (const bool converting : {false, true}) {
            ConversionState state;
            state.pass.converting = converting;
            state.pass.step = 1;
            test::RecordingListener listener;
            try {
                MidiFile midi = MidiFile::load(file);
                mergeTracksIntoOne(midi);
                readHeader(state.song, midi);
                EXPECT_EQ(readTrackEvents(state.song, state.pass.converting, midi, listener),
                          TrackEnd::endOfTrack)
                    << file;
            } catch (const IoError& e) {
                const std::string text = e.what();
                EXPECT_TRUE(text == "Read beyond end of file" || text.starts_with("File not found"))
                    << file << ": " << text;
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), file.string() + ": not a MIDI file");
                notSongs.insert(file.filename().string());
            }
        }
    }
    EXPECT_EQ(notSongs, (std::set<std::string>{"test-empty-file.mid", "test-not-a-midi-file.mid"}));
}

// A song handed over in memory, as the page hands one over, is refused as a
// file is: only bytes that open with the header's type are a song, and the
// name is the one the caller shows, as it gave it.
TEST(EdgeFiles, ASongInMemoryIsCheckedAsAFileIs) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool song;
    };
    for (const Case& c :
         {Case{"nothing", {}, false}, Case{"the type cut short", {'M', 'T', 'h'}, false},
          Case{"the type in lower case", {'m', 't', 'h', 'd', 0}, false},
          Case{"a wrapped song", {'R', 'I', 'F', 'F', 'M', 'T', 'h', 'd'}, false},
          Case{"the type alone", {'M', 'T', 'h', 'd'}, true},
          Case{"a header", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, true}}) {
        SCOPED_TRACE(c.what);
        try {
            const MidiFile midi = MidiFile::checked(c.bytes, "my song\x1b.mid");
            EXPECT_TRUE(c.song);
            EXPECT_EQ(midi.bytes().size(), c.bytes.size());
        } catch (const Error& e) {
            EXPECT_FALSE(c.song);
            EXPECT_STREQ(e.what(), "my song\x1b.mid: not a MIDI file");
        }
    }
}

}  // namespace
}  // namespace chirpomat

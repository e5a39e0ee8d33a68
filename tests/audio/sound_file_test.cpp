// Sound files as libsndfile reads them back, and what a failed write leaves.

#include "audio/sound_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/converted_songs.h"
#include "support/scratch_dir.h"
#include "support/sound_files.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::run;
using test::songOfBars;

// Two bars, two voices, rests and a change of note: enough to tell a
// faithful copy from a near one.
ConvertedSong shortSong() {
    // Braces nest as bars, then voices, then runs; a run with value 0 is a rest. Each voice's run
    // lengths add up to 4 in each bar: 3 + 1 and 4, then 2 + 2 and 4.
    return songOfBars({{{run(29000, 3), run(0, 1)}, {run(21000, 4)}},
                       {{run(0, 2), run(14500, 2)}, {run(3000, 4)}}});
}

struct TypeCase {
    std::string name;
    std::string file;
    // Container bits only, without the sample encoding, because that is what the read-back type is
    // compared with.
    int majorFormat;
    bool lossless;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypeCase.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class SoundFileType : public ::testing::TestWithParam<TypeCase> {
protected:
    test::ScratchDir dir;
};

TEST_P(SoundFileType, ReadsBackAsRendered) {
    const TypeCase& c = GetParam();
    const ConvertedSong song = shortSong();
    const RenderSettings settings{.sampleRate = 22050};
    SongRenderer renderer(song, settings);
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    writeSoundFile(c.file, renderer, [&](std::int64_t done, std::int64_t total) {
        progress.emplace_back(done, total);
    });

    const test::SoundFileContents file = test::readSoundFile(c.file);
    EXPECT_EQ(file.type, c.majorFormat);
    EXPECT_EQ(file.rate, 22050);
    EXPECT_EQ(file.channels, 1);
    // A second render from the same song and settings is the reference, since the renderer above
    // has already been used for the file.
    const std::vector<std::int16_t> rendered = test::renderAll(song, settings);
    EXPECT_EQ(file.frames, static_cast<std::int64_t>(rendered.size()));
    if (c.lossless) {
        EXPECT_EQ(file.samples, rendered);
    } else {
        // Vorbis keeps the tones, not the samples.
        const auto loudest = [](const std::vector<std::int16_t>& samples) {
            return *std::max_element(samples.begin(), samples.end());
        };
        // A loose bound that still catches silence: if the render's highest sample is 20000, the
        // decoded one must exceed 10000.
        EXPECT_GT(loudest(file.samples), loudest(rendered) / 2);
    }
    EXPECT_THAT(dir.namesOtherThan({c.file}), ::testing::IsEmpty()) << "a temporary file is left";

    // Stops the test here when nothing was reported, since front() and back() on an empty vector
    // are undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, 0);
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(progress.back().second, static_cast<std::int64_t>(rendered.size()));
}

INSTANTIATE_TEST_SUITE_P(Types, SoundFileType,
                         ::testing::Values(TypeCase{"wav", "song.wav", SF_FORMAT_WAV, true},
                                           TypeCase{"flac", "song.flac", SF_FORMAT_FLAC, true},
                                           TypeCase{"ogg", "song.ogg", SF_FORMAT_OGG, false},
                                           TypeCase{"upper-case extension", "SONG.WAV",
                                                    SF_FORMAT_WAV, true}),
                         test::CaseName{});

class SoundFileFailure : public ::testing::Test {
protected:
    test::ScratchDir dir;
    ConvertedSong song = shortSong();
    // Must stay declared after song: members are initialized in declaration order and this one is
    // built from it.
    SongRenderer renderer{song, {}};
};

TEST_F(SoundFileFailure, AnUnknownTypeIsRefusedBeforeAnythingIsWritten) {
    for (const auto& [file, type] : {std::pair{"song.mp3", "'.mp3'"}, std::pair{"song", "''"}}) {
        try {
            writeSoundFile(file, renderer, {});
            ADD_FAILURE() << file << " written";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string("unknown sound file type ") +
                                                       type + ": use .wav, .flac or .ogg"));
        }
        // The check on its own must refuse the same names that the writer does.
        EXPECT_THROW(refuseUnknownSoundFileType(file), Error);
    }
    // Both attempts shared this renderer, so zero shows that neither of them got as far as
    // rendering.
    EXPECT_EQ(renderer.samplesDone(), 0);
    EXPECT_THAT(dir.namesOtherThan({}), ::testing::IsEmpty());
    EXPECT_NO_THROW(refuseUnknownSoundFileType("a.Flac"));
}

TEST_F(SoundFileFailure, AMissingFolderLeavesNothingBehind) {
    EXPECT_THROW(writeSoundFile("missing/song.wav", renderer, {}), IoError);
    EXPECT_THAT(dir.namesOtherThan({}), ::testing::IsEmpty());
}

TEST_F(SoundFileFailure, AWriteStoppedHalfwayLeavesNeitherTheFileNorATemporaryOne) {
    test::writeBytes("song.flac", {'o', 'l', 'd'});
    // Throws from inside the write, at the first report past the middle: with a total of 1000, a
    // report of 500 passes and 501 stops it.
    const auto stopHalfway = [](std::int64_t done, std::int64_t total) {
        if (done > total / 2) throw Error("stopped");
    };
    EXPECT_THROW(writeSoundFile("song.flac", renderer, stopHalfway), Error);
    EXPECT_THAT(dir.namesOtherThan({"song.flac"}), ::testing::IsEmpty());
    EXPECT_EQ(test::readBytes("song.flac"), (test::Bytes{'o', 'l', 'd'})) << "the old file is kept";
}

// Files this process writes may not grow past `bytes`: a write beyond that
// fails with EFBIG, as one onto a full disk fails with ENOSPC. Undone at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is read first because it supplies both the hard limit below and the value
        // the destructor restores.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process; once it is ignored, the oversized write returns
        // EFBIG instead. This has to come before the limit is lowered.
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops. An unprivileged process can't raise a hard limit again, so
        // lowering that one could not be undone.
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Reverse order of the constructor: the limit is lifted while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    // A copy would restore the limit and the signal handler a second time, at the wrong moment.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

class SoundFileSystemError : public ::testing::TestWithParam<std::string> {
protected:
    test::ScratchDir dir;
};

// libsndfile's own words for a failed write can be "Unspecified internal
// error" (Ogg); the message gives the system's reason instead.
TEST_P(SoundFileSystemError, GivesTheSystemsReason) {
    const std::string file = GetParam();
    const ConvertedSong song = test::heldNote(10000, 200);
    SongRenderer renderer(song, {});
    try {
        // Scoped to the try block, so unwinding lifts the limit before the handler runs and before
        // the test's own output is written.
        const FileSizeLimit limit(16384);
        writeSoundFile(file, renderer, {});
        ADD_FAILURE() << file << " written";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write " + file + ": " + std::strerror(EFBIG));
    }
    EXPECT_THAT(dir.namesOtherThan({}), ::testing::IsEmpty());
}

// The file names contain a dot, which GoogleTest does not accept in a test name, hence the
// conversion.
INSTANTIATE_TEST_SUITE_P(Types, SoundFileSystemError,
                         ::testing::Values("song.wav", "song.flac", "song.ogg"),
                         [](const auto& type) { return test::identifier(type.param); });

TEST(SoundFileFormat, AWavTooLongForItsSizesIsRf64) {
    // 16-bit samples: a WAV file counts up to 4 GiB of them in its sizes.
    constexpr std::int64_t twelveHours = std::int64_t{44100} * 3600 * 12;
    // Twelve hours are 1905120000 samples, or 3810240000 bytes, which is below 4294967296;
    // fourteen are 2222640000 samples, or 4445280000 bytes, which is above. The latter sample
    // count also exceeds a 32-bit int, so the multiplication starts from a 64-bit value.
    constexpr std::int64_t fourteenHours = std::int64_t{44100} * 3600 * 14;
    EXPECT_EQ(soundFileFormat("a.wav", twelveHours), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(soundFileFormat("a.wav", fourteenHours), SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    // The exact edge: 2^31 samples of two bytes make 2^32 bytes, one more than a 32-bit size can
    // hold. The upper-case extension must take the same path.
    EXPECT_EQ(soundFileFormat("a.WAV", std::int64_t{1} << 31), SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    // The switch of container belongs to WAV alone; the same length leaves FLAC and Ogg as they
    // are.
    EXPECT_EQ(soundFileFormat("a.flac", fourteenHours), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(soundFileFormat("a.ogg", fourteenHours), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
}

}  // namespace
}  // namespace chirpomat

// Conversions share nothing, so many may run at once. Built into its own
// executable, so that it can be run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "conversion/conversion_outcome.h"
#include "support/byte_files.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

struct SongFile {
    std::string name;
    test::Bytes bytes;
};

// Every test song, and every edge file, whether it converts or is refused:
// a refusal must come out the same from any thread too.
std::vector<SongFile> testSongs() {
    std::vector<SongFile> songs;
    for (const char* folder : {"songs", "edge"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(CHIRPOMAT_TEST_DATA) / folder)) {
            if (entry.path().extension() != ".mid") continue;
            songs.push_back({entry.path().filename().string(), test::readBytes(entry.path())});
        }
    }
    std::sort(songs.begin(), songs.end(),
              [](const SongFile& a, const SongFile& b) { return a.name < b.name; });
    return songs;
}

// A budget that cuts most songs, so both passes run too.
ConversionRequest cuttingRequest() {
    ConversionRequest request;
    request.budget = 6000;
    request.takeover = true;
    return request;
}

TEST(ConcurrentConversionTest, TwoThreadsGiveWhatOneThreadGives) {
    const std::vector<SongFile> songs = testSongs();
    ASSERT_GT(songs.size(), 12u);
    const std::vector<ConversionRequest> requests = {ConversionRequest{}, cuttingRequest()};
    std::vector<std::string> alone;
    for (const ConversionRequest& request : requests) {
        for (const SongFile& song : songs)
            alone.push_back(test::conversionOutcome(song.bytes, request));
    }
    ASSERT_NE(std::count_if(alone.begin(), alone.end(),
                            [](const std::string& o) { return !o.starts_with("refused"); }),
              0);

    // Each thread converts every song, the second from the end of the list,
    // so the two meet in the middle.
    std::vector<std::string> first(alone.size());
    std::vector<std::string> second(alone.size());
    const auto convertAll = [&](std::vector<std::string>& outcomes, bool backwards) {
        for (std::size_t k = 0; k < alone.size(); ++k) {
            const std::size_t i = backwards ? alone.size() - 1 - k : k;
            outcomes[i] =
                test::conversionOutcome(songs[i % songs.size()].bytes, requests[i / songs.size()]);
        }
    };
    {
        std::jthread one(convertAll, std::ref(first), false);
        std::jthread two(convertAll, std::ref(second), true);
    }
    for (std::size_t i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(songs[i % songs.size()].name);
        EXPECT_EQ(first[i], alone[i]);
        EXPECT_EQ(second[i], alone[i]);
    }
}

}  // namespace
}  // namespace chirpomat

// The check that no two songs of a batch share a file, against listing the
// songs: each song stands for its file, its settings file and the music.asm,
// report and picture --out-dir gives it, as a batch with --report --picture
// checks them. The songs are there, their outputs are not yet, as before a
// first batch. Both should grow in step with the songs (BigO: N), so that
// checking a thousand songs costs no more than listing them.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/command_files.h"
#include "bench_support.h"

namespace chirpomat::bench {
namespace {

namespace fs = std::filesystem;

// The files a batch of `count` songs checks, made in the current directory,
// which is main()'s scratch one.
std::vector<CommandFile> batchFiles(std::int64_t count) {
    fs::remove_all("clash");
    fs::create_directories("clash/songs");
    fs::create_directories("clash/out");
    std::vector<CommandFile> files;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string name = "song" + std::to_string(i);
        const fs::path song = fs::path("clash/songs") / (name + ".mid");
        test::writeBytes(song, {});
        files.push_back({songLabel(song), song, false});
        files.push_back({"--settings", fs::path("clash/songs") / (name + ".chirpomat"), true});
        for (const char* extension : {".asm", ".json", ".png"}) {
            const fs::path output = fs::path("clash/out") / (name + extension);
            files.push_back({outputLabel(output), output, true});
        }
    }
    return files;
}

void BM_BatchClashCheck(benchmark::State& state) {
    const std::vector<CommandFile> files = batchFiles(state.range(0));
    for (auto _ : state) refuseSharedFiles(files);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BatchClashCheck)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// What listing the same songs costs: one stat for each of the batch's files.
void BM_BatchListing(benchmark::State& state) {
    const std::vector<CommandFile> files = batchFiles(state.range(0));
    for (auto _ : state) {
        for (const CommandFile& file : files) {
            struct stat info {};
            benchmark::DoNotOptimize(::stat(file.path.c_str(), &info));
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BatchListing)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace chirpomat::bench

/*
 * Registers the benchmarks that need the song directory, then runs them beside the statically
 * registered ones inside a scratch directory that outlives the run.
 */
#include <benchmark/benchmark.h>

#include "bench_support.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    chirpomat::bench::registerSongBenchmarks(CHIRPOMAT_SONGS_DIR);
    chirpomat::bench::registerRenderBenchmarks(CHIRPOMAT_SONGS_DIR);
    chirpomat::bench::registerPictureBenchmarks(CHIRPOMAT_SONGS_DIR);
    const chirpomat::bench::ScratchDir dir;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

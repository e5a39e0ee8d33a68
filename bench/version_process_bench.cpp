// `chirpomat --version` as a whole process. A short command costs mostly what
// the loader does before main(): mapping and relocating every shared library
// the executable needs. Counted is the child's own CPU time, user and system,
// so neither waiting for it nor the spawn in this process adds to the figure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <optional>

extern char** environ;

namespace chirpomat::bench {
namespace {

// The output is not what is measured, so it goes nowhere.
class QuietSpawn {
public:
    QuietSpawn() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    }
    ~QuietSpawn() { ::posix_spawn_file_actions_destroy(&actions_); }
    QuietSpawn(const QuietSpawn&) = delete;
    QuietSpawn& operator=(const QuietSpawn&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

double milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

// The CPU milliseconds one run took; nullopt when it did not start or failed.
std::optional<double> versionRunCpuMs(const QuietSpawn& spawn) {
    char program[] = CHIRPOMAT_EXE;
    char flag[] = "--version";
    char* argv[] = {program, flag, nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program, spawn.actions(), nullptr, argv, environ) != 0) {
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

void BM_VersionProcess(benchmark::State& state) {
    const QuietSpawn spawn;
    double cpuMs = 0.0;
    for (auto _ : state) {
        const auto runMs = versionRunCpuMs(spawn);
        if (!runMs) {
            state.SkipWithError("chirpomat --version did not run to a clean exit");
            return;
        }
        cpuMs += *runMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VersionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace chirpomat::bench

#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "settings/song_settings.h"

extern char** environ;

namespace chirpomat::bench {
namespace {

// The output is not what is measured, so it goes nowhere.
class QuietSpawn {
public:
    QuietSpawn() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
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

}  // namespace

Session::Session(const std::filesystem::path& song) : app_(prompts_, midiOut_) {
    // Convert saves the song's settings beside it: the session converts a
    // copy in the current directory, main's scratch one, and leaves the song
    // where it lies, among the test data, as it was.
    const std::filesystem::path copy = test::copyHere(song);
    prompts_.standingFileAnswer = copy.string();
    // Convert also saves its settings for the next start, and an earlier
    // session the song's; every session here starts from the defaults instead.
    std::error_code ignored;
    std::filesystem::remove(kSettingsFile, ignored);
    std::filesystem::remove(songSettingsPathFor(copy), ignored);
    app_.dispatch([this] { app_.startUp(); });
}

bool Session::selectStep(std::int32_t step) {
    ComboBox& steps = app_.controls().stepChoice;
    for (std::size_t i = 0; i < steps.items.size(); ++i) {
        if (steps.items[i] == std::to_string(step)) {
            steps.select(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

std::int64_t Session::rowsOfLastPass() const {
    if (!app_.lastPass() || !app_.lastExtent()) return 0;
    return std::int64_t{app_.lastExtent()->barsSampled} * app_.lastPass()->rowsPerBar +
           app_.lastExtent()->row;
}

double peakRssMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace chirpomat::bench

namespace chirpomat::bench {

std::optional<ChildUsage> runToCleanExit(const std::string& program,
                                         const std::vector<std::string>& args) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const QuietSpawn spawn;
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), spawn.actions(), nullptr, argv.data(), environ) != 0) {
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return ChildUsage{milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime),
                      static_cast<double>(usage.ru_maxrss) / 1024.0};
}

}  // namespace chirpomat::bench

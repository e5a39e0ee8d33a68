/*
 * Starts an executable without a shell and waits for it with a time limit. Program spawns the
 * child with its output sent to files and makes sure it is reaped, by a successful waitFor() or by
 * the destructor. runProgram() puts these together and reads the files back once the child has
 * ended, when their contents are complete.
 */
#include "program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <thread>

#include "support/byte_files.h"

extern char** environ;

namespace chirpomat::test {
namespace {

// posix_spawn takes NUL-terminated arrays of C strings.
std::vector<char*> cStrings(const std::vector<std::string>& strings) {
    // The pointers borrow from `strings`, which must stay alive and unchanged until the spawn
    // returns.
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Owns the attributes and file actions of one spawn.
class SpawnSetup {
public:
    explicit SpawnSetup(const RunPlace& place) {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
        sigset_t none;
        ::sigemptyset(&none);
        sigset_t interrupts;
        ::sigemptyset(&interrupts);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&interrupts, signal);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &interrupts);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // The actions run in order, so the output files are named from the new directory.
        ::posix_spawn_file_actions_addchdir_np(&actions_, place.directory.c_str());
        constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;
        ::posix_spawn_file_actions_addopen(&actions_, 1, place.out.c_str(), kCreate, 0644);
        // Opening one file twice would give two separate positions, each overwriting the other's
        // text. Duplicating the descriptor shares one position.
        if (place.err == place.out) {
            ::posix_spawn_file_actions_adddup2(&actions_, 1, 2);
        } else {
            ::posix_spawn_file_actions_addopen(&actions_, 2, place.err.c_str(), kCreate, 0644);
        }
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    // A copy would destroy the same attributes and actions twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

}  // namespace

Program::Program(const std::vector<std::string>& args,
                 const std::optional<std::vector<std::string>>& environment, const RunPlace& place,
                 const std::filesystem::path& executable) {
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto argPointers = cStrings(argv);
    // Declared out here to outlive the spawn call. An empty environment that was given yields just
    // the closing null, so the child gets no variables; only nullopt passes on the test's own.
    std::vector<char*> envPointers;
    if (environment) envPointers = cStrings(*environment);
    const SpawnSetup setup(place);
    const int error = ::posix_spawn(&pid_, executable.c_str(), setup.actions(), setup.attributes(),
                                    argPointers.data(), environment ? envPointers.data() : environ);
    // Throwing from the constructor means the destructor never runs, so no signal is sent to an
    // unset pid.
    if (error != 0) throw std::runtime_error("cannot start " + executable.string());
}

Program::~Program() {
    // Once reaped, the pid may belong to another process and must not be signalled.
    if (ended_) return;
    ::kill(pid_, SIGKILL);
    int ignored = 0;
    ::waitpid(pid_, &ignored, 0);
}

std::optional<int> Program::waitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // Returns 0 at once while the child still runs. The deadline is checked afterwards, so
        // even a zero limit looks once.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Result runProgram(const std::vector<std::string>& args,
                  const std::optional<std::vector<std::string>>& environment, const RunPlace& place,
                  const std::filesystem::path& executable) {
    Program program(args, environment, place, executable);
    const auto status = program.waitFor(std::chrono::minutes(1));
    // Leaving by the exception destroys `program`, which kills the child.
    if (!status) throw std::runtime_error("the program did not end within a minute");
    return {WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, readText(place.directory / place.out),
            readText(place.directory / place.err)};
}

}  // namespace chirpomat::test

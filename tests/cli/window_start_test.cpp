#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kOffscreen = {"PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen"};

struct WindowRequest {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const WindowRequest& r, std::ostream* os) { *os << r.name; }

const auto kWindowRequests =
    ::testing::Values(WindowRequest{"NoSong", {}}, WindowRequest{"Song", {"song.mid"}},
                      // Read by a shell, this name would run a command and split in two.
                      WindowRequest{"SongNamedLikeShellCode", {"$(touch injected) 'a b';.mid"}});

std::string requestName(const ::testing::TestParamInfo<WindowRequest>& info) {
    return info.param.name;
}

#ifdef CHIRPOMAT_HAVE_GUI

// Tells when anyone opens a file: the window's first reads show it is up
// without a display to look at.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& file) : fd_(::inotify_init1(IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, file.c_str(), IN_OPEN) < 0) {
            throw std::runtime_error("cannot watch " + file.string());
        }
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether the file is opened before `program` ends or a minute passes.
    bool awaitOpen(Program& program) {
        const auto deadline = std::chrono::steady_clock::now() + 1min;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd event{fd_, POLLIN, 0};
            if (::poll(&event, 1, 10) > 0) return true;
            if (program.waitFor(0ms)) return false;
        }
        return false;
    }

private:
    int fd_;
};

// The arguments a running process was started with, its name first.
std::vector<std::string> commandLineOf(pid_t pid) {
    const std::string raw = readText("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (std::size_t start = 0; start < raw.size();) {
        const std::size_t end = raw.find('\0', start);
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

class WindowStartTest : public CliTest, public ::testing::WithParamInterface<WindowRequest> {};

// The window replaces the command line in its process, with the song as the
// only argument, and an interrupt still ends it as it ends any command.
TEST_P(WindowStartTest, ReplacesTheCommandLineWithTheWindowOnTheSong) {
    const std::vector<std::string>& args = GetParam().args;
    writeBytes("set.txt", {'1', '9', '7', '9', '7', '\r', '\n', '0', '\r', '\n'});
    for (const std::string& song : args) {
        if (!fs::exists(song)) fs::copy_file("song.mid", song);
    }
    // Start-up reads set.txt; Open then reads the song.
    OpenWatch firstRead(args.empty() ? "set.txt" : args.front());

    Program program(args, kOffscreen);
    ASSERT_TRUE(firstRead.awaitOpen(program)) << readText("err.txt");

    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(program.pid()) + "/exe");
    EXPECT_TRUE(fs::equivalent(exe, CHIRPOMAT_WINDOW_EXE)) << exe;
    const std::vector<std::string> started = commandLineOf(program.pid());
    ASSERT_EQ(started.size(), args.size() + 1);
    EXPECT_TRUE(fs::equivalent(started.front(), CHIRPOMAT_WINDOW_EXE)) << started.front();
    EXPECT_EQ(std::vector<std::string>(started.begin() + 1, started.end()), args);

    ASSERT_EQ(::kill(program.pid(), SIGINT), 0);
    const auto status = program.waitFor(1min);
    ASSERT_TRUE(status) << "the window did not end on SIGINT";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
    EXPECT_FALSE(fs::exists("injected"));
}

INSTANTIATE_TEST_SUITE_P(Requests, WindowStartTest, kWindowRequests, requestName);

class MissingWindowTest : public CliTest, public ::testing::WithParamInterface<WindowRequest> {};

// A copy of the command line with no window program beside it, as when only
// `chirpomat` was installed.
TEST_P(MissingWindowTest, SaysWhichFileIsMissing) {
    fs::copy_file(CHIRPOMAT_EXE, "chirpomat");
    const Result r = runProgram(GetParam().args, kOffscreen, {}, fs::absolute("chirpomat"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "chirpomat: the window program " +
                         (fs::canonical(".") / "chirpomat-window").string() +
                         " is missing; use 'chirpomat convert SONG' (see 'chirpomat --help')\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, MissingWindowTest, kWindowRequests, requestName);

#else

class NoWindowBuildTest : public CliTest, public ::testing::WithParamInterface<WindowRequest> {};

TEST_P(NoWindowBuildTest, PointsToTheCommands) {
    const Result r = runProgram(GetParam().args, kOffscreen);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "This build has no window; use 'chirpomat open SONG' or 'chirpomat convert SONG'.\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, NoWindowBuildTest, kWindowRequests, requestName);

#endif

}  // namespace
}  // namespace chirpomat::test

/*
 * Starts the program in ways that would open its window, under environments where no display can
 * be reached, and checks that it exits with 1 and one line pointing to the convert command. The
 * first group of tests offers no display at all; the second names displays that do not answer and
 * expects them in the message. Each run gets an environment built from scratch, so the desktop of
 * whoever runs the tests has no influence. In a build without the window the tests are skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli_fixture.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;

struct DisplaylessEnvironment {
    const char* name;
    // Added to a bare PATH; together they are the whole environment of the run.
    std::vector<std::string> variables;
};

struct WindowRequest {
    const char* name;
    // An empty list starts the program with no arguments; a song alone, with no command, asks for
    // the window too.
    std::vector<std::string> args;
};

void PrintTo(const DisplaylessEnvironment& e, std::ostream* os) { *os << e.name; }
void PrintTo(const WindowRequest& r, std::ostream* os) { *os << r.name; }

class NoDisplayTest
    : public CliTest,
      public ::testing::WithParamInterface<std::tuple<DisplaylessEnvironment, WindowRequest>> {};

TEST_P(NoDisplayTest, PointsToTheCommandLineInsteadOfOpeningTheWindow) {
#ifndef CHIRPOMAT_HAVE_GUI
    // The skip returns from the test, while the code below is still compiled in such a build.
    GTEST_SKIP() << "this build has no window to refuse";
#endif
    const auto& [environment, request] = GetParam();
    std::vector<std::string> variables{"PATH=/usr/bin:/bin"};
    variables.insert(variables.end(), environment.variables.begin(), environment.variables.end());
    const Result r = runProgram(request.args, variables);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "chirpomat: no display to open the window on; use 'chirpomat convert SONG' "
              "(see 'chirpomat --help')\n");
}

// Four environments times two requests give eight tests, named like "EmptyDisplay_Song". A display
// variable set to nothing counts as no display, and naming a Qt platform does not make up for a
// missing one.
INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplayTest,
    ::testing::Combine(
        ::testing::Values(DisplaylessEnvironment{"Scrubbed", {}},
                          DisplaylessEnvironment{"EmptyDisplay", {"DISPLAY=", "WAYLAND_DISPLAY="}},
                          DisplaylessEnvironment{"X11Platform", {"QT_QPA_PLATFORM=xcb"}},
                          DisplaylessEnvironment{"WaylandPlatform", {"QT_QPA_PLATFORM=wayland"}}),
        ::testing::Values(WindowRequest{"NoSong", {}}, WindowRequest{"Song", {"song.mid"}})),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

// An X display number nothing listens at here, found from the sockets the
// system lists (X servers listen at a path and at an abstract name), or none.
std::optional<int> unusedX11Display() {
    const std::string sockets = readText("/proc/net/unix");
    for (int number = 4917; number < 4999; ++number) {
        // The socket's name ends its line in the list, and the line end in the search keeps a
        // longer number from matching: without it, X49170 would make 4917 look taken. Searching
        // for the path anywhere in the line finds the abstract name as well, which has an @ before
        // it.
        if (sockets.find("/tmp/.X11-unix/X" + std::to_string(number) + "\n") == std::string::npos) {
            return number;
        }
    }
    return std::nullopt;
}

struct UnreachableDisplay {
    const char* name;
    std::vector<std::string> variables;  // "DISPLAY=:N" stands for the unused display
    const char* displays;                // as the message names them; ":N" likewise
};

void PrintTo(const UnreachableDisplay& d, std::ostream* os) { *os << d.name; }

class UnreachableDisplayTest : public CliTest,
                               public ::testing::WithParamInterface<UnreachableDisplay> {};

// Qt would abort (SIGABRT) with advice to reinstall; the window names the
// display instead and points to the command line.
TEST_P(UnreachableDisplayTest, NamesTheDisplayAndPointsToTheCommandLine) {
#ifndef CHIRPOMAT_HAVE_GUI
    GTEST_SKIP() << "this build has no window to refuse";
#endif
    const std::optional<int> number = unusedX11Display();
    // With no free number there is no display that is sure to be unreachable, so the test is
    // skipped instead of failing.
    if (!number) GTEST_SKIP() << "every display number tried is in use";
    const std::string x11 = ":" + std::to_string(*number);
    const auto withDisplay = [&](std::string text) {
        // Replaces the two characters ":N" by the number found, so "DISPLAY=:N" becomes
        // "DISPLAY=:4917" if 4917 is free. Text without the mark, such as a Wayland name, comes
        // back unchanged.
        if (const std::size_t at = text.find(":N"); at != std::string::npos)
            text.replace(at, 2, x11);
        return text;
    };
    // A Wayland display name is looked up as a socket in XDG_RUNTIME_DIR. Pointing that at the
    // test's folder, where no such socket exists, makes the connection fail.
    std::vector<std::string> variables{"PATH=/usr/bin:/bin",
                                       "XDG_RUNTIME_DIR=" + fs::current_path().string()};
    for (const std::string& variable : GetParam().variables)
        variables.push_back(withDisplay(variable));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"song.mid"}}) {
        const Result r = runProgram(args, variables);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // The expected names go through the same replacement as the variables, so both carry the
        // same number.
        EXPECT_EQ(r.err, "chirpomat: cannot open display " + withDisplay(GetParam().displays) +
                             "; use 'chirpomat convert SONG' (see 'chirpomat --help')\n");
    }
}

// With both kinds set, the message names both, the X display first, joined by "or".
INSTANTIATE_TEST_SUITE_P(
    Displays, UnreachableDisplayTest,
    ::testing::Values(
        UnreachableDisplay{"X11", {"DISPLAY=:N"}, ":N"},
        UnreachableDisplay{"X11Platform", {"DISPLAY=:N", "QT_QPA_PLATFORM=xcb"}, ":N"},
        UnreachableDisplay{"Wayland", {"WAYLAND_DISPLAY=wayland-none"}, "wayland-none"},
        UnreachableDisplay{
            "Both", {"DISPLAY=:N", "WAYLAND_DISPLAY=wayland-none"}, ":N or wayland-none"}),
    CaseName{});

}  // namespace
}  // namespace chirpomat::test

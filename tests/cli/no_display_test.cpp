#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cli_fixture.h"

namespace chirpomat::test {
namespace {

struct DisplaylessEnvironment {
    const char* name;
    std::vector<std::string> variables;
};

struct WindowRequest {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const DisplaylessEnvironment& e, std::ostream* os) { *os << e.name; }
void PrintTo(const WindowRequest& r, std::ostream* os) { *os << r.name; }

class NoDisplayTest
    : public CliTest,
      public ::testing::WithParamInterface<std::tuple<DisplaylessEnvironment, WindowRequest>> {};

TEST_P(NoDisplayTest, PointsToTheCommandLineInsteadOfOpeningTheWindow) {
#ifndef CHIRPOMAT_HAVE_GUI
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

}  // namespace
}  // namespace chirpomat::test

#include "app/window_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/case_names.h"

namespace chirpomat {
namespace {

struct DisplayCase {
    const char* name;
    std::map<std::string, std::string, std::less<>> environment;
    bool hasDisplay;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class WindowDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(WindowDisplayTest, NeedsADisplayOrAPlatformThatDrawsWithoutOne) {
    const auto& environment = GetParam().environment;
    const auto lookup = [&](std::string_view name) -> std::string_view {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string_view{} : std::string_view{found->second};
    };
    EXPECT_EQ(windowHasDisplay(lookup), GetParam().hasDisplay);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, WindowDisplayTest,
    ::testing::Values(
        DisplayCase{"Nothing", {}, false}, DisplayCase{"X11", {{"DISPLAY", ":0"}}, true},
        DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        DisplayCase{"EmptyDisplays", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
        DisplayCase{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        DisplayCase{"Vnc", {{"QT_QPA_PLATFORM", "vnc"}}, true},
        DisplayCase{"PlatformWithOptions", {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, true},
        DisplayCase{"FallbackInTheList", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, true},
        DisplayCase{"X11PlatformWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}, false},
        DisplayCase{"WaylandListWithoutDisplay", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, false},
        DisplayCase{"OptionsAreNotAPlatform", {{"QT_QPA_PLATFORM", "xcb:offscreen"}}, false},
        DisplayCase{"NameMustMatchWhole", {{"QT_QPA_PLATFORM", "offscreenx"}}, false}),
    test::CaseName{});

}  // namespace
}  // namespace chirpomat

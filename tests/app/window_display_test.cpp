/*
 * Checks which environments let the window open and what the user is told otherwise. The table
 * tests hand windowDisplayProblem() two callbacks, one that looks up variables in a map and one
 * that says which displays answer, so they need no real display. The last test gives
 * waylandDisplayOpens() real Unix sockets in a scratch folder, one with a listener and one
 * without.
 */
#include "app/window_display.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "support/case_names.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

// Expected when a display is needed but no variable names one, which includes variables set to an
// empty text.
const std::string kNoDisplay =
    "chirpomat: no display to open the window on; use 'chirpomat convert SONG' (see 'chirpomat "
    "--help')";

// The caller passes the names as the message shows them: already escaped, and two of them joined
// by "or".
std::string cannotOpen(const std::string& displays) {
    return "chirpomat: cannot open display " + displays +
           "; use 'chirpomat convert SONG' (see 'chirpomat --help')";
}

struct DisplayCase {
    const char* name;
    // std::less<> lets find() take a string_view without building a string first.
    std::map<std::string, std::string, std::less<>> environment;
    std::set<std::string> opening;  // the displays that answer
    // Empty when the window can open, else the whole message.
    std::optional<std::string> problem;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class WindowDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(WindowDisplayTest, NeedsADisplayThatOpensOrAPlatformThatDrawsWithoutOne) {
    const DisplayCase& c = GetParam();
    // An unset variable gives an empty view, so it looks the same as one set to nothing. The views
    // point into the case's map, which outlives the call.
    const auto lookup = [&](std::string_view name) -> std::string_view {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? std::string_view{} : std::string_view{found->second};
    };
    const auto opens = [&](const NamedDisplay& display) {
        // Each display is asked for as the kind its variable names.
        const char* variable =
            display.kind == NamedDisplay::Kind::x11 ? "DISPLAY" : "WAYLAND_DISPLAY";
        EXPECT_EQ(lookup(variable), display.name);
        return c.opening.contains(std::string(display.name));
    };
    EXPECT_EQ(windowDisplayProblem(lookup, opens), c.problem);
}

// In QT_QPA_PLATFORM a semicolon separates platforms and a colon starts options. So
// "xcb;offscreen" has a platform that needs no display, while in "xcb:offscreen" the second word
// is only an option of xcb and a display is still required. The escape byte in a name must come
// out as the four characters \x1b.
INSTANTIATE_TEST_SUITE_P(
    Environments, WindowDisplayTest,
    ::testing::Values(
        DisplayCase{"Nothing", {}, {}, kNoDisplay},
        DisplayCase{"X11", {{"DISPLAY", ":0"}}, {":0"}, std::nullopt},
        DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {"wayland-0"}, std::nullopt},
        DisplayCase{"UnreachableX11", {{"DISPLAY", ":99"}}, {}, cannotOpen(":99")},
        DisplayCase{
            "UnreachableWayland", {{"WAYLAND_DISPLAY", "wayland-9"}}, {}, cannotOpen("wayland-9")},
        DisplayCase{"BothUnreachable",
                    {{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", "wayland-9"}},
                    {},
                    cannotOpen(":99 or wayland-9")},
        DisplayCase{"OneOfTwoOpens",
                    {{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                    {"wayland-0"},
                    std::nullopt},
        DisplayCase{
            "NameIsShownEscaped", {{"DISPLAY", ":9\x1b[31m"}}, {}, cannotOpen(":9\\x1b[31m")},
        DisplayCase{"EmptyDisplays", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, kNoDisplay},
        DisplayCase{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, std::nullopt},
        DisplayCase{"OffscreenBesideUnreachableDisplay",
                    {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":99"}},
                    {},
                    std::nullopt},
        DisplayCase{"Vnc", {{"QT_QPA_PLATFORM", "vnc"}}, {}, std::nullopt},
        DisplayCase{
            "PlatformWithOptions", {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, {}, std::nullopt},
        DisplayCase{"FallbackInTheList", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, std::nullopt},
        DisplayCase{"X11PlatformWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}, {}, kNoDisplay},
        DisplayCase{"X11PlatformOnUnreachableDisplay",
                    {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":99"}},
                    {},
                    cannotOpen(":99")},
        DisplayCase{
            "WaylandListWithoutDisplay", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, kNoDisplay},
        DisplayCase{
            "OptionsAreNotAPlatform", {{"QT_QPA_PLATFORM", "xcb:offscreen"}}, {}, kNoDisplay},
        DisplayCase{"NameMustMatchWhole", {{"QT_QPA_PLATFORM", "offscreenx"}}, {}, kNoDisplay}),
    test::CaseName{});

// A Unix socket at `path`; listening unless told otherwise, else left behind
// as a compositor that died leaves its socket.
class UnixSocket {
public:
    // bind() creates the socket's file; only listen() makes connections to it succeed. Copying one
    // byte less than sun_path holds keeps the terminating zero of the cleared address.
    UnixSocket(const std::string& path, bool listening)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            (listening && ::listen(fd_, 1) != 0)) {
            throw std::runtime_error("cannot make the socket " + path);
        }
    }
    // Closing does not remove the socket's file from the folder.
    ~UnixSocket() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

private:
    int fd_;
};

TEST(WaylandDisplay, OpensWhereACompositorListensAsTheClientLibraryFindsIt) {
    const test::ScratchDir dir;
    const std::string runtimeDir = dir.path().string();
    const UnixSocket compositor(runtimeDir + "/wayland-0", true);
    // The file exists, but connecting to it is refused, so looking for the file alone would give
    // the wrong answer.
    const UnixSocket dead(runtimeDir + "/wayland-1", false);

    EXPECT_TRUE(waylandDisplayOpens("wayland-0", runtimeDir));
    EXPECT_TRUE(waylandDisplayOpens(runtimeDir + "/wayland-0", "")) << "a path needs no folder";
    EXPECT_FALSE(waylandDisplayOpens("wayland-0", "")) << "a name alone is found in the folder";
    EXPECT_FALSE(waylandDisplayOpens("wayland-1", runtimeDir)) << "a socket nobody listens at";
    EXPECT_FALSE(waylandDisplayOpens("wayland-2", runtimeDir));
    // 200 characters are more than sun_path holds, so the name must be turned down, not cut short.
    EXPECT_FALSE(waylandDisplayOpens(std::string(200, 'w'), runtimeDir));
}

}  // namespace
}  // namespace chirpomat

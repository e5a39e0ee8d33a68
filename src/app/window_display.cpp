#include "app/window_display.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace chirpomat {
namespace {

// Qt platforms that draw into memory, a framebuffer or a remote viewer.
constexpr std::array<std::string_view, 7> kPlatformsWithoutDisplay = {
    "offscreen", "minimal", "minimalegl", "vnc", "eglfs", "linuxfb", "vkkhrdisplay"};

// QT_QPA_PLATFORM is a list of "name:options" entries separated by ';' that
// Qt tries in turn, so one entry that needs no display is enough.
bool namesPlatformWithoutDisplay(std::string_view platforms) {
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view entry = platforms.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (std::find(kPlatformsWithoutDisplay.begin(), kPlatformsWithoutDisplay.end(), name) !=
            kPlatformsWithoutDisplay.end()) {
            return true;
        }
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
    }
    return false;
}

}  // namespace

bool windowHasDisplay(const EnvironmentLookup& environment) {
    return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty() ||
           namesPlatformWithoutDisplay(environment("QT_QPA_PLATFORM"));
}

std::string_view processEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace chirpomat

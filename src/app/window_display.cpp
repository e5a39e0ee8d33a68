/*
 * Finds out before the window opens whether it has a display to appear on. windowDisplayProblem
 * first looks for a Qt platform that needs none, then collects the displays named in the
 * environment and asks the caller's probe about them, returning a message only if none opens. For
 * Wayland, the probe can use waylandDisplayOpens, which tries a real connection to the
 * compositor's socket and drops it at once.
 */
#include "app/window_display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/translation.h"

namespace chirpomat {
namespace {

// Qt platforms that draw into memory, a framebuffer or a remote viewer.
constexpr std::array<std::string_view, 7> kPlatformsWithoutDisplay = {
    "offscreen", "minimal", "minimalegl", "vnc", "eglfs", "linuxfb", "vkkhrdisplay"};

// QT_QPA_PLATFORM is a list of "name:options" entries separated by ';' that
// Qt tries in turn, so one entry that needs no display is enough.
bool namesPlatformWithoutDisplay(std::string_view platforms) {
    // For "xcb;offscreen:size" the first turn checks "xcb" and the second "offscreen", cut at the
    // colon. An entry without a colon is taken whole, and the min below keeps the last entry,
    // which has no ';' after it, from removing more than is left.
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

// A socket closed when it goes out of scope.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connectTo(const std::string& path) const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A path the address cannot hold whole would reach another socket.
        if (fd_ < 0 || path.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

private:
    int fd_;
};

}  // namespace

std::optional<std::string> windowDisplayProblem(const EnvironmentLookup& environment,
                                                const DisplayProbe& opens) {
    if (namesPlatformWithoutDisplay(environment("QT_QPA_PLATFORM"))) return std::nullopt;
    // The entries hold views, so the strings the lookup returns must stay alive until the message
    // is built.
    std::vector<NamedDisplay> named;
    if (const std::string_view x11 = environment("DISPLAY"); !x11.empty()) {
        named.push_back({NamedDisplay::Kind::x11, x11});
    }
    if (const std::string_view wayland = environment("WAYLAND_DISPLAY"); !wayland.empty()) {
        named.push_back({NamedDisplay::Kind::wayland, wayland});
    }
    // Stops at the first display that opens, X11 before Wayland. With no display named it is
    // false, which leads to case 0 below.
    if (std::ranges::any_of(named, opens)) return std::nullopt;
    switch (named.size()) {
        case 0:
            return tr(
                "chirpomat: no display to open the window on; use 'chirpomat convert SONG' (see "
                "'chirpomat --help')");
        case 1:
            return trFormat(
                "chirpomat: cannot open display {}; use 'chirpomat convert SONG' (see "
                "'chirpomat --help')",
                {escapeUnprintable(named[0].name)});
        // At most two displays are ever added, so this is the case of both.
        default:
            return trFormat(
                "chirpomat: cannot open display {} or {}; use 'chirpomat convert SONG' (see "
                "'chirpomat --help')",
                {escapeUnprintable(named[0].name), escapeUnprintable(named[1].name)});
    }
}

bool waylandDisplayOpens(std::string_view name, std::string_view runtimeDir) {
    std::string path;
    // An absolute path ignores runtimeDir; otherwise "wayland-0" in "/run/user/1000" gives
    // "/run/user/1000/wayland-0".
    if (name.starts_with('/')) {
        path = name;
    } else if (!runtimeDir.empty()) {
        path = std::string(runtimeDir) + "/" + std::string(name);
    } else {
        return false;
    }
    return Socket().connectTo(path);
}

std::string_view processEnvironment(std::string_view name) {
    // getenv needs a zero-terminated name, which a view does not promise, hence the copy. The
    // returned view points into the environment itself and is valid only until that variable is
    // changed.
    const char* value = std::getenv(std::string(name).c_str());
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace chirpomat

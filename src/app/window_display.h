#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chirpomat {

// The value of an environment variable, empty when it is unset.
using EnvironmentLookup = std::function<std::string_view(std::string_view name)>;

// A display the environment names for the window.
struct NamedDisplay {
    enum class Kind { x11, wayland };
    Kind kind;
    std::string_view name;  // as DISPLAY or WAYLAND_DISPLAY gives it
};

// Whether a display can be opened; asked only when nothing else decides.
using DisplayProbe = std::function<bool(const NamedDisplay& display)>;

// Why the window has nowhere to appear, as the line to print, or nothing when
// it has: a Qt platform in QT_QPA_PLATFORM that draws without a display
// (offscreen, vnc, ...) needs none; else one of the displays DISPLAY and
// WAYLAND_DISPLAY name must open, as `opens` tells. Without this Qt would
// abort with a message about platform plugins that does not say what to do
// instead.
std::optional<std::string> windowDisplayProblem(const EnvironmentLookup& environment,
                                                const DisplayProbe& opens);

// Whether a Wayland compositor answers at `name`: a socket path, or a name in
// `runtimeDir` (XDG_RUNTIME_DIR) as the Wayland client library finds it.
bool waylandDisplayOpens(std::string_view name, std::string_view runtimeDir);

// The process's own environment.
std::string_view processEnvironment(std::string_view name);

}  // namespace chirpomat

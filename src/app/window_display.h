#pragma once

#include <functional>
#include <string_view>

namespace chirpomat {

// The value of an environment variable, empty when it is unset.
using EnvironmentLookup = std::function<std::string_view(std::string_view name)>;

// Whether the window has somewhere to appear: an X11 or Wayland display, or a
// Qt platform in QT_QPA_PLATFORM that draws without one (offscreen, vnc, ...).
bool windowHasDisplay(const EnvironmentLookup& environment);

// The process's own environment.
std::string_view processEnvironment(std::string_view name);

}  // namespace chirpomat

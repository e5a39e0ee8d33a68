#pragma once

#include <string_view>

namespace chirpomat::gui {

// Whether the X server at `name` (as DISPLAY gives it) accepts a connection,
// asked as Qt's X11 platform would ask it, authorisation included.
bool x11DisplayOpens(std::string_view name);

}  // namespace chirpomat::gui

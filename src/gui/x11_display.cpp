#include "gui/x11_display.h"

#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace chirpomat::gui {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

}  // namespace

bool x11DisplayOpens(std::string_view name) {
    // xcb_connect returns a connection in an error state rather than none.
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(std::string(name).c_str(), nullptr));
    return connection != nullptr && xcb_connection_has_error(connection.get()) == 0;
}

}  // namespace chirpomat::gui

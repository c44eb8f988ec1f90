/*
 * Asks the X server through xcb whether it answers at all, over a short-lived connection that
 * needs no application object, and how many bits a pixel takes, over the connection Qt holds.
 */
#include <common/gl/XDisplay.h>

#include <identity/ProgramIdentity.h>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace oxel::ui::common {

bool CanOpenXDisplay() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error test decides; that object
    // must be disconnected too.
    const bool ok = connection != nullptr && xcb_connection_has_error(connection) == 0;
    if (connection != nullptr)
        xcb_disconnect(connection);
    return ok;
}

std::string NoDisplayMessage() {
    const char* display = std::getenv("DISPLAY");
    return std::string(identity::kDisplayName) + " needs a graphical display: cannot open the X display \"" +
           (display ? display : "unset") +
           "\". Start it in a desktop session, or under Xvfb (xvfb-run -a scripts/run).";
}

int DisplayBitsPerPixel() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr)
        return 0;
    // A root depth of 24 and a format of depth 24 with 32 bits per pixel give 32; no matching
    // format gives 0.
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0;
         xcb_format_next(&it))
        if (it.data->depth == screen->root_depth)
            return it.data->bits_per_pixel;
    return 0;
}

} // namespace oxel::ui::common

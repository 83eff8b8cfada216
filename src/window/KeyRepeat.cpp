#include "window/KeyRepeat.h"

#include <QGuiApplication>

#ifdef TAMBREL_HAVE_XKB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
// The extension's C header names a member `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdint>
#include <cstdlib>
#endif

namespace tambrel {

bool AskForRepeatsWithoutReleases() {
#ifdef TAMBREL_HAVE_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!extension || !extension->present) return false;
    // The extension's requests are answered only on a connection that has asked to use it; the
    // toolkit has, and asking again costs one round trip at the start.
    std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    constexpr std::uint32_t kDetectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, kDetectable, kDetectable, 0, 0, 0),
        &error);
    const bool granted = reply && (reply->value & kDetectable);
    std::free(reply);
    std::free(error);
    return granted;
#else
    return false;
#endif
}

} // namespace tambrel

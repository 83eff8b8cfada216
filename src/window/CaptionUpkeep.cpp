#include "window/CaptionUpkeep.h"

#ifdef TAMBREL_HAVE_XLIB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// After the toolkit's headers: Xlib's names its macros as the toolkit names its members.
#include <X11/Xlib.h>
#endif

namespace tambrel {

void SetCaption(QWidget& window, const QString& caption) {
    if (window.windowTitle() == caption) return;
    window.setWindowTitle(caption);
#ifdef TAMBREL_HAVE_XLIB
    static int changes = 0;
    if (++changes % kCaptionsPerRoundTrip != 0) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display* display = x11 ? x11->display() : nullptr) XSync(display, False);
#endif
}

} // namespace tambrel

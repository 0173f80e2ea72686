/*
 * Writes a window's title straight to the X server as two UTF-8 properties, over a connection
 * opened and closed within each call.
 */
#include "entry/WindowTitle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace trelka
{
void setWindowManagerTitle (juce::Component& window, const juce::String& title)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    // A connection of its own: the property lives on the server, whoever sets it.
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    if (display == nullptr)
        return;

    const auto handle = reinterpret_cast<::Window> (peer->getNativeHandle());
    // False lets the server create the atom when no client has named it yet, rather than returning
    // None.
    const auto utf8 = XInternAtom (display.get(), "UTF8_STRING", False);
    const auto* text = reinterpret_cast<const unsigned char*> (title.toRawUTF8());
    // Bytes, not characters, without the terminator: "é" counts 2.
    const auto length = static_cast<int> (title.getNumBytesAsUTF8());
    for (const auto* name : { "_NET_WM_NAME", "_NET_WM_ICON_NAME" })
        XChangeProperty (display.get(), handle, XInternAtom (display.get(), name, False), utf8, 8, PropModeReplace, text, length);
    XFlush (display.get());
}
} // namespace trelka

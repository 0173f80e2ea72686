// Kept apart from the tests: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include "ScreenPixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace trelka::test
{
std::optional<std::uint32_t> screenPixel (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return std::nullopt;

    std::optional<std::uint32_t> colour;
    if (XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap))
    {
        colour = (std::uint32_t) (XGetPixel (image, 0, 0) & 0xffffff);
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return colour;
}
} // namespace trelka::test

// The program's window shows the bench's own editor at the size and scale a session saved, and
// writes them back when it quits.

#include "tests/e2e/ProgramHarness.h"

#include <X11/Xutil.h>

namespace
{
using namespace trelka::e2e;

// The longest run of pixels of exactly one colour (0xRRGGBB) in any row of the window; 0 when
// the window cannot be read.
int longestRun (Display* display, Window window, unsigned long rgb)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;
    const auto destroy = [] (XImage* gone) { XDestroyImage (gone); };
    std::unique_ptr<XImage, decltype (destroy)> image (
        XGetImage (display, window, 0, 0, static_cast<unsigned> (attributes.width),
                   static_cast<unsigned> (attributes.height), AllPlanes, ZPixmap),
        destroy);
    if (image == nullptr)
        return 0;
    int longest = 0;
    for (int y = 0; y < attributes.height; ++y)
    {
        int run = 0;
        for (int x = 0; x < attributes.width; ++x)
        {
            run = (XGetPixel (image.get(), x, y) & 0xffffff) == rgb ? run + 1 : 0;
            longest = std::max (longest, run);
        }
    }
    return longest;
}

TEST_F (WholeProgram, ShowsTheBenchEditorAtItsSavedSizeAndScale)
{
    // Small (1100 x 660) at 125 %.
    ASSERT_NO_FATAL_FAILURE (start (benchWithReference ("gain:-6", 0, 1.25)));

    {
        std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
        ASSERT_NE (display, nullptr);
        Window window = 0;
        ASSERT_TRUE (waitFor (generousWait, [&] { return (window = findWindow (display.get(), programClient)) != 0; }));

        // The dark panel behind the chart is 1100 - 32 = 1068 pixels wide in the view, from x 16;
        // its edge lines take one pixel on either side, so 1066 x 1.25 = 1332.5 pixels of its own
        // colour on screen at 125 %, on the rows between the chart's plot and its labels, where
        // nothing else is drawn.
        constexpr unsigned long deepInk = 0x0a0b0d;
        int run = 0;
        EXPECT_TRUE (waitFor (generousWait, [&] { return std::abs ((run = longestRun (display.get(), window, deepInk)) - 1332.5) <= 2; }))
            << "longest dark run " << run;
    }

    ASSERT_TRUE (closesCleanly (*program, home));

    const auto xml = savedProcessorState (settingsFile);
    ASSERT_NE (xml, nullptr);
    const auto* ui = xml->getChildByName ("UI");
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getIntAttribute ("size", -1), 0);
    EXPECT_DOUBLE_EQ (ui->getDoubleAttribute ("scale"), 1.25);
}
} // namespace

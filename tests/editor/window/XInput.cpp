/*
 * Each fake event is followed by sync(), which waits until the server has handled it and then runs
 * the message loop, so the window sees a press before its release is sent. Check isReady() first,
 * as the other methods use the connection without a null check.
 */
#include "XInput.h"

#include "tests/editor/EditorBench.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace trelka::test
{
void letXErrorsPassAsTheProgramDoes()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

XInput::XInput() : display (XOpenDisplay (nullptr))
{
    int event = 0, error = 0, major = 0, minor = 0;
    xtest = display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
}

XInput::~XInput()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool XInput::isReady() const
{
    return xtest;
}

void XInput::sync()
{
    XSync (display, False);
    pumpFor (60);
}

void XInput::moveTo (juce::Point<int> screen)
{
    XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
    sync();
}

void XInput::click (juce::Point<int> screen)
{
    moveTo (screen);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    sync();
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    sync();
}

void XInput::type (char letter)
{
    // A lower-case Latin letter is its own keysym name, so 'a' becomes "a".
    const char name[] = { letter, 0 };
    press (name);
}

void XInput::press (const char* keyName)
{
    // A keycode names a physical key, so no Shift is added for a keysym that needs it.
    const auto code = XKeysymToKeycode (display, XStringToKeysym (keyName));
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    sync();
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    sync();
}
} // namespace trelka::test

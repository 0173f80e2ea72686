// The program's window as desktop tools see it: by the title window managers read
// (_NET_WM_NAME), through which they find it, list it and close it.

#include "tests/e2e/ProgramHarness.h"

namespace
{
using namespace trelka::e2e;

// A window's UTF-8 property, as window managers read titles; empty when it has none.
std::string utf8Property (Display* display, Window window, const char* name)
{
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 1024, False,
                            XInternAtom (display, "UTF8_STRING", False), &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (type == XInternAtom (display, "UTF8_STRING", False) && format == 8)
            text.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }
    return text;
}

// The windows the window manager lists (_NET_CLIENT_LIST) whose _NET_WM_NAME is the title.
std::vector<Window> listedWindowsNamed (Display* display, const std::string& title)
{
    std::vector<Window> found;
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_CLIENT_LIST", False), 0, 1024,
                            False, XA_WINDOW, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        const auto* clients = reinterpret_cast<const Window*> (data);
        for (unsigned long i = 0; i < count; ++i)
            if (utf8Property (display, clients[i], "_NET_WM_NAME") == title)
                found.push_back (clients[i]);
        XFree (data);
    }
    return found;
}

// What wmctrl -c and other pagers do: ask the window manager to close the window.
void askWindowManagerToClose (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // a pager or a tool, not the application
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (display);
}

TEST_F (WholeProgram, IsFoundAndClosedByTheTitleWindowManagersRead)
{
    ASSERT_NO_FATAL_FAILURE (start());
    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);

    std::vector<Window> listed;
    ASSERT_TRUE (waitFor (generousWait, [&] { return ! (listed = listedWindowsNamed (display.get(), programClient)).empty(); }))
        << "no window the window manager lists has the _NET_WM_NAME \"" << programClient << "\"";
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (utf8Property (display.get(), listed.front(), "_NET_WM_ICON_NAME"), programClient);

    askWindowManagerToClose (display.get(), listed.front());
    const auto status = program->waitForExit (generousWait);
    ASSERT_TRUE (status.has_value()) << "the program did not end when closed by its name\n"
                                     << home.getChildFile ("program.log").loadFileAsString();
    EXPECT_TRUE (WIFEXITED (*status));
    EXPECT_EQ (WEXITSTATUS (*status), 0);
}
} // namespace

// A close request that the client library read along with the reply of another call still
// reaches the window.

#include "ui/StrandedEventWake.h"

#include "tests/MessageLoop.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

namespace
{
struct ClosableWindow : juce::Component
{
    int closeRequests = 0;
    void userTriedToCloseWindow() override { ++closeRequests; }
};

// What a desktop sends when the user clicks a window's close button, from a connection of its own;
// returns once the server has handled it.
void askToClose (::Window window)
{
    std::unique_ptr<Display, decltype (&XCloseDisplay)> desktop (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (desktop, nullptr);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (desktop.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (desktop.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (desktop.get(), window, False, NoEventMask, &event);
    XSync (desktop.get(), False);
}

TEST (StrandedEventWake, ACloseRequestReadWithAnotherCallsReplyReachesTheWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the display that tools/test.sh starts";

    ClosableWindow window;
    window.setBounds (100, 100, 200, 150);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
    window.setVisible (true);
    trelka::ui::StrandedEventWake wake;
    trelka::test::pumpUntil ([] { return false; }, 300); // the window's own start-up events

    askToClose (static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle())));
    // The server handled the request before this call, so its reply comes after the request on
    // the bench's connection, and the wait for the reply reads the request into the queue.
    juce::Desktop::getMousePosition();

    EXPECT_TRUE (trelka::test::pumpUntil ([&] { return window.closeRequests == 1; }));
}
} // namespace

// The X headers and JUCE's X11 classes are needed here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/StrandedEventWake.h"

namespace trelka::ui
{
StrandedEventWake::StrandedEventWake()
{
    startTimer (intervalMs);
}

StrandedEventWake::~StrandedEventWake()
{
    stopTimer();
}

void StrandedEventWake::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer (0) : nullptr;
    if (windowSystem == nullptr || peer == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Flushes and reads what the socket holds without blocking: anything counted now waits in
    // the queue with nothing left on the socket to announce it.
    if (x11.xPending (display) == 0)
        return;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    wake.xclient.message_type = juce::XWindowSystemUtilities::Atoms::getCreating (display, "_TRELKA_WAKE");
    wake.xclient.format = 32;
    x11.xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x11.xFlush (display);
}
} // namespace trelka::ui

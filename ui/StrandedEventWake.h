#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelka::ui
{
// Keeps X events from being stranded in the client library's queue. JUCE reads its X connection
// only when the connection's socket is readable; a call on the message thread that waits for a
// reply (the mouse position the desktop polls, a window property) reads the events that arrive
// before that reply into the queue, and they then wait for the next event to arrive. A window
// that gets a close request at such a moment and nothing after it (no pointer motion, a session
// that asks every window to close) would never close, and a click could be lost the same way.
// Every `intervalMs` this looks for queued events and, if there are any, sends one of the
// process's windows a message of no meaning, which makes the socket readable so JUCE reads the
// whole queue, whichever window its events are for: one per process is enough. Message thread
// only; without an X display or a window it does nothing.
class StrandedEventWake final : private juce::Timer
{
public:
    static constexpr int intervalMs = 200;

    StrandedEventWake();
    ~StrandedEventWake() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (StrandedEventWake)
};
} // namespace trelka::ui

#pragma once

// The dragging side of an X drag and drop (the Xdnd protocol, version 3), as a file manager
// would play it: a window of its own on a connection of its own owns the drag's selection and
// offers a list of file URIs to the window under the drag.

#include <juce_gui_basics/juce_gui_basics.h>

typedef struct _XDisplay Display;
union _XEvent;

namespace trelka::test
{
class XdndSource
{
public:
    // file:// URIs of the files dragged.
    explicit XdndSource (const juce::StringArray& files);
    ~XdndSource();

    bool isReady() const;

    // The drag enters the X window `target` at a point of the screen; true once the target
    // answered and fetched the files.
    bool enter (unsigned long target, juce::Point<int> screen);
    // The drag moves; true once the target answered.
    bool moveTo (juce::Point<int> screen);
    // Drops; true once the target says it finished.
    bool drop();

private:
    void send (const char* type, long l1, long l2, long l3, long l4);
    // Takes in the target's answers and its requests for the files (answering them) while the
    // message loop runs, until `done` holds or the time is up; whether it held.
    bool handleEventsUntil (std::function<bool()> done, int limitMs);
    void answer (const ::_XEvent& event);

    Display* display = nullptr;
    unsigned long window = 0, target = 0;
    juce::String uriList;
    int statuses = 0, finishes = 0, requestsAnswered = 0;

    JUCE_DECLARE_NON_COPYABLE (XdndSource)
};
} // namespace trelka::test

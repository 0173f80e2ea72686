/*
 * Plays one drag from entry to drop by exchanging client messages with the target window. Each
 * step sends its message, then handleEventsUntil() drains this connection's queue inside the
 * message loop and counts the answers until the step's condition holds. Call enter() first, as it
 * sets the target that the later messages go to. The counters are not reset, so an object serves
 * for a single drag.
 */
#include "XdndSource.h"

#include "tests/editor/EditorBench.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace trelka::test
{
namespace
{
Atom atom (Display* display, const char* name)
{
    return XInternAtom (display, name, False);
}
} // namespace

XdndSource::XdndSource (const juce::StringArray& files) : display (XOpenDisplay (nullptr))
{
    for (const auto& file : files)
        uriList << file << "\r\n";
    if (display == nullptr)
        return;
    // This window is not mapped: it exists to own the selection and to receive the target's
    // replies.
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput (display, window, PropertyChangeMask);
    XSync (display, False);
}

XdndSource::~XdndSource()
{
    if (display == nullptr)
        return;
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

bool XdndSource::isReady() const
{
    return display != nullptr && window != 0;
}

void XdndSource::send (const char* type, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = atom (display, type);
    event.xclient.format = 32;
    // The first field names the source window, which tells the target where to send its answers.
    event.xclient.data.l[0] = (long) window;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers to the client that created the target window,
    // whatever events that client selected.
    XSendEvent (display, target, False, NoEventMask, &event);
    XFlush (display);
}

bool XdndSource::handleEventsUntil (std::function<bool()> done, int limitMs)
{
    const auto status = atom (display, "XdndStatus");
    const auto finished = atom (display, "XdndFinished");
    return pumpUntil ([&]
                      {
                          // XNextEvent blocks on an empty queue, which would stall the message
                          // loop, so it is called only while events are pending.
                          while (XPending (display) > 0)
                          {
                              XEvent event;
                              XNextEvent (display, &event);
                              // A status is counted without reading its accept flag, so it shows
                              // that the target replied, not that it would take the drop.
                              if (event.type == ClientMessage && event.xclient.message_type == status)
                                  ++statuses;
                              else if (event.type == ClientMessage && event.xclient.message_type == finished)
                                  ++finishes;
                              else if (event.type == SelectionRequest)
                                  answer (event);
                          }
                          return done();
                      },
                      limitMs);
}

// The target asks for the files: the URI list goes into the property it named, then a
// notification tells it the list is there.
void XdndSource::answer (const XEvent& event)
{
    const auto& request = event.xselectionrequest;
    const auto bytes = uriList.toStdString();
    // Format 8 means the length counts bytes; the string's terminating zero is not sent.
    XChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (bytes.data()), (int) bytes.size());
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    // Naming the property reports success; None here would mean a refusal.
    reply.xselection.property = request.property;
    reply.xselection.time = request.time;
    XSendEvent (display, request.requestor, False, NoEventMask, &reply);
    XFlush (display);
    ++requestsAnswered;
}

bool XdndSource::enter (unsigned long targetWindow, juce::Point<int> screen)
{
    target = targetWindow;
    XSetSelectionOwner (display, atom (display, "XdndSelection"), window, CurrentTime);
    // The top byte carries the protocol version, 3. The lowest bit stays clear because the types
    // fit in the three fields that follow, of which one is used.
    send ("XdndEnter", 3L << 24, (long) atom (display, "text/uri-list"), 0, 0);
    // The target answers the entry and fetches the files at once.
    return handleEventsUntil ([this] { return statuses > 0 && requestsAnswered > 0; }, 5000) && moveTo (screen);
}

bool XdndSource::moveTo (juce::Point<int> screen)
{
    // Statuses from earlier steps remain in the count, so only a higher number proves an answer to
    // this move.
    const auto before = statuses;
    // x goes in the upper 16 bits and y in the lower: (300, 200) packs as 300 * 65536 + 200 =
    // 19661000. The mask stops the sign bits of a negative y from overwriting x.
    send ("XdndPosition", 0, (long) ((screen.x << 16) | (screen.y & 0xffff)), CurrentTime,
          (long) atom (display, "XdndActionCopy"));
    return handleEventsUntil ([this, before] { return statuses > before; }, 5000);
}

bool XdndSource::drop()
{
    send ("XdndDrop", 0, CurrentTime, 0, 0);
    return handleEventsUntil ([this] { return finishes > 0; }, 10000);
}
} // namespace trelka::test

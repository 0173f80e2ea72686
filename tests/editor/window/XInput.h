#pragma once

// Real input through the X server, as a user's mouse and keyboard would send it: the XTest
// extension on a connection of the test's own, the message loop pumped meanwhile so that the
// window answers as the events arrive.

#include <juce_gui_basics/juce_gui_basics.h>

// Xlib's macros (None, Status, Bool...) clash with JUCE's names: only the opaque types here.
typedef struct _XDisplay Display;

namespace trelka::test
{
// The program answers an X error as JUCE's standalone application does: it lets it pass (a window
// of another client may be gone between two calls that walk the window tree). A test process is
// no standalone application, so JUCE leaves Xlib's own handler there, which ends the process.
// Window tests install the program's answer before they show anything.
void letXErrorsPassAsTheProgramDoes();

class XInput
{
public:
    XInput();
    ~XInput();

    // Whether the display could be opened and offers XTest.
    bool isReady() const;

    // Moves the pointer to a point of the screen, in pixels.
    void moveTo (juce::Point<int> screen);
    // Moves there and clicks the left button.
    void click (juce::Point<int> screen);
    // Presses and releases the key of a letter (lower case, no modifier).
    void type (char letter);
    // Presses and releases the key of an X key name, e.g. "Escape".
    void press (const char* keyName);

private:
    void sync();

    Display* display = nullptr;
    bool xtest = false;

    JUCE_DECLARE_NON_COPYABLE (XInput)
};
} // namespace trelka::test

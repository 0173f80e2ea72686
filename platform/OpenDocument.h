#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace trelka
{
// A document handed to the desktop's opener, and how the opener ended. The thread that reaps
// the opener records its end; any thread may ask.
class DocumentOpening
{
public:
    enum class State
    {
        opening, // the opener still runs
        opened,  // it ended with 0: an application took the document
        failed   // it ended with another code, or by a signal
    };

    State getState() const noexcept { return state.load(); }
    // Called once, by whoever saw the opener end.
    void finish (bool succeeded) noexcept { state = succeeded ? State::opened : State::failed; }

private:
    std::atomic<State> state { State::opening };
};

// Opens the file with the desktop's default application (xdg-open, found on the PATH) and
// returns at once. The path travels as one argument, never through a shell, so no character of
// a file name can run a command. The opener gets /dev/null for its standard streams, none of our
// other descriptors and a session of its own; it is reaped when it ends, and how it ended is
// recorded in the opening returned (xdg-open ends with a code other than 0 when no application
// takes the document). Null, with `error` "cannot open <path>", when it could not be started.
std::shared_ptr<const DocumentOpening> openInDefaultApplication (const juce::File& file, juce::String& error);
} // namespace trelka

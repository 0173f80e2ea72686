#include "platform/MemoryReuse.h"
#include "platform/ThreadContract.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

// The test thread is JUCE's message thread, so tests can make components and pump messages; a
// function called off the thread its comment names ends the test program.
int main (int argc, char** argv)
{
    // As the program does: the figures of timing tests are the program's.
    trelka::keepFreedMemoryForReuse();

    // Each copy of JUCE (the tests' own and a hosted plug-in's) loads libX11 for its windows and
    // unloads it when its GUI shuts down; what Xlib keeps in its own globals then looks leaked to
    // LeakSanitizer. Loaded here for good, Xlib's globals stay reachable until the process ends.
    dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    trelka::enforceThreadContracts();
    return RUN_ALL_TESTS();
}

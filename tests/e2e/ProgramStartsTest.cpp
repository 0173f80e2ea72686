// Starts the real program the way a user does, with its own HOME, and drives it from outside:
// through the JACK server it plays to, and through the X display it shows its window on.

#include "tests/e2e/ProgramHarness.h"

namespace
{
using namespace trelka::e2e;

TEST_F (WholeProgram, RunsAsJackClientAndSavesItsStateWhenClosed)
{
    ASSERT_NO_FATAL_FAILURE (start());

    for (const auto& port : inputs)
        for (const auto& source : connectionsOf (loopback.get(), port))
            EXPECT_TRUE (startsWith (source, "system:capture_")) << port << " <- " << source;
    for (const auto& port : outputs)
        for (const auto& destination : connectionsOf (loopback.get(), port))
            EXPECT_TRUE (startsWith (destination, "system:playback_")) << port << " -> " << destination;

    // The audio callback runs: a sine played into the first input comes back from the first output.
    EXPECT_NEAR (measureGainDb (loopback, inputs, outputs), 0.0, 0.5);

    ASSERT_TRUE (closesCleanly (*program, home));

    // The wrapper's settings now hold the processor's state.
    const auto xml = savedProcessorState (settingsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TRELKA"));
    EXPECT_NE (xml->getChildByName ("PARAMETERS"), nullptr);
    EXPECT_NE (xml->getChildByName ("SETTINGS"), nullptr);
}
} // namespace

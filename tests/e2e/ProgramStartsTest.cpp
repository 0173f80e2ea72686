// Starts the real program the way a user does, with its own HOME, and drives it from outside:
// through the JACK server it plays to, and through the X display it shows its window on.

#include "tests/e2e/ProgramHarness.h"

namespace
{
using namespace trelka::e2e;

TEST (Program, RunsAsJackClientAndSavesItsStateWhenClosed)
{
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("JACK_DEFAULT_SERVER") == nullptr)
        GTEST_SKIP() << "needs the display and JACK server that tools/test.sh starts";

    const juce::TemporaryFile homeFolder;
    const auto home = homeFolder.getFile();
    ASSERT_TRUE (home.createDirectory());
    const auto settingsFile = prepareHome (home);
    ASSERT_TRUE (settingsFile.existsAsFile());

    Loopback loopback;
    ASSERT_NE (loopback.get(), nullptr) << "no JACK server";

    Program program (home);
    ASSERT_TRUE (program.started());

    std::vector<std::string> inputs, outputs;
    ASSERT_TRUE (waitForConnectedPorts (loopback.get(), inputs, outputs))
        << "within 10 s: " << inputs.size() << " inputs, " << outputs.size() << " outputs\n"
        << home.getChildFile ("program.log").loadFileAsString();

    for (const auto& port : inputs)
        for (const auto& source : connectionsOf (loopback.get(), port))
            EXPECT_TRUE (startsWith (source, "system:capture_")) << port << " <- " << source;
    for (const auto& port : outputs)
        for (const auto& destination : connectionsOf (loopback.get(), port))
            EXPECT_TRUE (startsWith (destination, "system:playback_")) << port << " -> " << destination;

    // The audio callback runs: a sine played into the first input comes back from the first output.
    EXPECT_NEAR (measureGainDb (loopback, inputs, outputs), 0.0, 0.5);

    ASSERT_TRUE (closesCleanly (program, home));

    // The wrapper's settings now hold the processor's state.
    const auto xml = savedProcessorState (settingsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TRELKA"));
    EXPECT_NE (xml->getChildByName ("PARAMETERS"), nullptr);
    EXPECT_NE (xml->getChildByName ("SETTINGS"), nullptr);
}
} // namespace

// The program started with a bench saved by an earlier session: the slot comes up loaded and
// is saved again when the program quits.

#include "tests/SanitizerSlowdown.h"
#include "tests/TestPluginBundle.h"
#include "tests/e2e/ProgramHarness.h"

namespace
{
using namespace trelka::e2e;

TEST_F (WholeProgram, ComesUpWithItsSavedSlotAndWritesItBackOnQuitting)
{
    ASSERT_NO_FATAL_FAILURE (start (benchWithReference ("gain:-6")));

    // Listening to A: the sine comes back 6 dB down (20·log10 of the gain's 10^(-6/20)).
    EXPECT_NEAR (measureGainDb (loopback, inputs, outputs), -6.0, 0.05);

    ASSERT_TRUE (closesCleanly (*program, home));

    const auto xml = savedProcessorState (settingsFile);
    ASSERT_NE (xml, nullptr);
    const auto* slot = xml->getChildByName ("SLOT");
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getIntAttribute ("index", -1), 0);
    ASSERT_NE (slot->getChildByName ("PLUGIN"), nullptr);
    EXPECT_EQ (slot->getChildByName ("PLUGIN")->getStringAttribute ("file"), "builtin:gain:-6");
    EXPECT_TRUE (slot->getChildByName ("STATE")->getAllSubText().isNotEmpty());
}
// A plug-in in slot A that never comes back from processBlock holds the audio thread from its
// first block, and with it the locks JUCE's shut-down waits on. A close request still ends the
// program within ten seconds, and the state it writes back still names the plug-in.
TEST_F (WholeProgram, QuitsInTimeWithAPlugInStuckInTheAudioThreadAndWritesItsStateBack)
{
    const auto plugIn = trelka::test::testPluginDescription ("TrelkaTestHang");
    ASSERT_TRUE (plugIn.has_value());
    const auto hangLog = home.getChildFile ("hanging-threads.txt");
    setenv ("TRELKA_TEST_HANG_LOG", hangLog.getFullPathName().toRawUTF8(), 1);
    ASSERT_NO_FATAL_FAILURE (start (benchWith (*plugIn)));
    unsetenv ("TRELKA_TEST_HANG_LOG");

    // The program's own workers are named "Trelka ...": any other thread stuck in the plug-in is
    // the audio callback's.
    const auto audioThreadStuck = [&]
    {
        for (const auto& line : juce::StringArray::fromLines (hangLog.loadFileAsString()))
            if (line.isNotEmpty() && ! line.startsWith ("Trelka "))
                return true;
        return false;
    };
    ASSERT_TRUE (waitFor (generousWait, audioThreadStuck)) << hangLog.loadFileAsString();

    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);
    Window window = 0;
    ASSERT_TRUE (waitFor (generousWait, [&] { return (window = findWindow (display.get(), programClient)) != 0; }));
    // Ten seconds is the user's bound, for the program as it is shipped. Under a sanitizer the
    // program's own work before its deadline runs several times slower and the sanitizer's exit
    // adds its own (ThreadSanitizer waits a second for its last reports): three times as long.
    const auto bound = trelka::test::sanitizerSlowdown > 1.0 ? 30s : 10s;
    const auto asked = Clock::now();
    askWindowToClose (display.get(), window);
    const auto status = program->waitForExit (bound);
    const auto took = std::chrono::duration<double> (Clock::now() - asked).count();
    const auto log = home.getChildFile ("program.log").loadFileAsString();
    ASSERT_TRUE (status.has_value()) << "still running " << bound.count() << " s after the close request\n" << log << "\n"
                                     << program->threadStacks();
    std::cout << "closed in " << took << " s with the audio thread stuck in the plug-in\n";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << log;
    EXPECT_TRUE (log.contains ("the shut-down waited too long for the audio thread")) << log;

    const auto xml = savedProcessorState (settingsFile);
    ASSERT_NE (xml, nullptr);
    const auto* slot = xml->getChildByName ("SLOT");
    ASSERT_NE (slot, nullptr);
    ASSERT_NE (slot->getChildByName ("PLUGIN"), nullptr);
    EXPECT_EQ (juce::File (slot->getChildByName ("PLUGIN")->getStringAttribute ("file")), trelka::test::testPluginBundle ("TrelkaTestHang"));
}
} // namespace

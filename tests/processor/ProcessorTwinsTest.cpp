/*
 * Checks that the twins measure what their slots hold, when they should and with the right
 * settings. A test sets up the slot, the program material or the settings tree, opens the twins,
 * and waits for a result while running the message loop. Results are told apart by rising ids, so
 * a test passes in the last id it saw to be sure of a newer measurement. The fixture starts each
 * test with a unity gain in slot A and slot B empty.
 */
#include "engine/AudioFile.h"
#include "tests/TestAccess.h"
#include "processor/TrelkaProcessor.h"
#include "jobs/PluginCopy.h"
#include "tests/ScratchFolder.h"
#include "tests/TestPluginBundle.h"

#include <gtest/gtest.h>

using trelka::plugin::TestAccess;

namespace
{
using trelka::plugin::TrelkaProcessor;
using trelka::plugin::Twin;

// Takes the value in plain units, or the index of a choice, and normalises it for the tree. The id
// must name an existing setting.
void setSetting (TrelkaProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getSettingsTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The first result after `afterId` of twin A, pumping the message loop meanwhile. The twin's
// thread runs at low priority: on a busy machine it may wait long for a core.
std::shared_ptr<const Twin::Result> nextResult (TrelkaProcessor& processor, int afterId, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (juce::Time::getMillisecondCounter() < end)
    {
        // A result already seen is still published until the next one replaces it; the id keeps it
        // from being returned twice.
        if (auto result = processor.getTwin (0).getResult(); result != nullptr && result->id > afterId)
            return result;
        // Runs the loop in 5 ms slices between looks. A plain sleep would leave messages posted in
        // the meantime undelivered.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    // Null means the time ran out, so callers assert on it before reading the result.
    return nullptr;
}

// The magnitude at the analysed point nearest to 1 kHz.
double magnitudeAt1k (const trelka::FrequencyResponse& response)
{
    size_t best = 0;
    for (size_t i = 0; i < response.freq.size(); ++i)
        if (std::abs (response.freq[i] - 1000.0) < std::abs (response.freq[best] - 1000.0))
            best = i;
    // An empty response makes this throw, and the test fails instead of reading past the end.
    return response.magnitudeDb.at (best);
}

// Describes a built-in plug-in by a short text: "gain:-6" becomes "builtin:gain:-6", which the
// tests measure as -6 dB.
juce::PluginDescription reference (const juce::String& spec)
{
    juce::PluginDescription description;
    description.pluginFormatName = "Reference";
    description.fileOrIdentifier = "builtin:" + spec;
    return description;
}

struct ProcessorTwins : testing::Test
{
    ProcessorTwins()
    {
        juce::String error;
        // EXPECT, since the ASSERT macros return and cannot be used in a constructor.
        EXPECT_TRUE (processor.loadSlot (0, reference ("gain:0"), {}, error, TrelkaProcessor::keepWhatWasLoaded));
    }

    // True when twin A opened without error and has no result yet. Settings are made before this
    // call so that the first measurement already uses them.
    bool openTwinA()
    {
        processor.openTwins();
        return processor.getTwin (0).getResult() == nullptr && processor.getTwinError (0).isEmpty();
    }

    TrelkaProcessor processor;
};

TEST_F (ProcessorTwins, TwinsFollowTheirSlotsOnlyWhileOpen)
{
    juce::String error;
    ASSERT_TRUE (processor.loadSlot (0, reference ("gain:-6"), {}, error, TrelkaProcessor::keepWhatWasLoaded));
    // Nothing can signal that no result will come, so the test gives a twin 300 ms in which it
    // could wrongly measure.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (processor.getTwin (0).getResult(), nullptr); // no editor, no twin

    processor.openTwins();
    EXPECT_EQ (processor.getTwinError (0), "");
    EXPECT_EQ (processor.getTwinError (1), "");
    auto result = nextResult (processor, 0);
    ASSERT_NE (result, nullptr);
    EXPECT_NEAR (magnitudeAt1k (result->response), -6.0, 0.05);
    EXPECT_EQ (processor.getTwin (1).getResult(), nullptr); // slot B is empty

    // A new plug-in in the slot: the twin lets go of the old one first and follows the new one.
    ASSERT_TRUE (processor.loadSlot (0, reference ("gain:-12"), {}, error, TrelkaProcessor::keepWhatWasLoaded));
    // Waits past the last -6 dB result, so that one cannot be taken for the new plug-in's.
    result = nextResult (processor, result->id);
    ASSERT_NE (result, nullptr);
    EXPECT_NEAR (magnitudeAt1k (result->response), -12.0, 0.05);

    processor.unloadSlot (0);
    // The result is gone as soon as the slot is unloaded, with no message loop in between.
    EXPECT_EQ (processor.getTwin (0).getResult(), nullptr);
    ASSERT_TRUE (processor.loadSlot (0, reference ("gain:-3"), {}, error, TrelkaProcessor::keepWhatWasLoaded));
    // The shared pointer keeps the old result alive after the twin dropped it, and its id is still
    // the mark to wait past: ids go on rising across an unload.
    result = nextResult (processor, result->id);
    ASSERT_NE (result, nullptr);
    EXPECT_NEAR (magnitudeAt1k (result->response), -3.0, 0.05);

    processor.closeTwins();
    EXPECT_EQ (processor.getTwin (0).getResult(), nullptr);
    ASSERT_TRUE (processor.loadSlot (0, reference ("gain:0"), {}, error, TrelkaProcessor::keepWhatWasLoaded));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (processor.getTwin (0).getResult(), nullptr);
}

TEST_F (ProcessorTwins, TheProgramMaterialReachesTheTwins)
{
    const trelka::test::ScratchFolder scratch;
    const auto file = scratch / "program.wav";
    juce::AudioBuffer<float> audio (2, 24000);
    // A fixed seed gives the same noise on every run.
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, random.nextFloat() - 0.5f);
    // Half a second at 48 kHz, the rate an unprepared processor reports, so the 24000 samples
    // should come through with their count unchanged.
    ASSERT_TRUE (trelka::writeWavFile (file, audio, 48000.0));

    juce::String error;
    ASSERT_TRUE (processor.loadProgram (file, error)) << error;
    setSetting (processor, "tab", 11.0f); // Program
    processor.openTwins();

    const auto result = nextResult (processor, 0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (static_cast<int> (result->settings.kind), 17);
    EXPECT_EQ (result->message, "");
    // Ties the result to the very read the processor holds, not just to some program.
    EXPECT_EQ (result->programId, processor.getProgramAudio()->id);
    ASSERT_NE (result->programOutput, nullptr);
    EXPECT_EQ (result->programOutput->getNumSamples(), 24000);
}

// The settings are written before the twins open and should come back in the first result,
// together with a measurement made at them.
TEST_F (ProcessorTwins, TheSettingsTreeDecidesWhatTheTwinsMeasure)
{
    setSetting (processor, "tab", 2.0f);   // Distortion
    setSetting (processor, "dview", 0.0f); // Spectrum
    setSetting (processor, "freq", 440.0f);
    setSetting (processor, "level", -12.0f);
    // An index, not a level: 1 is "Right".
    setSetting (processor, "channel", 1.0f);
    ASSERT_TRUE (openTwinA());

    const auto result = nextResult (processor, 0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (static_cast<int> (result->settings.kind), 2);
    EXPECT_EQ (result->settings.frequencyHz, 440.0f);
    EXPECT_EQ (result->settings.levelDb, -12.0f);
    EXPECT_EQ (result->settings.channel, 1);
    // The request above must match exactly, but the tone actually measured may lie up to 1 Hz away
    // from it.
    EXPECT_NEAR (result->sine.freqHz, 440.0, 1.0);
    EXPECT_EQ (result->message, "");
}

TEST_F (ProcessorTwins, TheChecksTabTurnsLiveOffAndRunStillMeasures)
{
    setSetting (processor, "tab", 10.0f); // Checks
    ASSERT_TRUE (openTwinA());
    // With this tab chosen, an open twin must stay idle until it is asked; 400 ms without a result
    // shows it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_EQ (processor.getTwin (0).getResult(), nullptr);

    // An explicit request measures all the same, and what comes back is the refined result.
    TestAccess::twin (processor, 0).requestLongSweep();
    const auto result = nextResult (processor, 0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (static_cast<int> (result->settings.kind), 0);
    EXPECT_TRUE (result->refined);
}

// A plug-in whose state gives its parameter back but the sound its default (×1). Its gain moved
// to 0.5066 (-5.9 dB) in the slot, the twin hears that restoring the state changes what it plays:
// it measures the restored sound, 0 dB, and says so beside its figures. At its defaults there is
// nothing to tell.
TEST_F (ProcessorTwins, ATwinThatDoesNotPlayWhatItsSlotPlaysSaysSo)
{
    const auto found = trelka::test::testPluginDescription ("TrelkaTestStateLost");
    // Stops here if the test plug-in is not found, as the next line dereferences the optional.
    ASSERT_TRUE (found.has_value());
    const auto& description = *found;
    struct Case
    {
        float gain; // slot A's, normalised; below 0 left at its default
        double measuredDb;
        // Whether the note about restored settings is expected beside the figures.
        bool told;
    };
    const Case cases[] = { { 0.2533f, 0.0, true }, { -1.0f, 0.0, false } };
    // Kept across the cases, so the second cannot accept a result measured in the first.
    auto lastId = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        juce::String error;
        // Closed while the plug-in is loaded and its gain moved. A twin open at that point could
        // measure the slot before the gain had changed.
        processor.closeTwins();
        ASSERT_TRUE (processor.loadSlot (0, description, {}, error, TrelkaProcessor::keepWhatWasLoaded)) << error;
        if (c.gain >= 0.0f)
            processor.getSlot (0).getInstance()->getParameters()[0]->setValue (c.gain);
        processor.openTwins();
        TestAccess::twin (processor, 0).requestLongSweep();
        std::shared_ptr<const Twin::Result> result;
        // Results that are not refined may come first. Each one moves the id on, so the next call
        // waits for a newer one; a timeout ends the loop with null.
        while ((result = nextResult (processor, lastId)) != nullptr && ! result->refined)
            lastId = result->id;
        ASSERT_NE (result, nullptr);
        lastId = result->id;
        EXPECT_NEAR (magnitudeAt1k (result->response), c.measuredDb, 0.05);
        // Both cases measure 0 dB, so only the note tells the changed slot from the untouched one.
        EXPECT_EQ (result->memoryNotes.contains (trelka::plugin::restoredSettingsNote), c.told) << result->memoryNotes.joinIntoString ("; ");
    }
}
} // namespace

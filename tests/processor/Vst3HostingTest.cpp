#include "processor/TrelkaProcessor.h"
#include "tests/TestAccess.h"

#include "TestInstances.h"
#include "tests/MessageLoop.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using trelka::plugin::TestAccess;

// The project's own VST3 test plug-ins (tests/plugins), loaded the way any installed plug-in is.
namespace
{
using trelka::plugin::TrelkaProcessor;
using trelka::test::makeBuffer;

constexpr double rate = 48000.0;

juce::PluginDescription describeBundle (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    const auto path = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile (name + ".vst3").getFullPathName();
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != "VST3")
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, path);
        if (! found.isEmpty())
            return *found[0];
    }
    ADD_FAILURE() << "no plug-in in " << path;
    return {};
}

struct Vst3Bench : testing::Test
{
    Vst3Bench() { processor.prepareToPlay (rate, 256); }

    bool load (int slot, const juce::String& bundle, const juce::MemoryBlock& state = {})
    {
        error.clear();
        return TestAccess::slot (processor, slot).load (processor.getFormatManager(),
                                                                 describeBundle (processor.getFormatManager(), bundle), state,
                                                                 rate, 256, true, error);
    }

    juce::AudioBuffer<float> run (juce::AudioBuffer<float> buffer)
    {
        juce::MidiBuffer midi;
        for (int pos = 0; pos < buffer.getNumSamples(); pos += 256)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos,
                                           juce::jmin (256, buffer.getNumSamples() - pos));
            processor.processBlock (view, midi);
        }
        return buffer;
    }

    TrelkaProcessor processor;
    juce::String error;
};

// The gain plug-in halves its input and delays it by the 64 samples it reports.
TEST_F (Vst3Bench, GainPluginRunsExactlyAndReportsItsLatency)
{
    ASSERT_TRUE (load (0, "TrelkaTestGain")) << error;
    EXPECT_EQ (processor.getSlot (0).getLatency(), 64);
    EXPECT_EQ (processor.getLatencySamples(), 64);
    EXPECT_EQ (processor.getSlot (0).getLayout().channels, 2);
    EXPECT_TRUE (processor.getSlot (0).getDescription().fileOrIdentifier.contains ("TrelkaTestGain.vst3"));

    const auto input = makeBuffer (2, 1024, [] (int ch, int i) { return static_cast<float> ((i % 100) + ch) * 0.01f; });
    const auto out = run (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (out.getSample (ch, i), i < 64 ? 0.0f : 0.5f * input.getSample (ch, i - 64)) << ch << " " << i;
}

TEST_F (Vst3Bench, GainPluginStateSurvivesARoundTrip)
{
    ASSERT_TRUE (load (0, "TrelkaTestGain")) << error;
    juce::AudioProcessorParameter* gain = nullptr;
    for (auto* parameter : processor.getSlot (0).getInstance()->getParameters())
        if (parameter->getName (100) == "Gain")
            gain = parameter;
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (0.125f); // 0.25 on the plug-in's range 0 to 2
    run (makeBuffer (2, 256, [] (int, int) { return 0.0f; })); // the change reaches the plug-in

    const auto state = TestAccess::slot (processor, 0).saveState();
    ASSERT_GT (state.getSize(), 0u);
    ASSERT_TRUE (load (1, "TrelkaTestGain", state)) << error;

    processor.getListenParameter() = 1;
    processor.prepareToPlay (rate, 256); // listen to B at once
    const auto input = makeBuffer (2, 512, [] (int, int i) { return static_cast<float> (i % 7); });
    const auto out = run (input);
    for (int i = 64; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.25f * input.getSample (0, i - 64)) << i;
}

// Main bus mono only, and a side-chain the plug-in will not give up. Through VST3 the host may
// switch the side-chain off at its end (JUCE's wrapper then feeds the plug-in silence there), so
// the third trial, mono with every other bus off, is the one accepted. The plug-in hears the
// down-mix of both channels and its output comes back on both, times its gain of 0.25.
TEST_F (Vst3Bench, SideChainPluginIsAcceptedAndFedTheDownMix)
{
    ASSERT_TRUE (load (0, "TrelkaTestSideChain")) << error;
    const auto& layout = processor.getSlot (0).getLayout();
    EXPECT_TRUE (layout.accepted);
    EXPECT_EQ (layout.mainInputs, 1);
    EXPECT_EQ (layout.mainOutputs, 1);
    EXPECT_EQ (layout.channels, 1);
    const auto applied = processor.getSlot (0).getInstance()->getBusesLayout();
    ASSERT_EQ (applied.inputBuses.size(), 2);
    EXPECT_EQ (applied.getChannelSet (true, 0), juce::AudioChannelSet::mono());
    EXPECT_TRUE (applied.getChannelSet (true, 1).isDisabled());

    const auto input = makeBuffer (2, 512, [] (int ch, int) { return ch == 0 ? 1.0f : 3.0f; });
    const auto out = run (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.5f) << ch << " " << i;
}

TEST_F (Vst3Bench, MissingBundleKeepsTheLoadedPlugin)
{
    ASSERT_TRUE (load (0, "TrelkaTestGain")) << error;
    auto gone = processor.getSlot (0).getDescription();
    gone.fileOrIdentifier = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("Nowhere.vst3").getFullPathName();
    EXPECT_FALSE (TestAccess::slot (processor, 0).load (processor.getFormatManager(), gone, {}, rate, 256, true, error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (processor.getLatencySamples(), 64);
    EXPECT_TRUE (processor.getSlot (0).getDescription().fileOrIdentifier.contains ("TrelkaTestGain"));
}

TEST_F (Vst3Bench, PluginWindowOpensAndCloses)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    ASSERT_TRUE (load (0, "TrelkaTestGain")) << error;
    auto& slot = TestAccess::slot (processor, 0);
    slot.showEditor (true);
    ASSERT_NE (slot.getEditorWindow(), nullptr);
    EXPECT_TRUE (slot.getEditorWindow()->isVisible());
    // The test plug-in has no editor of its own.
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (slot.getEditorWindow()->getContentComponent()), nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    slot.getEditorWindow()->closeButtonPressed();
    EXPECT_TRUE (trelka::test::pumpUntil ([&] { return slot.getEditorWindow() == nullptr; }));
    // The plug-in goes on running without its window: half of 1, 64 samples late.
    EXPECT_EQ (run (makeBuffer (2, 256, [] (int, int) { return 1.0f; })).getSample (0, 200), 0.5f);
}
// TrelkaTestHang never comes back from processBlock, in the twin as anywhere. Twin A gives its
// job up once it has been inside one call for the close time-out, and says so; after that the
// slot is measured again with the next plug-in, and no load or unload in it waits for the stuck
// job: each costs what it costs on a bench where nothing ever hung.
TEST_F (Vst3Bench, AfterATwinJobHungTheSlotIsMeasuredAgainAndNothingWaitsForIt)
{
    using Clock = std::chrono::steady_clock;
    const trelka::test::TemporaryHome home; // a loaded plug-in enters the recent list there
    const auto reference = [] (const juce::String& spec)
    {
        juce::PluginDescription description;
        description.pluginFormatName = "Reference";
        description.fileOrIdentifier = "builtin:" + spec;
        return description;
    };
    // A step in slot A, timed on the message thread, in milliseconds.
    const auto timed = [] (const std::function<void()>& step)
    {
        const auto start = Clock::now();
        step();
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    };
    const auto loadA = [this] (const juce::PluginDescription& description)
    {
        juce::String loadError;
        EXPECT_TRUE (processor.loadSlot (0, description, {}, loadError, TrelkaProcessor::keepWhatWasLoaded)) << loadError;
    };
    // The first refined result of twin A after `lastId`, with the message loop running.
    const auto refined = [this] (int lastId)
    {
        std::shared_ptr<const trelka::plugin::Twin::Result> found;
        trelka::test::pumpUntil ([&]
        {
            auto result = processor.getTwin (0).getResult();
            if (result != nullptr && result->id > lastId && result->refined)
                found = result;
            return found != nullptr;
        });
        return found;
    };

    processor.openTwins();
    const auto baseline = timed ([&] { loadA (reference ("gain:0")); }); // a bench where nothing hung
    ASSERT_NE (refined (0), nullptr);

    loadA (describeBundle (processor.getFormatManager(), "TrelkaTestHang"));
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return processor.getTwinError (0).isNotEmpty(); }));
    EXPECT_EQ (processor.getTwinError (0), TrelkaProcessor::twinHungText);
    EXPECT_EQ (processor.getTwin (0).getResult(), nullptr); // never "Measuring..." for ever
    processor.prepareSlots(); // a device restart: the twin of the plug-in that hung stays closed
    EXPECT_EQ (processor.getTwinError (0), TrelkaProcessor::twinHungText);

    struct Step
    {
        const char* what;
        juce::String spec; // loaded into slot A; empty unloads it
        double gainDb;
    };
    const Step steps[] = { { "load gain:0", "gain:0", 0.0 }, { "unload", {}, 0.0 }, { "load gain:-6", "gain:-6", -6.0 } };
    auto lastId = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto took = timed ([&] { step.spec.isEmpty() ? processor.unloadSlot (0) : loadA (reference (step.spec)); });
        std::cout << step.what << " after the twin hung took " << took << " ms (" << baseline << " ms on a fresh bench)\n";
        EXPECT_LT (took, 100.0 + 2.0 * baseline);
        EXPECT_EQ (processor.getTwinError (0), "");
        if (step.spec.isEmpty())
            continue;
        const auto result = refined (lastId);
        ASSERT_NE (result, nullptr);
        lastId = result->id;
        EXPECT_EQ (result->pluginName, "Reference Gain");
        EXPECT_NEAR (result->response.magnitudeDb.at (result->response.magnitudeDb.size() / 2), step.gainDb, 0.05);
    }
}
} // namespace

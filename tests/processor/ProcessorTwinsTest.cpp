#include "processor/TrelkaProcessor.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::TrelkaProcessor;
using trelka::plugin::Twin;

void setSetting (TrelkaProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.settingsHolder.settings.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The first result after `afterId` of twin A, pumping the message loop meanwhile.
std::shared_ptr<const Twin::Result> nextResult (TrelkaProcessor& processor, int afterId, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (auto result = processor.twins[0]->getResult(); result != nullptr && result->id > afterId)
            return result;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return nullptr;
}

struct ProcessorTwins : testing::Test
{
    ProcessorTwins()
    {
        juce::PluginDescription description;
        description.pluginFormatName = "Reference";
        description.fileOrIdentifier = "builtin:gain:0";
        juce::String error;
        EXPECT_TRUE (processor.slots[0]->load (processor.formatManager, description, {}, 48000.0, 512, true, error));
    }

    bool openTwinA()
    {
        juce::String error;
        return processor.twins[0]->open (*processor.slots[0], processor.formatManager, 48000.0, 512, error);
    }

    TrelkaProcessor processor;
};

TEST_F (ProcessorTwins, TheSettingsTreeDecidesWhatTheTwinsMeasure)
{
    setSetting (processor, "tab", 2.0f);   // Distortion
    setSetting (processor, "dview", 0.0f); // Spectrum
    setSetting (processor, "freq", 440.0f);
    setSetting (processor, "level", -12.0f);
    setSetting (processor, "channel", 1.0f);
    ASSERT_TRUE (openTwinA());

    const auto result = nextResult (processor, 0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->kind, 2);
    EXPECT_EQ (result->frequencyHz, 440.0f);
    EXPECT_EQ (result->levelDb, -12.0f);
    EXPECT_EQ (result->channel, 1);
    EXPECT_NEAR (result->sine.freqHz, 440.0, 1.0);
    EXPECT_EQ (result->message, "");
}

TEST_F (ProcessorTwins, TheChecksTabTurnsLiveOffAndRunStillMeasures)
{
    setSetting (processor, "tab", 10.0f); // Checks
    ASSERT_TRUE (openTwinA());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_EQ (processor.twins[0]->getResult(), nullptr);

    processor.twins[0]->requestLongSweep();
    const auto result = nextResult (processor, 0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->kind, 0);
    EXPECT_TRUE (result->refined);
}
} // namespace

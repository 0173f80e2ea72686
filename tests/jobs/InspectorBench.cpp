#include "InspectorBench.h"

#include "references/ReferenceSpec.h"

#include <gtest/gtest.h>

namespace trelka::test
{
namespace
{
bool describe (juce::AudioPluginFormatManager& formats, const juce::String& plugin, juce::PluginDescription& description)
{
    if (plugin.startsWith ("builtin:"))
        return trelka::describeReference (plugin, description);
    if (plugin.startsWith ("inspected:"))
    {
        description = InspectedFormat::describe (plugin.fromFirstOccurrenceOf ("inspected:", false, false));
        return true;
    }

    const auto bundle = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile (plugin.fromFirstOccurrenceOf ("vst3:", false, false) + ".vst3");
    for (auto* format : formats.getFormats())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (format->getName() == "VST3")
            format->findAllTypesForFile (found, bundle.getFullPathName());
        if (! found.isEmpty())
        {
            description = *found[0];
            return true;
        }
    }
    return false;
}
} // namespace

InspectorBench::InspectorBench()
    : fixtures (new InspectedFormat())
{
    processor.formatManager.addFormat (fixtures);
}

bool InspectorBench::load (const juce::String& plugin)
{
    juce::PluginDescription description;
    error.clear();
    const auto loaded = describe (processor.formatManager, plugin, description)
                        && processor.slots[0]->load (processor.formatManager, description, {}, 48000.0, 512, true, error);
    EXPECT_TRUE (loaded) << plugin << ": " << error;
    return loaded;
}

bool InspectorBench::waitUntilIdle (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (processor.inspector.isBusy() && juce::Time::getMillisecondCounter() < end)
    {
        statusesSeen.addIfNotAlreadyThere (processor.inspector.getStatus());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return ! processor.inspector.isBusy();
}

std::shared_ptr<const plugin::Inspection> InspectorBench::run (int mode, double rate, int block)
{
    const auto before = processor.inspector.getResult (mode);
    error.clear();
    if (! processor.inspector.start (mode, processor.slots[0].get(), processor.formatManager, rate, block, error))
        return nullptr;
    waitUntilIdle();
    const auto after = processor.inspector.getResult (mode);
    return after != before ? after : nullptr;
}
} // namespace trelka::test

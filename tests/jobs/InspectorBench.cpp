/*
 * Loads a plug-in into the first slot and runs inspector jobs on it to their end. A plug-in string
 * becomes a description, which the slot loads through the processor's format manager; run() then
 * starts a job on that slot and pumps the message loop until the inspector is idle. Call load()
 * before run(), which inspects whatever the slot holds.
 */
#include "InspectorBench.h"
#include "tests/TestAccess.h"

#include "references/ReferenceSpec.h"

#include <gtest/gtest.h>

using trelka::plugin::TestAccess;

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

    // Anything else is looked up as a bundle in the test plug-in folder: "vst3:Name" becomes
    // Name.vst3.
    const auto bundle = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile (plugin.fromFirstOccurrenceOf ("vst3:", false, false) + ".vst3");
    for (auto* format : formats.getFormats())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (format->getName() == "VST3")
            format->findAllTypesForFile (found, bundle.getFullPathName());
        if (! found.isEmpty())
        {
            // Copied, because the array deletes its descriptions when it goes out of scope.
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
    // The manager takes ownership here; the raw pointer stays usable as long as the processor
    // lives.
    processor.getFormatManager().addFormat (fixtures);
}

bool InspectorBench::load (const juce::String& plugin)
{
    juce::PluginDescription description;
    error.clear();
    // Without a description the slot isn't touched, and the failure is reported with an empty
    // error.
    const auto loaded = describe (processor.getFormatManager(), plugin, description)
                        && TestAccess::slot (processor, 0).load (processor.getFormatManager(), description, {}, 48000.0, 512, true, error);
    EXPECT_TRUE (loaded) << plugin << ": " << error;
    return loaded;
}

bool InspectorBench::waitUntilIdle (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (processor.getInspector().isBusy() && juce::Time::getMillisecondCounter() < end)
    {
        // Sampled about every 5 ms, so a shorter-lived status can be missed.
        statusesSeen.addIfNotAlreadyThere (processor.getInspector().getStatus());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return ! processor.getInspector().isBusy();
}

std::shared_ptr<const plugin::Inspection> InspectorBench::run (int mode, double rate, int block)
{
    // Holding the old result keeps its address from being reused, so comparing pointers tells a
    // new one reliably. After a time-out both are usually the same, which gives null.
    const auto before = processor.getInspector().getResult (mode);
    error.clear();
    if (! TestAccess::inspector (processor).start (mode, &TestAccess::slot (processor, 0), processor.getFormatManager(), rate, block, error))
        return nullptr;
    waitUntilIdle();
    const auto after = processor.getInspector().getResult (mode);
    return after != before ? after : nullptr;
}
} // namespace trelka::test

/*
 * Checks that the processor's own format manager offers the Reference format next to VST3 and can
 * make a working instance from it.
 */
#include "processor/TrelkaProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (ProcessorFormats, ReferencesLoadThroughTheProcessorsFormatManagerBesideVst3)
{
    trelka::plugin::TrelkaProcessor processor;
    juce::StringArray names;
    for (int i = 0; i < processor.getFormatManager().getNumFormats(); ++i)
        names.add (processor.getFormatManager().getFormat (i)->getName());
    EXPECT_TRUE (names.contains ("VST3"));
    EXPECT_TRUE (names.contains ("Reference"));

    // Format name and identifier are all that is filled in; they are enough to pick the format and
    // build the gain plug-in.
    juce::PluginDescription description;
    description.pluginFormatName = "Reference";
    description.fileOrIdentifier = "builtin:gain:0";
    juce::String error;
    const auto instance = processor.getFormatManager().createPluginInstance (description, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), "Reference Gain");
}
} // namespace

#pragma once

// What a test sets up or looks at inside the processor and a slot beyond their verbs: the slots
// and workers themselves, to drive them with arguments of the test's own or to stand in for a
// failure.

#include "processor/TrelkaProcessor.h"

namespace trelka::plugin
{
struct TestAccess final
{
    static HostedSlot& slot (TrelkaProcessor& processor, int index)
    {
        return *processor.slots[static_cast<size_t> (index)];
    }
    static Twin& twin (TrelkaProcessor& processor, int index) { return *processor.twins[static_cast<size_t> (index)]; }
    static juce::String& twinError (TrelkaProcessor& processor, int index)
    {
        return processor.twinErrors[static_cast<size_t> (index)];
    }
    static Inspector& inspector (TrelkaProcessor& processor) { return processor.inspector; }
    static Reporter& reporter (TrelkaProcessor& processor) { return processor.reporter; }
    // What the slot shows of its plug-in, as a plug-in of another name would describe itself.
    static juce::PluginDescription& description (HostedSlot& slot) { return slot.description; }
    static SettingsHolder& settingsHolder (TrelkaProcessor& processor) { return processor.settingsHolder; }
    static LiveAnalyser& liveAnalyser (TrelkaProcessor& processor) { return processor.liveAnalyser; }
};
} // namespace trelka::plugin

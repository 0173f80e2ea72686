/*
 * Makes another instance of a slot's plug-in and gives it the slot's settings. createCopy makes
 * the bare instance, SlotSettings::of reads the saved state and automatable values from the
 * original, and one of the copy functions then applies them. copyLeavingStateToHear tries the
 * values alone first and falls back to state plus values. The functions expect the message thread.
 */
#include "jobs/PluginCopy.h"

#include "hosting/HostedSlot.h"
#include "platform/ThreadContract.h"

#include <cmath>

namespace trelka::plugin
{
std::unique_ptr<juce::AudioPluginInstance> createCopy (const HostedSlot& slot,
                                                       juce::AudioPluginFormatManager& formats,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    if (! slot.isLoaded())
    {
        error = "no plug-in loaded";
        return nullptr;
    }

    juce::String message;
    auto copy = formats.createPluginInstance (slot.getDescription(), sampleRate, blockSize, message);
    if (copy == nullptr)
        error = message.isNotEmpty() ? message : juce::String ("the plug-in refused another instance");
    return copy;
}

SlotSettings SlotSettings::of (juce::AudioPluginInstance& original)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    SlotSettings settings;
    original.getStateInformation (settings.state);
    const auto& parameters = original.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->isAutomatable())
            settings.values.emplace_back (i, parameters[i]->getValue());
    return settings;
}

namespace
{
void copyValues (const SlotSettings& settings, juce::AudioPluginInstance& copy)
{
    const auto& target = copy.getParameters();
    // The size check passes over an index the copy does not have. Values already within 1e-7 are
    // not set again, so matching parameters see no change.
    for (const auto& [index, value] : settings.values)
        if (index < target.size() && std::abs (value - target[index]->getValue()) > 1.0e-7f)
            target[index]->setValue (value);
}
} // namespace

void copySettings (const SlotSettings& settings, juce::AudioPluginInstance& copy)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    if (settings.state.getSize() > 0)
        copy.setStateInformation (settings.state.getData(), static_cast<int> (settings.state.getSize()));
    // This comes after the state, because a restore may set the parameters itself and would
    // overwrite values given earlier.
    copyValues (settings, copy);
}

bool copyValuesOnly (const SlotSettings& settings, juce::AudioPluginInstance& copy)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    copyValues (settings, copy);
    juce::MemoryBlock saved;
    copy.getStateInformation (saved);
    return saved == settings.state;
}

bool copyLeavingStateToHear (const SlotSettings& settings, juce::AudioPluginInstance& copy)
{
    // The trial with values alone has to come first: after a restore, a match would no longer show
    // that the values were enough.
    if (copyValuesOnly (settings, copy))
        return true;
    copySettings (settings, copy);
    return false;
}
} // namespace trelka::plugin

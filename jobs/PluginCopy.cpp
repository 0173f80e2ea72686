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

void copySettings (juce::AudioPluginInstance& original, const juce::MemoryBlock& state, juce::AudioPluginInstance& copy)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    if (state.getSize() > 0)
        copy.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const auto& source = original.getParameters();
    const auto& target = copy.getParameters();
    for (int i = 0; i < juce::jmin (source.size(), target.size()); ++i)
    {
        const auto value = source[i]->getValue();
        if (source[i]->isAutomatable() && std::abs (value - target[i]->getValue()) > 1.0e-7f)
            target[i]->setValue (value);
    }
}
} // namespace trelka::plugin

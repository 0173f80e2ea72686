#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace trelka::plugin
{
// An attachment that calls `onChange` with every new value of the tree's parameter `id`; none
// when the tree has no such parameter. No initial call is made.
std::unique_ptr<juce::ParameterAttachment> attachToParameter (juce::AudioProcessorValueTreeState& tree,
                                                              const juce::String& id,
                                                              std::function<void (float)> onChange);
} // namespace trelka::plugin

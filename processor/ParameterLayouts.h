#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka::plugin
{
// The host-visible parameters: "bypass", "listen", "output".
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The editor's choices, one parameter per setting, in the order the views rely on.
juce::AudioProcessorValueTreeState::ParameterLayout createSettingsLayout();

// Skew that puts 1000 Hz at mid-travel of the 20 Hz to 20 kHz "freq" range.
double frequencySkew();
} // namespace trelka::plugin

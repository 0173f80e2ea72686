#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace trelka
{
// What an instance ended up with after chooseBusLayout: kept beside the instance and handed to
// every processInstance call for it.
struct BusLayoutChoice
{
    std::int32_t mainInputs = 2;  // channels of input bus 0; 0 without an input bus
    std::int32_t mainOutputs = 2; // channels of output bus 0; 0 without an output bus
    std::int32_t channels = 2;    // channels of the buffer the instance's processBlock gets
    bool accepted = true;         // false when the instance refused every layout offered
};

// Puts the instance on the preferred channel count (stereo for 2 or more, else mono), trying
// the main buses alone first and then with every input bus (side-chains) on, then mono; an
// instance that refuses them all keeps its own layouts. Before preparing; on the message thread
// for a hosted plug-in, on any thread for a built-in reference that only the caller holds (the
// analyser's verification sets up its own on the inspector's thread).
BusLayoutChoice chooseBusLayout (juce::AudioProcessor& instance, int preferredChannels);

// Runs one block of `audio` (one or more channels, no longer than the instance's prepared
// block size) through the instance in place, adapting the channels to its layout through
// `scratch` (at least layout.channels channels of audio's length). MIDI the instance makes is
// dropped. Allocates nothing.
void processInstance (juce::AudioPluginInstance& instance,
                      const BusLayoutChoice& layout,
                      juce::AudioBuffer<float>& audio,
                      juce::AudioBuffer<float>& scratch,
                      juce::MidiBuffer& midi);
} // namespace trelka

#pragma once

#include "engine/Device.h"

#include <vector>

namespace trelka
{
// Plays a mono stimulus through the device: the same samples (as float) in each of the device's
// channels, rendered with renderAligned, so the output is as long as the stimulus and free of the
// reported latency.
juce::AudioBuffer<float> renderStimulus (Device& device, const std::vector<double>& stimulus);

// The stimulus from sample `from` on, played on after a render of its samples before (see
// Device::renderOn): the output of those samples.
juce::AudioBuffer<float> renderStimulusOn (Device& device, const std::vector<double>& stimulus, int from);

// The same, rendered with renderAlignedToArrival: the output also free of a late answer's delay,
// for measurements that read the output beside the input sample for sample.
juce::AudioBuffer<float> renderStimulusToArrival (Device& device, const std::vector<double>& stimulus);

// The channel index a caller's choice reads: limited to the buffer's channels, negative → 0.
int clampedChannel (const juce::AudioBuffer<float>& buffer, int channel);

// `count` samples of one channel from `start` on, as doubles; samples outside the buffer (or of a
// buffer without channels) read 0.
std::vector<double> channelSlice (const juce::AudioBuffer<float>& buffer, int channel, int start, int count);
} // namespace trelka

#pragma once

#include "engine/Device.h"

namespace trelka
{
// A wire: two channels of the input, unchanged, followed by the silent tail.
class IdentityDevice : public Device
{
public:
    IdentityDevice (double rate, int block);

    double sampleRate() const override { return rate; }
    int blockSize() const override { return block; }
    int latencySamples() const override { return 0; }
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override;

private:
    double rate;
    int block;
};
} // namespace trelka

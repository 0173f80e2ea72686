#pragma once

#include "engine/Device.h"

namespace trelka
{
// Renders through another device and turns its left and right output into mid and side.
class MidSideDevice : public Device
{
public:
    explicit MidSideDevice (Device& innerDevice);

    double sampleRate() const override { return inner.sampleRate(); }
    int blockSize() const override { return inner.blockSize(); }
    int latencySamples() const override { return inner.latencySamples(); }
    double ringOutSeconds() override { return inner.ringOutSeconds(); }
    double arrivalSeconds() override { return inner.arrivalSeconds(); }
    void readingStillChanging (double settledSeconds) override { inner.readingStillChanging (settledSeconds); }
    bool movesOverTime() override { return inner.movesOverTime(); }
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override;

private:
    Device& inner;
};
} // namespace trelka

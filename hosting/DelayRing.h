#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace trelka::plugin
{
// A circular delay line: blocks go in, and come back out any number of samples later, up to
// the ring's capacity. Sized once (reset) off the audio thread; write and read allocate nothing.
class DelayRing
{
public:
    // Both raised to at least 1; the buffer is cleared and reallocated only on a new size.
    void reset (int channels, int capacity);

    // Ring channel i takes block channel min(i, block channels - 1). A block longer than the
    // ring is ignored.
    void write (const juce::AudioBuffer<float>& block);

    // Fills dest with the samples that end `delay` samples before the last one written, the
    // delay clamped to what the ring holds. Reading with delay 0 right after a write gives the
    // written block back.
    void read (juce::AudioBuffer<float>& dest, int delay) const;

    int getCapacity() const { return capacity; }

private:
    juce::AudioBuffer<float> buffer;
    int capacity = 0;
    int writePos = 0;
};
} // namespace trelka::plugin

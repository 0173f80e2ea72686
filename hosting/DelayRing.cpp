/*
 * Keeps the most recent audio in a ring. reset must come first, since write and read do nothing
 * while the capacity is 0. write then advances writePos, the point from which read counts back.
 */
#include "hosting/DelayRing.h"

namespace trelka::plugin
{
void DelayRing::reset (int channels, int newCapacity)
{
    capacity = juce::jmax (1, newCapacity);
    buffer.setSize (juce::jmax (1, channels), capacity, false, false, true);
    buffer.clear();
    writePos = 0;
}

void DelayRing::write (const juce::AudioBuffer<float>& block)
{
    const auto length = block.getNumSamples();
    if (capacity <= 0 || length > capacity || block.getNumChannels() < 1)
        return;

    // Splits the block at the ring's end: capacity 10, writePos 8 and length 5 put 2 samples at 8
    // and 3 at 0, leaving writePos at 3.
    const auto first = juce::jmin (length, capacity - writePos);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto source = juce::jmin (ch, block.getNumChannels() - 1);
        buffer.copyFrom (ch, writePos, block, source, 0, first);
        if (first < length)
            buffer.copyFrom (ch, 0, block, source, first, length - first);
    }
    writePos = (writePos + length) % capacity;
}

void DelayRing::read (juce::AudioBuffer<float>& dest, int delay) const
{
    const auto length = dest.getNumSamples();
    if (capacity <= 0 || length > capacity)
        return;

    const auto d = juce::jlimit (0, capacity - length, delay);
    // With capacity 10, writePos 3, delay 2 and length 4 this is -3, which wraps to 7: samples 7,
    // 8, 9, then 0.
    auto start = writePos - d - length;
    while (start < 0)
        start += capacity;

    const auto first = juce::jmin (length, capacity - start);
    for (int ch = 0; ch < dest.getNumChannels(); ++ch)
    {
        const auto source = juce::jmin (ch, buffer.getNumChannels() - 1);
        dest.copyFrom (ch, 0, buffer, source, start, first);
        if (first < length)
            dest.copyFrom (ch, first, buffer, source, 0, length - first);
    }
}
} // namespace trelka::plugin

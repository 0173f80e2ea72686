#include "engine/StimulusRender.h"

#include "tests/engine/TestDevices.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> numberedBuffer (int channels, int length)
{
    // Sample i of channel c holds 100·c + i + 1, so every read shows where it came from.
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, static_cast<float> (100 * c + i + 1));
    return buffer;
}

TEST (ChannelSlice, ClampsTheChannelAndPadsWithZeros)
{
    const auto stereo = numberedBuffer (2, 4);
    struct Case { int channel, start, count; std::vector<double> expected; };
    const Case cases[] = {
        { 5, 1, 2, { 102, 103 } },        // past the last channel: the last one
        { -1, 0, 2, { 1, 2 } },           // negative: channel 0
        { 1, 2, 4, { 103, 104, 0, 0 } },  // runs past the end
        { 0, 6, 2, { 0, 0 } },            // starts past the end
        { 0, 0, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::channelSlice (stereo, c.channel, c.start, c.count), c.expected) << c.channel << " " << c.start;

    EXPECT_EQ (trelka::channelSlice (numberedBuffer (1, 3), 1, 0, 3), (std::vector<double> { 1, 2, 3 }));
    EXPECT_EQ (trelka::channelSlice (juce::AudioBuffer<float>(), 0, 0, 2), (std::vector<double> { 0, 0 }));
}

TEST (RenderStimulus, FeedsEveryChannelAndRemovesTheReportedLatency)
{
    // Three output channels, a real delay of 5 samples that the device also reports.
    trelka::test::DelayDevice device (48000.0, 5, 5, 3);
    const std::vector<double> stimulus { 0.5, -0.25, 0.125, 1.0 };
    const auto output = trelka::renderStimulus (device, stimulus);
    ASSERT_EQ (output.getNumChannels(), 3);
    ASSERT_EQ (output.getNumSamples(), 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (trelka::channelSlice (output, c, 0, 4), stimulus) << c;
}
} // namespace

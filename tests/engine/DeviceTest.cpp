/*
 * Checks how a device's render is lined up with its input, how a running render is cancelled, and
 * what two simple devices do to their channels. Most tests send a ramp through a device and
 * compare every output sample with the input sample it must have come from. The delaying device
 * takes its real delay and its reported latency separately, so the alignment can be tested where
 * the two disagree. The cancellation tests count finished blocks instead of looking at samples.
 */
#include "engine/IdentityDevice.h"
#include "engine/MidSideDevice.h"
#include "engine/TestDevices.h"

#include <gtest/gtest.h>

namespace
{
using trelka::test::DelayDevice;

// Channel 0 counts up from 1000 and channel 1 from 2000, so up to 1000 samples no value repeats
// and none is 0: a wrong shift, swapped channels or padding taken for signal all show. The values
// are whole numbers small enough for a float to hold exactly.
juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, static_cast<float> ((c + 1) * 1000 + i));
    return buffer;
}

// A device that reports a latency but returns only as many samples as it was given.
struct ShortDevice : trelka::Device
{
    double sampleRate() const override { return 48000.0; }
    int blockSize() const override { return 512; }
    int latencySamples() const override { return 100; }
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int) override
    {
        // The extra sample count is ignored, so once 100 samples of latency are taken off, the
        // render is 100 samples short.
        return input;
    }
};

TEST (Device, RenderAlignedRemovesTheReportedLatency)
{
    struct Case
    {
        // shiftLeft is the delay less the reported latency: 100 − 60 leaves 40 zeros before the
        // ramp begins.
        int delay, reported, shiftLeft;
    };
    // shiftLeft: how far the aligned output still lags the input.
    const Case cases[] = {
        { 0, 0, 0 },
        { 100, 100, 0 },
        { 100, 0, 100 },
        { 100, 60, 40 },
        { 0, -5, 0 }, // a negative report counts as none
    };
    const auto input = ramp (2, 1000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "delay " << c.delay << " reported " << c.reported);
        DelayDevice device (48000.0, c.delay, c.reported);
        const auto output = device.renderAligned (input);
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), i < c.shiftLeft ? 0.0f : input.getSample (ch, i - c.shiftLeft)) << ch << " " << i;
    }
}

TEST (Device, RenderAlignedWithoutLatencyIsThePlainRender)
{
    const auto input = ramp (1, 300);
    DelayDevice device (48000.0, 7, 0);
    const auto plain = device.render (input, 0);
    const auto aligned = device.renderAligned (input);
    ASSERT_EQ (aligned.getNumSamples(), plain.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (aligned.getSample (ch, i), plain.getSample (ch, i));
}

TEST (Device, RenderAlignedNeverReadsPastAShortRender)
{
    const auto input = ramp (2, 250);
    ShortDevice device;
    const auto output = device.renderAligned (input);
    ASSERT_EQ (output.getNumSamples(), 250);
    // Of 250 samples the first 100 are dropped: output 0 to 149 is input 100 to 249, and the last
    // 100 are zeros.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 250; ++i)
            ASSERT_EQ (output.getSample (ch, i), i < 150 ? input.getSample (ch, i + 100) : 0.0f);

    // 50 samples are fewer than the latency, so nothing is left to copy, yet the output keeps the
    // input's length.
    juce::AudioBuffer<float> tooShort (2, 50);
    tooShort.clear();
    const auto nothing = device.renderAligned (tooShort);
    EXPECT_EQ (nothing.getNumSamples(), 50);
    EXPECT_EQ (nothing.getMagnitude (0, 50), 0.0f);
}

TEST (Device, CancelledJobStopsAtTheNextBlockBoundary)
{
    trelka::test::CancelFlag job;
    DelayDevice device (48000.0, 0, 0);
    device.job = &job;
    device.afterBlock = [&] (int blocks)
    {
        // Set after the third block, the flag must be seen before the fourth, so of ten blocks
        // exactly three are done.
        if (blocks == 3)
            job.cancelled = true;
    };

    try
    {
        device.renderAligned (ramp (2, 10 * device.block));
        FAIL() << "the render should have been cancelled";
    }
    catch (const trelka::Cancelled& cancelled)
    {
        EXPECT_STREQ (cancelled.what(), "measurement cancelled");
        // The message must survive a copy, since exceptions may be copied when thrown or caught by
        // value.
        const trelka::Cancelled copy (cancelled);
        EXPECT_STREQ (copy.what(), "measurement cancelled");
    }
    EXPECT_EQ (device.blocksDone, 3);
}

TEST (Device, WithoutAJobNothingCancels)
{
    DelayDevice device (48000.0, 0, 0);
    ASSERT_EQ (device.job, nullptr);
    EXPECT_NO_THROW (device.render (ramp (2, 640), 0));
    // 640 samples in ten blocks: the device's default block is 64.
    EXPECT_EQ (device.blocksDone, 10);
}

TEST (IdentityDevice, PassesTheInputToTwoChannels)
{
    trelka::IdentityDevice device (44100.0, 256);
    EXPECT_EQ (device.sampleRate(), 44100.0);
    EXPECT_EQ (device.blockSize(), 256);
    EXPECT_EQ (device.numChannels(), 2);
    EXPECT_EQ (device.latencySamples(), 0);
    EXPECT_FALSE (device.prepare (48000.0, 512));

    // Mono feeds both outputs; a third input channel is not used.
    for (const int inputChannels : { 1, 2, 3 })
    {
        SCOPED_TRACE (inputChannels);
        const auto input = ramp (inputChannels, 20);
        const auto output = device.render (input, 5);
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (output.getNumSamples(), 25);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 25; ++i)
                ASSERT_EQ (output.getSample (ch, i), i < 20 ? input.getSample (std::min (ch, inputChannels - 1), i) : 0.0f);
    }

    // A negative tail counts as none: 20 samples, not 17.
    EXPECT_EQ (device.render (ramp (1, 20), -3).getNumSamples(), 20);

    juce::AudioBuffer<float> silent (2, 16);
    silent.clear();
    EXPECT_EQ (device.render (silent, 4).getMagnitude (0, 20), 0.0f);
}

TEST (MidSideDevice, TurnsLeftAndRightIntoMidAndSide)
{
    DelayDevice inner (96000.0, 3, 3);
    inner.block = 32;
    trelka::MidSideDevice device (inner);
    EXPECT_EQ (device.sampleRate(), 96000.0);
    EXPECT_EQ (device.blockSize(), 32);
    EXPECT_EQ (device.latencySamples(), 3);
    EXPECT_EQ (device.numChannels(), 2);

    juce::AudioBuffer<float> input (2, 4);
    // These fractions add and halve exactly in binary, so the comparisons need no tolerance. The
    // second pair, 0.5 and −0.5, gives mid 0 and side 0.5.
    const float left[] = { 1.0f, 0.5f, -0.25f, 0.0f };
    const float right[] = { 1.0f, -0.5f, 0.75f, 0.125f };
    input.copyFrom (0, 0, left, 4);
    input.copyFrom (1, 0, right, 4);

    const auto output = device.renderAligned (input);
    ASSERT_EQ (output.getNumSamples(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (output.getSample (0, i), (left[i] + right[i]) / 2.0f);
        EXPECT_EQ (output.getSample (1, i), (left[i] - right[i]) / 2.0f);
    }
}

TEST (MidSideDevice, LeavesAMonoRenderAlone)
{
    // The last argument gives the inner device one channel; with no right channel to combine, the
    // samples must come through unhalved.
    DelayDevice inner (48000.0, 0, 0, 1);
    trelka::MidSideDevice device (inner);
    const auto input = ramp (1, 10);
    const auto output = device.render (input, 0);
    ASSERT_EQ (output.getNumChannels(), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (output.getSample (0, i), input.getSample (0, i));
}
} // namespace

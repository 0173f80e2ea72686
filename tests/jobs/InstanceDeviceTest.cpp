/*
 * Renders known signals through a test plug-in by way of InstanceDevice and Host, then checks both
 * the samples that come back and how the audio was cut into blocks. The instance logs the size of
 * each block it processes in blockSizes, and that log is the shared evidence: tests compare it
 * with expected lists, and CancelAfter reads it to decide when to stop a render. It keeps growing
 * for as long as the instance lives, so a test has to clear it or allow for earlier blocks.
 * InstanceDevice is given an instance already prepared, while Host prepares its own through
 * prepare().
 */
#include "jobs/Host.h"
#include "jobs/InstanceDevice.h"

#include "engine/TestDevices.h"
#include "processor/TestInstances.h"

#include <gtest/gtest.h>

namespace
{
using trelka::test::TestInstance;

// Gain 1 and no latency: what comes out is what the plug-in was fed.
std::unique_ptr<TestInstance> makeWire (double rate, int preparedBlock)
{
    auto instance = std::make_unique<TestInstance> (TestInstance::Options {});
    // JUCE's base class stores the rate and block size here; prepareToPlay is only the callback
    // and does not set them by itself.
    instance->setRateAndBufferSizeDetails (rate, preparedBlock);
    instance->prepareToPlay (rate, preparedBlock);
    return instance;
}

// No sample is zero and none equals its neighbour, so a shift, a gap or silence in place of input
// shows up. The second channel is negated to expose swapped channels: sample 299 is about 0.3 on
// the first and -0.3 on the second.
juce::AudioBuffer<float> ramp (int channels, int length)
{
    return trelka::test::makeBuffer (channels, length, [] (int c, int i) { return 0.001f * static_cast<float> (i + 1) * (c == 0 ? 1.0f : -1.0f); });
}

// Cancelled once the instance has processed `blocks` blocks.
struct CancelAfter : trelka::JobControl
{
    CancelAfter (const TestInstance& i, size_t b) : instance (i), blocks (b) {}
    // Asks the live log, so the answer turns true during a render. Blocks logged before the render
    // count too.
    bool isCancelled() const override { return instance.blockSizes.size() >= blocks; }
    const TestInstance& instance;
    size_t blocks;
};

TEST (InstanceDevice, RendersInBlocksOfAtLeast32AndReturnsInputPlusTail)
{
    struct Case
    {
        int block;
        int length;
        int tail;
        int outputLength;
        std::vector<int> blocks;
    };

    // Requests under 32 are raised to 32, so 100 samples become 3 × 32 + 4. A negative tail counts
    // as none. Input and tail are cut as one stretch: 100 + 100 gives 3 × 64 + 8, the input ending
    // inside the second block.
    const Case cases[] = {
        { 8, 100, 0, 100, { 32, 32, 32, 4 } },
        { 31, 64, 0, 64, { 32, 32 } },
        { 512, 1000, -5, 1000, { 512, 488 } },
        { 64, 100, 100, 200, { 64, 64, 64, 8 } },
    };

    for (const auto& c : cases)
    {
        auto instance = makeWire (48000.0, juce::jmax (32, c.block));
        trelka::plugin::InstanceDevice device (*instance, {}, 48000.0, c.block);
        EXPECT_EQ (device.blockSize(), juce::jmax (32, c.block));
        EXPECT_EQ (device.sampleRate(), 48000.0);

        device.ringOutSeconds(); // the first question plays its burst; only the render's own blocks count here
        instance->blockSizes.clear();

        const auto output = device.render (ramp (2, c.length), c.tail);
        EXPECT_EQ (output.getNumChannels(), 2);
        EXPECT_EQ (output.getNumSamples(), c.outputLength) << "block " << c.block;
        // Whole blocks of silence bring it to rest first; then the input and its tail.
        ASSERT_GE (instance->blockSizes.size(), c.blocks.size());
        // The sizes are unsigned, so the assertion above must stop the test before this could wrap
        // round.
        const auto restBlocks = instance->blockSizes.size() - c.blocks.size();
        EXPECT_EQ (std::vector<int> (instance->blockSizes.begin() + (long) restBlocks, instance->blockSizes.end()), c.blocks)
            << "block " << c.block;
        for (size_t i = 0; i < restBlocks; ++i)
            EXPECT_EQ (instance->blockSizes[i], device.blockSize());
        for (const auto size : instance->blockSizes)
            EXPECT_LE (size, instance->preparedBlock);
    }
}

TEST (InstanceDevice, FeedsAMonoInputToBothChannelsAndSilenceAsTheTail)
{
    auto instance = makeWire (44100.0, 64);
    trelka::plugin::InstanceDevice device (*instance, {}, 44100.0, 64);

    const auto input = ramp (1, 300);
    const auto output = device.render (input, 100);
    ASSERT_EQ (output.getNumSamples(), 400);
    for (int i = 0; i < 300; ++i)
    {
        EXPECT_EQ (output.getSample (0, i), input.getSample (0, i));
        EXPECT_EQ (output.getSample (1, i), input.getSample (0, i));
    }
    for (int i = 300; i < 400; ++i)
        EXPECT_EQ (output.getSample (0, i) + output.getSample (1, i), 0.0f) << i;
}

TEST (InstanceDevice, ReportsTheInstancesLatencyAndAlignsByIt)
{
    TestInstance::Options options;
    // More than two blocks of 32 and not a multiple of them, so alignment has to work across block
    // edges and from inside a block.
    options.latency = 70;
    TestInstance instance (options);
    instance.prepareToPlay (48000.0, 32);
    trelka::plugin::InstanceDevice device (instance, {}, 48000.0, 32);
    EXPECT_EQ (device.latencySamples(), 70);

    const auto input = ramp (2, 200);
    const auto aligned = device.renderAligned (input);
    ASSERT_EQ (aligned.getNumSamples(), 200);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (aligned.getSample (c, i), input.getSample (c, i)) << c << ", " << i;
}

TEST (InstanceDevice, ACancelledJobStopsBeforeTheNextBlock)
{
    auto instance = makeWire (48000.0, 32);
    trelka::plugin::InstanceDevice device (*instance, {}, 48000.0, 32);
    // The 320 samples would need ten blocks; the exact count below shows that cancellation is
    // checked between blocks.
    const CancelAfter job (*instance, 2);
    device.job = &job;

    EXPECT_THROW (device.render (ramp (2, 320), 0), trelka::Cancelled);
    EXPECT_EQ (instance->blockSizes.size(), 2u);
}

TEST (Host, RepeatsItsBlockSizesNeverAboveThePreparedOne)
{
    struct Case
    {
        int prepared;
        std::vector<int> sizes;
        int length;
        std::vector<int> blocks;
    };

    // The sizes are used in turn, each cut to the prepared size and to what is left. For 40
    // samples, 1 + 17 + 1 + 17 makes 36, then 1, then 3 of the next 17. In the last case 100
    // becomes 64.
    const Case cases[] = {
        { 1024, { 1, 17 }, 40, { 1, 17, 1, 17, 1, 3 } },
        { 512, { 4096 }, 1200, { 512, 512, 176 } },
        { 64, { 100, 10 }, 150, { 64, 10, 64, 10, 2 } },
    };

    trelka::test::CancelFlag job;
    for (const auto& c : cases)
    {
        TestInstance instance (TestInstance::Options {});
        trelka::plugin::Host host (instance, job);
        host.prepare (48000.0, c.prepared);
        EXPECT_EQ (instance.preparedBlock, c.prepared);
        EXPECT_EQ (host.getBlockSize(), c.prepared);

        std::vector<double> times { -1.0 };
        const auto input = ramp (2, c.length);
        const auto output = host.render (input, c.sizes, job, &times);

        // The whole log must match, so Host may add no blocks of silence before the input, as
        // InstanceDevice does.
        EXPECT_EQ (instance.blockSizes, c.blocks);
        ASSERT_EQ (times.size(), c.blocks.size() + 1); // appended, not cleared
        EXPECT_EQ (times.front(), -1.0);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE (times[i], 0.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i));
    }
}

TEST (Host, ACancelledJobStopsBeforeTheNextBlock)
{
    // Host takes one job when built and another for each render. This one is never cancelled, so
    // the stop must come from the job passed to render.
    trelka::test::CancelFlag preparing;
    TestInstance instance (TestInstance::Options {});
    trelka::plugin::Host host (instance, preparing);
    host.prepare (48000.0, 16);

    const CancelAfter job (instance, 3);
    EXPECT_THROW (host.render (ramp (2, 160), { 16 }, job), trelka::Cancelled);
    EXPECT_EQ (instance.blockSizes.size(), 3u);
}
} // namespace

#include "hosting/DelayRing.h"

#include "TestInstances.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::DelayRing;
using trelka::test::makeBuffer;

// Writes blocks of a ramp (value = running sample index + 1, channel c adds 1000 × c) and
// checks every read against the ramp itself.
TEST (DelayRing, ReadsBackWhatWasWrittenAnyDelayAgoAcrossTheWrap)
{
    DelayRing ring;
    ring.reset (2, 10);
    struct Case
    {
        int length, delay;
    };
    // 3 + 3 + 4 + 4 + 2 = 16 samples: the ring of 10 wraps.
    const Case cases[] = { { 3, 0 }, { 3, 2 }, { 4, 5 }, { 4, 0 }, { 2, 8 } };
    int written = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "after " << written << " samples, delay " << c.delay);
        const auto start = written;
        ring.write (makeBuffer (2, c.length, [start] (int ch, int i) { return static_cast<float> (start + i + 1 + 1000 * ch); }));
        written += c.length;

        juce::AudioBuffer<float> out (2, c.length);
        ring.read (out, c.delay);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
            {
                const auto index = written - c.length - c.delay + i; // running index read back
                const auto expected = index < 0 ? 0.0f : static_cast<float> (index + 1 + 1000 * ch);
                EXPECT_EQ (out.getSample (ch, i), expected) << "channel " << ch << " sample " << i;
            }
    }
}

TEST (DelayRing, ClampsTheDelayToWhatTheRingHolds)
{
    DelayRing ring;
    ring.reset (1, 8);
    for (int block = 0; block < 4; ++block)
        ring.write (makeBuffer (1, 2, [block] (int, int i) { return static_cast<float> (block * 2 + i + 1); }));
    // Samples 1..8 are in the ring; a read of 3 can reach back at most 8 - 3 = 5 samples.
    juce::AudioBuffer<float> out (1, 3);
    ring.read (out, 1000);
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (0, 2), 3.0f);
    ring.read (out, -4);
    EXPECT_EQ (out.getSample (0, 0), 6.0f);
    EXPECT_EQ (out.getSample (0, 2), 8.0f);
}

TEST (DelayRing, MapsChannelsAndIgnoresBlocksLongerThanItself)
{
    DelayRing ring;
    ring.reset (2, 4);
    ring.write (makeBuffer (1, 2, [] (int, int i) { return static_cast<float> (i + 1); })); // mono fills both
    auto out = makeBuffer (3, 2, [] (int, int) { return -1.0f; });
    ring.read (out, 0);
    for (int ch = 0; ch < 3; ++ch) // the third channel repeats the ring's last one
    {
        EXPECT_EQ (out.getSample (ch, 0), 1.0f);
        EXPECT_EQ (out.getSample (ch, 1), 2.0f);
    }

    ring.write (makeBuffer (2, 5, [] (int, int) { return 9.0f; }));
    auto longer = makeBuffer (1, 5, [] (int, int) { return -1.0f; });
    ring.read (longer, 0);
    EXPECT_EQ (longer.getSample (0, 0), -1.0f); // left alone
    ring.read (out, 0);
    EXPECT_EQ (out.getSample (0, 1), 2.0f); // the long block never went in

    DelayRing neverReset;
    neverReset.write (out);
    neverReset.read (out, 0);
    EXPECT_EQ (out.getSample (0, 1), 2.0f);
}

TEST (DelayRing, ResetRaisesSizesToOneAndClears)
{
    DelayRing ring;
    ring.reset (0, 0);
    EXPECT_EQ (ring.getCapacity(), 1);
    ring.write (makeBuffer (1, 1, [] (int, int) { return 5.0f; }));
    ring.reset (1, 1);
    auto out = makeBuffer (1, 1, [] (int, int) { return -1.0f; });
    ring.read (out, 0);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
}
} // namespace

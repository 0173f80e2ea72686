#include "InspectorBench.h"
#include "jobs/ProcessingLoad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
using trelka::plugin::LoadRow;

TEST (ProcessingLoad, RatesAreTheThreeStandardOnesPlusTheJobsOwn)
{
    using Rates = std::vector<double>;
    EXPECT_EQ (trelka::plugin::loadRates (48000.0), (Rates { 44100.0, 48000.0, 96000.0 }));
    EXPECT_EQ (trelka::plugin::loadRates (88200.0), (Rates { 44100.0, 48000.0, 88200.0, 96000.0 }));
    EXPECT_EQ (trelka::plugin::loadRates (192000.0), (Rates { 44100.0, 48000.0, 96000.0, 192000.0 }));
}

// One second at 48 kHz in blocks of 32 is 1500 blocks: the 99th percentile is the sorted load at
// index floor(1499 × 0.99) = 1484.
TEST (ProcessingLoad, ThePercentileIsTheSortedLoadAtItsIndex)
{
    std::vector<double> times;
    for (int i = 0; i < 1500; ++i)
        times.push_back ((1499 - i) * 1.0e-9); // descending, so the sort matters
    LoadRow row;
    trelka::plugin::addLoadEntry (row, 32, times, 48000, 48000.0);

    const auto blockSeconds = 32.0 / 48000.0;
    ASSERT_EQ (row.p99Percent.size(), 1u);
    EXPECT_DOUBLE_EQ (row.p99Percent[0], 1484 * 1.0e-9 * 100.0 / blockSeconds);
    EXPECT_DOUBLE_EQ (row.maxPercent[0], 1499 * 1.0e-9 * 100.0 / blockSeconds);
    EXPECT_NEAR (row.meanPercent[0], 1499 * 1500 / 2 * 1.0e-9 * 100.0, 1e-12);
}

// At 44.1 kHz, 2048-sample blocks: 22 blocks, the last 1092 samples long but still measured
// against a whole block; the mean is the total time against the one second of audio.
TEST (ProcessingLoad, TheLastShortBlockIsMeasuredAgainstAWholeBlock)
{
    const std::vector<double> times (22, 0.01);
    LoadRow row;
    trelka::plugin::addLoadEntry (row, 2048, times, 44100, 44100.0);
    EXPECT_EQ (row.blockSizes, std::vector<int> { 2048 });
    EXPECT_NEAR (row.maxPercent[0], 0.01 * 100.0 / (2048.0 / 44100.0), 1e-9);
    EXPECT_NEAR (row.p99Percent[0], row.maxPercent[0], 1e-9);
    EXPECT_NEAR (row.meanPercent[0], 22 * 0.01 * 100.0, 1e-9);
}

// A plug-in that spends half of every block's duration reads 50 % in the table, whatever the
// rate and block size. A busy machine may hold the low-priority thread past the half, so the
// upper bound is what the plug-in itself saw of its blocks, at most 5 % more (of what it saw).
// Under a sanitizer the host's own code around each call (which the table counts and the
// plug-in does not see) is instrumented too: 60 µs a block under AddressSanitizer, 8 % of a
// 32-sample block at 44.1 kHz; there the bound adds 100 µs a block.
TEST (ProcessingLoad, APlugInBusyForHalfOfEachBlockReadsFiftyPercent)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double instrumentedHostSeconds = 100.0e-6;
#else
    constexpr double instrumentedHostSeconds = 0.0;
#endif

    trelka::test::InspectorBench bench;
    ASSERT_TRUE (bench.load ("inspected:spin"));
    const auto result = bench.run (1);
    ASSERT_NE (result, nullptr);
    ASSERT_EQ (result->load.size(), 3u);

    const std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
    for (size_t r = 0; r < 3; ++r)
    {
        const auto& row = result->load[r];
        EXPECT_EQ (row.sampleRate, rates[r]);
        EXPECT_EQ (row.blockSizes, (std::vector<int> { 32, 64, 128, 256, 512, 1024, 2048 }));
        ASSERT_EQ (row.meanPercent.size(), 7u);
        ASSERT_EQ (row.p99Percent.size(), 7u);
        ASSERT_EQ (row.maxPercent.size(), 7u);
        for (size_t b = 0; b < 7; ++b)
        {
            // The job prepares its instance once per pair, in table order.
            const auto& own = bench.fixtures->last->blockSeconds.at (r * 7 + b);
            const auto measured = static_cast<size_t> (std::ceil (row.sampleRate / row.blockSizes[b]));
            ASSERT_GE (own.size(), measured);
            const auto seen = 100.0 * std::accumulate (own.end() - static_cast<long> (measured), own.end(), 0.0);
            EXPECT_GE (row.meanPercent[b], 45.0) << row.sampleRate << " Hz, " << row.blockSizes[b];
            const auto host = 100.0 * instrumentedHostSeconds * row.sampleRate / row.blockSizes[b];
            EXPECT_LE (row.meanPercent[b], juce::jmax (55.0, 1.05 * seen + host)) << row.sampleRate << " Hz, " << row.blockSizes[b];
            EXPECT_GE (row.p99Percent[b], 45.0);
            EXPECT_GE (row.maxPercent[b], row.p99Percent[b]);
        }
    }
    // Every pair takes half a second here, long enough to be seen by a 5 ms poll.
    EXPECT_TRUE (bench.statusesSeen.contains ("Load at 44.1 kHz, 32 samples...")) << bench.statusesSeen.joinIntoString (" | ");
    EXPECT_TRUE (bench.statusesSeen.contains ("Load at 96.0 kHz, 2048 samples...")) << bench.statusesSeen.joinIntoString (" | ");
    EXPECT_EQ (bench.fixtures->last->preparedRate, 48000.0);
    EXPECT_EQ (bench.fixtures->last->preparedBlock, 512);
}
} // namespace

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
// rate and block size. Above that, the table may count only the host's own work around each
// call, never the work between calls: every block's timed call lies within the stretch from the
// start of the measured second's first block to the end of its last (as the plug-in saw them),
// give or take the host's work around those two, which is at most two of the longest blocks the
// table found. That bound follows whatever a busy machine or a sanitizer does to the host's
// code, and is a few parts in a hundred above 50 % on an idle machine.
TEST (ProcessingLoad, APlugInBusyForHalfOfEachBlockReadsFiftyPercent)
{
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
            // The job prepares its instance once per pair, in table order; it measures one second.
            const auto& own = bench.fixtures->last->blockSeconds.at (r * 7 + b);
            const auto& starts = bench.fixtures->last->blockStarts.at (r * 7 + b);
            const auto measured = static_cast<long> (std::ceil (row.sampleRate / row.blockSizes[b]));
            ASSERT_GE (static_cast<long> (own.size()), measured);
            const auto stretch = starts.back() + own.back() - *(starts.end() - measured);
            const auto edges = 2.0 * row.maxPercent[b] / 100.0 * row.blockSizes[b] / row.sampleRate;
            EXPECT_GE (row.meanPercent[b], 45.0) << row.sampleRate << " Hz, " << row.blockSizes[b];
            EXPECT_LE (row.meanPercent[b], 100.0 * (stretch + edges)) << row.sampleRate << " Hz, " << row.blockSizes[b];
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

#include "engine/QuietWatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using trelka::QuietRule;
using trelka::QuietWatch;
using Verdict = QuietWatch::Verdict;

double fromDb (double db)
{
    return std::pow (10.0, db / 20.0);
}

// Feeds blocks of 100 samples whose peak `level` gives (dBFS, by block index) until the watch
// decides, at most 10000 blocks.
QuietWatch watchUntilDecided (const QuietRule& rule, const std::function<double (int)>& level)
{
    QuietWatch watch (rule);
    for (int block = 0; block < 10000 && watch.verdict() == Verdict::listening; ++block)
        watch.add (fromDb (level (block)), 100);
    return watch;
}

TEST (QuietWatch, RestsOnceQuietForTheHoldAndTellsALevelThatStaysFromAGapOrADecay)
{
    QuietRule rule;
    rule.floorDb = -100.0;
    rule.boundSamples = 50000;
    rule.plateauSamples = 1000; // ten blocks

    struct Case
    {
        const char* what;
        int holdSamples;
        std::function<double (int)> level;
        Verdict verdict;
        int samples;
        int loudUntil;
    };

    const Case cases[] = {
        { "silent from the start: two blocks of hold", 200, [] (int) { return -300.0; }, Verdict::quiet, 200, 0 },
        { "exactly at the floor counts as quiet", 200, [] (int) { return -100.0; }, Verdict::quiet, 200, 0 },
        // Loud down to block 39 (-98 dBFS); block 40 reaches the floor.
        { "a decay of 2 dB a block rests the hold after it passes the floor", 200,
          [] (int b) { return -20.0 - 2.0 * b; }, Verdict::quiet, 4200, 4000 },
        { "an echo after a gap shorter than the hold keeps it listening", 200,
          [] (int b) { return b == 0 || b == 2 ? -30.0 : -300.0; }, Verdict::quiet, 500, 300 },
        { "a steady noise is a plateau after two windows", 200, [] (int) { return -66.0; }, Verdict::plateau, 2000,
          2000 },
        { "a level falling under 1 dB a window is a plateau too", 200, [] (int b) { return -40.0 - 0.05 * b; },
          Verdict::plateau, 2000, 2000 },
        // 1.5 dB a window: it would reach the floor at block 600, after the bound.
        { "a slow decay that never plateaus stops at the bound", 200, [] (int b) { return -10.0 - 0.15 * b; },
          Verdict::bound, 50000, 50000 },
        // A silent first window, then a decay that reaches the floor at block 260.
        { "loud after a silent window is an echo, not a plateau", 1200,
          [] (int b) { return b < 10 ? -300.0 : -50.0 - 0.2 * (b - 10); }, Verdict::quiet, 27200, 26000 },
    };

    for (const auto& c : cases)
    {
        auto caseRule = rule;
        caseRule.holdSamples = c.holdSamples;
        const auto watch = watchUntilDecided (caseRule, c.level);
        EXPECT_EQ (watch.verdict(), c.verdict) << c.what;
        EXPECT_EQ (watch.samples(), c.samples) << c.what;
        EXPECT_EQ (watch.loudUntil(), c.loudUntil) << c.what;
    }
}

TEST (QuietWatch, WhatRemainedIsTheLoudestBlockOfTheLastWindow)
{
    QuietRule rule;
    rule.floorDb = -100.0;
    rule.holdSamples = 200;
    rule.boundSamples = 50000;
    rule.plateauSamples = 1000;

    // Noise wandering between -70 and -64 dBFS.
    const auto watch = watchUntilDecided (rule, [] (int b) { return b % 3 == 1 ? -64.0 : -70.0; });
    ASSERT_EQ (watch.verdict(), Verdict::plateau);
    EXPECT_NEAR (watch.levelDb(), -64.0, 1e-9);

    // Without a plateau window the watch never calls a level a plateau, however steady.
    rule.plateauSamples = 0;
    const auto steady = watchUntilDecided (rule, [] (int) { return -66.0; });
    EXPECT_EQ (steady.verdict(), Verdict::bound);
    EXPECT_NEAR (steady.levelDb(), -66.0, 1e-9);
}

TEST (QuietWatch, TakesNoMoreBlocksOnceDecided)
{
    QuietRule rule;
    rule.holdSamples = 100;
    rule.boundSamples = 1000;
    QuietWatch watch (rule);
    EXPECT_EQ (watch.add (0.0, 100), Verdict::quiet);
    EXPECT_EQ (watch.add (1.0, 100), Verdict::quiet);
    EXPECT_EQ (watch.samples(), 100);
    EXPECT_EQ (watch.loudUntil(), 0);
}
} // namespace

#include "engine/QuietWatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using trelka::QuietRule;
using trelka::QuietWatch;
using Verdict = QuietWatch::Verdict;
constexpr double noLevel = trelka::noLevelDb;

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
        int leastSamples = 0;
    };

    const Case cases[] = {
        // A compressor's envelope is no sound: silence that shows nothing is played that long.
        { "a least silence longer than the hold rests at it", 200, [] (int) { return -300.0; }, Verdict::quiet, 1500, 0,
          1500 },
        // It counts from the start of the rest, not from the last sound, which only the hold follows.
        { "a least silence already passed leaves the hold after the last sound", 200,
          [] (int b) { return b < 10 ? -30.0 : -300.0; }, Verdict::quiet, 1200, 1000, 800 },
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
        caseRule.leastSamples = c.leastSamples;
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

// Listening after a burst of noise for an answer that may come late (an effect delay without
// its dry signal): the floor follows the loudest block 60 dB down, and a silence as long as the
// answer's lateness is no rest.
TEST (QuietWatch, WaitsForALateAnswerAndListensToItUntilItHasFallen)
{
    QuietRule rule;
    rule.floorDb = -140.0;
    rule.belowLoudestDb = 60.0;
    rule.holdSamples = 200;
    rule.waitSamples = 20000; // 200 blocks
    rule.plateauSamples = 1000;

    struct Case
    {
        const char* what;
        double loudestBeforeDb; // what the burst itself brought out
        int boundSamples;
        std::function<double (int)> level;
        Verdict verdict;
        int samples;
        int loudUntil;
        int firstSound;
    };

    const auto silentUntil100 = [] (int b, double db) { return b < 100 ? -300.0 : db; };
    const Case cases[] = {
        { "nothing within the wait: quiet, without a sound", noLevel, 50000, [] (int) { return -300.0; },
          Verdict::quiet, 20000, 0, -1 },
        // Loud at blocks 100 to 109; then the hold of 200 samples grows by the 10000 it came after.
        { "an echo 100 blocks late is listened to", noLevel, 50000,
          [] (int b) { return b >= 100 && b < 110 ? -12.0 : -300.0; }, Verdict::quiet, 21200, 11000, 10000 },
        // Echoes every 100 blocks, 6 dB down each time: the tenth (-66 dBFS, blocks 1000 to 1009)
        // is the last above -72, 60 dB under the first.
        { "echoes spaced as late as the first are one answer", noLevel, 200000,
          [] (int b) { return b >= 100 && b % 100 < 10 ? -12.0 - 6.0 * (b / 100 - 1) : -300.0; }, Verdict::quiet,
          111200, 101000, 10000 },
        // Falls 0.5 dB a block from -12 dBFS: above -72 up to block 219.
        { "the floor follows the loudest of the answer", noLevel, 50000,
          [&] (int b) { return silentUntil100 (b, -12.0 - 0.5 * (b - 100)); }, Verdict::quiet, 32200, 22000, 10000 },
        // 1.5 dB a window: -57 dBFS when the 30000 samples since its arrival have passed.
        { "the bound counts from the answer", noLevel, 30000,
          [&] (int b) { return silentUntil100 (b, -12.0 - 0.15 * (b - 100)); }, Verdict::bound, 40000, 40000, 10000 },
        // Heard during the burst at -12 dBFS: nothing is waited for. The floor follows what came
        // after the burst, 60 dB under its loudest (-20 dBFS, its first block), not the burst:
        // -20 - 2b reaches -80 at block 30.
        { "an answer heard during the burst is not waited for", -12.0, 50000, [] (int b) { return -20.0 - 2.0 * b; },
          Verdict::quiet, 3200, 3000, -1 },
    };

    for (const auto& c : cases)
    {
        auto caseRule = rule;
        caseRule.loudestBeforeDb = c.loudestBeforeDb;
        caseRule.boundSamples = c.boundSamples;
        const auto watch = watchUntilDecided (caseRule, c.level);
        EXPECT_EQ (watch.verdict(), c.verdict) << c.what;
        EXPECT_EQ (watch.samples(), c.samples) << c.what;
        EXPECT_EQ (watch.loudUntil(), c.loudUntil) << c.what;
        EXPECT_EQ (watch.firstSound(), c.firstSound) << c.what;
        EXPECT_EQ (watch.sounded(), c.loudUntil > 0 || ! trelka::isNoLevel (c.loudestBeforeDb)) << c.what;
    }
}

// After the dry sound of a burst (-6 dBFS): a reverb's tail far under it, and a delay's echoes
// that come back after a silence each. The floor follows the tail, 60 dB under its loudest, and
// the longest silence between two sounds is told.
TEST (QuietWatch, FollowsATailFarUnderItsDrySoundAndListensThroughGapsToItsEchoes)
{
    QuietRule rule;
    rule.floorDb = -140.0;
    rule.belowLoudestDb = 60.0;
    rule.loudestBeforeDb = -6.0;
    rule.holdSamples = 200;
    rule.boundSamples = 200000;
    rule.plateauSamples = 1000;

    // Echoes 17 blocks apart, each 10 blocks long and 6 dB under the one before, the first at
    // -18 dBFS: the tenth (-72 dBFS, blocks 160 to 169) is the last above -78.
    const auto echoes = [] (int b) { return b % 17 >= 7 ? -18.0 - 6.0 * (b / 17) : -300.0; };

    struct Case
    {
        const char* what;
        int holdSamples;
        std::function<double (int)> level;
        int samples;
        int loudUntil;
        int longestGap;
    };

    const Case cases[] = {
        // From -32 dBFS, 26 dB under the dry sound, 0.5 dB a block: above -92 up to block 119.
        { "a tail under its dry sound falls 60 dB under its own loudest", 200, [] (int b) { return -32.0 - 0.5 * b; },
          12200, 12000, 0 },
        // A hold longer than the silence after the dry sound hears every echo, and the longest
        // silence between two sounds is told: 700 samples.
        { "echoes after their dry sound are heard through the gaps between them", 800, echoes, 17800, 17000, 700 },
        { "a hold shorter than the silence after the dry sound rests in it", 200, echoes, 200, 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto caseRule = rule;
        caseRule.holdSamples = c.holdSamples;
        const auto watch = watchUntilDecided (caseRule, c.level);
        EXPECT_EQ (watch.verdict(), Verdict::quiet) << c.what;
        EXPECT_EQ (watch.samples(), c.samples) << c.what;
        EXPECT_EQ (watch.loudUntil(), c.loudUntil) << c.what;
        EXPECT_EQ (watch.longestGap(), c.longestGap) << c.what;
        EXPECT_EQ (watch.firstSound(), -1) << c.what;
    }

}

// Once a tail has come out, a rest that asks for it stays quiet longer after it: a tail of modes
// that beat may rise over the floor again. Silence from the start pays nothing for it.
TEST (QuietWatch, ATailMustStayUnderTheFloorForTheTailHold)
{
    QuietRule rule;
    rule.floorDb = -100.0;
    rule.holdSamples = 200;
    rule.tailHoldSamples = 1000;
    rule.boundSamples = 50000;

    EXPECT_EQ (watchUntilDecided (rule, [] (int) { return -300.0; }).samples(), 200);
    // Over the floor up to block 9, then once more at block 12: quiet from 1300 on.
    const auto beating = watchUntilDecided (rule, [] (int b) { return b < 10 || b == 12 ? -90.0 : -110.0; });
    EXPECT_EQ (beating.verdict(), Verdict::quiet);
    EXPECT_EQ (beating.loudUntil(), 1300);
    EXPECT_EQ (beating.samples(), 2500);
}

// At its bound a tail that still falls by the window is a ring, not a level it stays at.
TEST (QuietWatch, AtTheBoundASlowDecayStillFallsAndALevelDoesNot)
{
    QuietRule rule;
    rule.floorDb = -100.0;
    rule.holdSamples = 200;
    rule.boundSamples = 50000;
    rule.plateauSamples = 1000;

    const auto decay = watchUntilDecided (rule, [] (int b) { return -10.0 - 0.15 * b; });
    ASSERT_EQ (decay.verdict(), Verdict::bound);
    EXPECT_TRUE (decay.falling());

    // A level the rule cannot call a plateau (no window) but that stays.
    rule.plateauSamples = 0;
    EXPECT_FALSE (watchUntilDecided (rule, [] (int) { return -66.0; }).falling());

    // Blocks of silence in the last windows: not a decay that goes on.
    rule.plateauSamples = 1000;
    const auto gaps = watchUntilDecided (rule, [] (int b) { return b % 2 == 0 ? -40.0 - 0.05 * b : -300.0; });
    ASSERT_EQ (gaps.verdict(), Verdict::bound);
    EXPECT_FALSE (gaps.falling());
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

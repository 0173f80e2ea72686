#include "jobs/TwinMeasurement.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::MeasurementKind;

TEST (TwinMeasurement, SweepsOfTheResponseKindsQuickAndLong)
{
    struct Case
    {
        MeasurementKind kind;
        bool longJob;
        double seconds;
        int harmonics;
        double tailSeconds;
        double minWindowSeconds;
        bool keepPreRinging;
        double preSilenceSeconds;
        double impulseSeconds;
        bool windowFollowsRing; // the refined responses only; the decay reads its impulse response
    };

    const Case cases[] = {
        { MeasurementKind::response, false, 0.34, 1, 0.15, 0.06, true, 0.08, 0.0, false },
        { MeasurementKind::response, true, 4.0, 1, 0.5, 0.06, true, 0.25, 0.0, true },
        { MeasurementKind::harmonics, false, 0.9, 5, 0.15, 0.015, false, 0.08, 0.0, false },
        { MeasurementKind::harmonics, true, 8.0, 9, 0.5, 0.06, false, 0.25, 0.0, true },
        { MeasurementKind::responseAtLevels, false, 0.34, 1, 0.15, 0.06, true, 0.08, 0.0, false },
        { MeasurementKind::responseAtLevels, true, 2.0, 3, 0.5, 0.06, true, 0.25, 0.0, true },
        { MeasurementKind::decay, false, 1.0, 1, 2.0, 0.06, true, 0.08, 2.0, false },
        { MeasurementKind::decay, true, 4.0, 1, 8.0, 0.06, true, 0.25, 8.0, false },
    };

    for (const auto& c : cases)
    {
        const auto sweep = trelka::plugin::sweepFor (c.kind, c.longJob, -12.5);
        const auto label = testing::Message() << "kind " << static_cast<int> (c.kind) << (c.longJob ? " long" : " quick");
        EXPECT_EQ (sweep.startHz, 10.0) << label;
        EXPECT_EQ (sweep.endHz, 0.0) << label;
        EXPECT_EQ (sweep.levelDb, -12.5) << label;
        EXPECT_EQ (sweep.seconds, c.seconds) << label;
        EXPECT_EQ (sweep.harmonics, c.harmonics) << label;
        EXPECT_EQ (sweep.tailSeconds, c.tailSeconds) << label;
        EXPECT_EQ (sweep.minWindowSeconds, c.minWindowSeconds) << label;
        EXPECT_EQ (sweep.keepPreRinging, c.keepPreRinging) << label;
        EXPECT_EQ (sweep.preSilenceSeconds, c.preSilenceSeconds) << label;
        EXPECT_EQ (sweep.impulseSeconds, c.impulseSeconds) << label;
        EXPECT_EQ (sweep.windowFollowsRing, c.windowFollowsRing) << label;
    }
}
// The checks' rule: an output counts as signal from the plug-in when it is not silence and lies
// less than 100 dB below what went in.
// The decay keeps twice the plug-in's ring-out (its decay 120 dB down), never less than the job's
// own minimum, never more than twice the longest ring-out the bench settles for.
TEST (TwinMeasurement, TheDecayKeepsTwiceTheRingOutWithinItsBounds)
{
    struct Case
    {
        double minimum, ringOut, kept;
    };
    const Case cases[] = {
        { 8.0, 0.0, 8.0 },      // no memory: the refined job's 8 s
        { 8.0, 1.0, 8.0 },      // a comb of 1 s
        { 8.0, 8.151, 16.302 }, // the comb of 8.151 s
        { 8.0, 10.0, 20.0 },    // the longest ring-out
        { 8.0, 12.0, 20.0 },    // a ring past it (arrival and ring)
        { 2.0, 0.5, 2.0 },      // the quick job's 2 s
        { 2.0, 4.0, 8.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (trelka::plugin::decayResponseSeconds (c.minimum, c.ringOut), c.kept) << c.minimum << ", " << c.ringOut;
}

TEST (TwinMeasurement, NoSignalCameOutWhenTheOutputHoldsNothingMadeOfTheInput)
{
    struct Case
    {
        const char* what;
        double inputPeakDb, outputPeakDb;
        bool silent;
    };
    const Case cases[] = {
        { "an instrument without notes", -18.0, -300.0, true },
        { "rounding residue only", -18.0, -130.0, true },    // 112 dB below
        { "just under the line", -18.0, -118.0, true },      // exactly 100 dB below
        { "a quiet but real output", -18.0, -78.0, false },  // -60 dB
        { "a plain gain", -18.0, -24.0, false },
        { "the noise measurement, silent", -300.0, -300.0, false }, // nothing went in
        { "the noise measurement, humming", -300.0, -90.0, false },
        { "a floor that went through a float", -18.0, -299.5, true },
    };
    for (const auto& c : cases)
    {
        trelka::plugin::Twin::Result result;
        result.inputPeakDb = c.inputPeakDb;
        result.outputPeakDb = c.outputPeakDb;
        EXPECT_EQ (trelka::plugin::noSignalCameOut (result), c.silent) << c.what;
    }
}
} // namespace

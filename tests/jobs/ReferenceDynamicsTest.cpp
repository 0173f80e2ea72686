#include "tests/ReferenceTwin.h"
#include "tests/references/CompressorStep.h"

#include "engine/SineAnalysis.h"

#include <gtest/gtest.h>

// The bench's compressor reference on DYNAMICS, measured as the twin measures it for the screen,
// quick and refined, against the compressor's own theory.
namespace
{
using trelka::plugin::MeasurementKind;
using trelka::test::ReferenceTwin;

// The detector reads a sine of amplitude A as 20 log10 A, so the static curve is the textbook
// one: unity gain up to the threshold, 1/ratio of every dB above it, no make-up. A threshold at
// the quietest step (-60 dBFS) leaves no uncompressed part: the fit says the threshold is at or
// below it, and the gain there, 0 dB, is the least the make-up can be. The knee is hard: the
// refined curve's 1 dB steps find none (the quick one's 6 dB steps cannot tell one from a bend
// between two steps). An attack of 0.2 s is far slower than a step's usual settle: each step is
// read once the gain has come to rest, not on its way down.
TEST (ReferenceDynamics, TheStaticCurveReadsTheCompressorsSettings)
{
    struct Case
    {
        const char* spec;
        bool throughout;
        double thresholdDb, ratio, thresholdTolerance;
    };
    const Case cases[] = {
        { "comp:-20:4:5:100", false, -20.0, 4.0, 0.05 }, // the defaults
        { "comp:-40:2:5:100", false, -40.0, 2.0, 0.05 },
        { "comp:-60:20", true, -60.0, 20.0, 0.05 },
        { "comp:-20:4:200:2000", false, -20.0, 4.0, 0.2 }, // the longest attack and release
    };
    for (const auto& c : cases)
        for (const auto longJob : { false, true })
        {
            const auto fit = ReferenceTwin (c.spec).measure (MeasurementKind::staticCurve, -18.0, longJob).compression;
            const auto what = testing::Message() << c.spec << (longJob ? " refined" : " quick");
            EXPECT_TRUE (fit.found) << what;
            EXPECT_EQ (fit.compressedThroughout, c.throughout) << what;
            EXPECT_NEAR (fit.thresholdDb, c.thresholdDb, c.thresholdTolerance) << what;
            EXPECT_NEAR (fit.ratio, c.ratio, 0.01 * c.ratio) << what;
            EXPECT_NEAR (fit.makeupDb, 0.0, 0.02) << what;
            if (longJob && ! c.throughout)
                EXPECT_LT (fit.kneeDb, 0.3) << what;
        }
}

// A compressor whose gain falls less than the 3 dB under the low-level gain that the fit needs is
// not fitted, and still reads how far its gain falls: (1 - 1/ratio) of the dB above the threshold
// at 0 dBFS, the loudest step, quick and refined.
TEST (ReferenceDynamics, AGentleCompressorReadsItsFall)
{
    struct Case
    {
        const char* spec;
        double fallDb;
    };
    const Case cases[] = {
        { "comp:-20:1.1:5:100", 20.0 * (1.0 - 1.0 / 1.1) },  // 1.82 dB
        { "comp:-60:1.05:5:100", 60.0 * (1.0 - 1.0 / 1.05) }, // 2.86 dB
    };
    for (const auto& c : cases)
        for (const auto longJob : { false, true })
        {
            const auto fit = ReferenceTwin (c.spec).measure (MeasurementKind::staticCurve, -18.0, longJob).compression;
            const auto what = testing::Message() << c.spec << (longJob ? " refined" : " quick");
            EXPECT_FALSE (fit.found) << what;
            EXPECT_NEAR (fit.fallDb, c.fallDb, 0.01) << what;
            EXPECT_EQ (fit.fallAtDb, 0.0) << what;
        }
}

// The times are those of the compressor itself, run to rest around the same steps (its 20 ms
// detector comes before its own attack and release); the envelope's windows of two periods and
// steps of 0.5 ms allow a millisecond besides 1 %. A release of 2 s settles only after about
// 13 s at the low level, an attack of 0.2 s after more than the second at the high level.
TEST (ReferenceDynamics, AttackAndReleaseReadTheCompressorsOwnTimes)
{
    struct Case
    {
        const char* spec;
        double heldSeconds; // for the theory: 15 of its slowest time constant, or more
    };
    const Case cases[] = {
        { "comp:-20:4:5:2000", 30.0 },  // a release of 2 s
        { "comp:-20:4:5:100", 3.0 },    // the defaults: an attack of 5 ms, a release of 0.1 s
        { "comp:-20:4:200:100", 3.0 },  // an attack of 0.2 s
        { "comp:-20:4:0.1:1", 1.0 },    // the shortest times
    };
    const auto hz = trelka::testSineHz;
    for (const auto& c : cases)
    {
        const auto* spec = c.spec;
        const auto up = trelka::test::compressorStep (spec, -40.0, -10.0, hz, ReferenceTwin::rate, c.heldSeconds);
        const auto down = trelka::test::compressorStep (spec, -10.0, -40.0, hz, ReferenceTwin::rate, c.heldSeconds);
        for (const auto longJob : { false, true })
        {
            const auto r = ReferenceTwin (spec).measure (MeasurementKind::attackRelease, -18.0, longJob).attackRelease;
            const auto what = testing::Message() << spec << (longJob ? " refined" : " quick");
            EXPECT_TRUE (r.attackSettled && r.releaseSettled) << what;
            EXPECT_NEAR (r.lowGainDb, up.beforeDb, 0.01) << what;
            EXPECT_NEAR (r.highGainDb, up.afterDb, 0.01) << what;
            // A part ends once 0.2 % of its move is left: 0.013 dB after the quick second of a
            // 0.1 s release.
            EXPECT_NEAR (r.finalGainDb, down.afterDb, 0.02) << what;
            EXPECT_NEAR (r.attack63Ms, up.ms63, 1.0 + 0.01 * up.ms63) << what;
            EXPECT_NEAR (r.attack90Ms, up.ms90, 1.0 + 0.01 * up.ms90) << what;
            EXPECT_NEAR (r.release63Ms, down.ms63, 1.0 + 0.01 * down.ms63) << what;
            EXPECT_NEAR (r.release90Ms, down.ms90, 1.0 + 0.01 * down.ms90) << what;
        }
    }
}
} // namespace

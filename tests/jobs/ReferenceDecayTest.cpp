#include "tests/ReferenceTwin.h"

#include <gtest/gtest.h>

#include <cmath>

// TIME, DECAY of the bench's references as the twin measures them, against their theory: the
// measurement's own response (the sweep through an ideal device) never reads as a plug-in's decay,
// and a decay near it is read net of it.
namespace
{
using trelka::plugin::MeasurementKind;
using trelka::test::ReferenceTwin;

// A plug-in whose answer is its input, at once or late, has no decay of its own: what its response
// holds after the impulse is the measurement's, and none of RT60, EDT or tail is read. The
// measurement says how short a decay it resolves: its own response falls 60 dB within some 15 ms.
TEST (ReferenceDecay, AnAnswerWithoutDecayIsShorterThanTheMeasurementResolves)
{
    for (const auto* spec : { "gain:0", "gain:-12", "delay:256", "vst3:TrelkaTestDelay1s" })
    {
        const auto decay = ReferenceTwin (spec).measure (MeasurementKind::decay, -18.0).decay;
        EXPECT_TRUE (decay.unresolved) << spec;
        EXPECT_EQ (decay.rt60, -1.0) << spec;
        EXPECT_TRUE (decay.rt60Basis.isEmpty()) << spec;
        EXPECT_EQ (decay.edt, -1.0) << spec;
        EXPECT_EQ (decay.tailMs, -1.0) << spec;
        EXPECT_GT (decay.resolvedMs, 5.0) << spec;
        EXPECT_LT (decay.resolvedMs, 30.0) << spec;
    }
}

// The comb y[n] = x[n] + g·y[n - 241] whose energy falls 60 dB in 50 ms, near what the measurement
// resolves, at each rate: its RT60 is 50 ms; its tail ends after the last echo at -60 dB or above,
// echo k = floor(0.05 fs / 241), at the end of the block (of trunc(fs / 1000) samples) that holds
// it, in milliseconds: at 44.1 kHz a block is 0.998 ms, and a 10 s comb's tail once read 10013 ms
// by counting blocks as milliseconds. A comb of 10 s at 192 kHz ends at 10 s the same way.
TEST (ReferenceDecay, ACombIsReadNetOfTheMeasurementAtEveryRate)
{
    struct Case
    {
        const char* spec;
        double rate;
        double seconds;       // the comb's RT60
        double tailTolerance; // share of the tail
    };
    const Case cases[] = {
        { "comb:0.05:241", 44100.0, 0.05, 0.05 },   // echo 9 at 49.2 ms: tail 49.9 (50 blocks of 44 samples)
        { "comb:0.05:241", 48000.0, 0.05, 0.05 },   // echo 9 at 45.2 ms: tail 46
        { "comb:0.05:241", 96000.0, 0.05, 0.05 },   // echo 19 at 47.7 ms: tail 48
        { "comb:0.05:241", 192000.0, 0.05, 0.05 },  // echo 39 at 49.0 ms: tail 49
        { "comb:10:241", 192000.0, 10.0, 0.01 },    // echo 7966 at 9998.99 ms: tail 9999
        { "comb:10:241", 44100.0, 10.0, 0.001 },    // echo 1829 at 9995.18 ms: tail 9995.3 (reads 9990.3, as 192 kHz reads 9997)
    };
    for (const auto& c : cases)
    {
        const auto decay = ReferenceTwin (c.spec, c.rate).measure (MeasurementKind::decay, -18.0).decay;
        const auto what = testing::Message() << c.spec << " at " << c.rate << " Hz";
        const auto lastEcho = std::floor (c.seconds * c.rate / 241.0);
        const auto block = std::trunc (c.rate / 1000.0);
        const auto tail = (std::floor (lastEcho * 241.0 / block) + 1.0) * block / c.rate * 1000.0;

        EXPECT_FALSE (decay.unresolved) << what;
        EXPECT_EQ (decay.rt60Basis, "T30") << what;
        EXPECT_NEAR (decay.rt60, c.seconds, 0.05 * c.seconds) << what;
        EXPECT_NEAR (decay.tailMs, tail, c.tailTolerance * tail) << what;
    }
}
} // namespace

#include "tests/ReferenceTwin.h"

#include <gtest/gtest.h>

// A plug-in that moves by itself (an auto-panner's LFO) answers one input otherwise at every
// moment: each figure is one moment's, and every result says so. One that answers the same input
// the same way at any time (a gain, a saturator, an EQ, a reverb once settled, a compressor on
// its way back to rest) is never said to move.
namespace
{
using trelka::plugin::MeasurementKind;
using Reference = trelka::test::ReferenceTwin;

const MeasurementKind kinds[] = { MeasurementKind::response, MeasurementKind::sineSpectrum, MeasurementKind::attackRelease };

TEST (MovingPlugin, AnAutoPannerIsSaidToMoveWhateverIsMeasured)
{
    Reference panner ("vst3:TrelkaTestAutoPan");
    for (const auto kind : kinds)
        for (const auto longJob : { false, true })
        {
            const auto result = panner.measure (kind, -18.0, longJob);
            EXPECT_TRUE (result.movesOverTime) << static_cast<int> (kind) << " long " << longJob;
            EXPECT_TRUE (result.memoryNotes.contains (trelka::plugin::movesOverTimeNote))
                << static_cast<int> (kind) << ": " << result.memoryNotes.joinIntoString (" | ");
        }

    // Each job meets its LFO at another phase: the quiet sines that compare its takes land
    // elsewhere on its triangle every time.
    for (int job = 0; job < 12; ++job)
        EXPECT_TRUE (panner.measure (MeasurementKind::sineSpectrum, -18.0, false).movesOverTime) << job;

    // Its triangle's sidebands beside the sine are its movement: no spur beside the sine, no
    // harmonic, nothing aliased.
    const auto sine = panner.measure (MeasurementKind::sineSpectrum, -18.0).sine;
    EXPECT_TRUE (sine.moves);
    EXPECT_GT (std::abs (sine.worstSpurHz - sine.freqHz), 20.0) << sine.worstSpurDb;
    EXPECT_LT (sine.worstSpurDb, -100.0);
    EXPECT_FALSE (sine.thdAliased);
    for (const auto& harmonic : sine.harmonics)
        EXPECT_FALSE (trelka::isReading (harmonic)) << "H" << harmonic.order << " " << harmonic.relativeDb;
}

TEST (MovingPlugin, APluginThatAnswersAlikeAtAnyTimeNeverMoves)
{
    // The compressor recovers its gain over a second after the loud burst the device plays: its
    // answers change one way, as a state on its way back does. The shared noise is a noise of its
    // own 40 dB under the quiet sines that compare its takes.
    for (const auto* spec : { "gain:-6", "tanh:20", "peak:1000:1:6", "comb:1:241", "vst3:TrelkaTestGain",
                              "vst3:TrelkaTestReverbDry", "vst3:TrelkaTestEnvelope", "vst3:TrelkaTestSharedNoise" })
    {
        Reference steady (spec);
        for (const auto kind : kinds)
        {
            const auto result = steady.measure (kind, -18.0);
            EXPECT_FALSE (result.movesOverTime) << spec << " " << static_cast<int> (kind);
            EXPECT_FALSE (result.memoryNotes.contains (trelka::plugin::movesOverTimeNote)) << spec;
            if (kind == MeasurementKind::sineSpectrum)
                EXPECT_FALSE (result.sine.moves) << spec;
        }
    }
}
} // namespace

#include "tests/ReferenceTwin.h"
#include "tests/ShaperTheory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

// DISTORTION VS FREQ and SPECTRUM and IMD DFD of the bench's references, measured as the twin
// measures them, against their theory: a product folded back from above Nyquist (or one of an
// order the analysis does not read) never reads as a harmonic or a product the shape does not make.
namespace
{
using trelka::plugin::MeasurementKind;
using trelka::test::ReferenceTwin;

const auto hardClip = [] (double x) { return std::clamp (x, -0.001, 0.001); };
const auto polynomial = [] (double x) { return x + 0.1 * x * x + 0.05 * x * x * x; };

// At -12 dBFS. The hard clip at 0.001 is odd: it makes no H2, and its folded harmonics (the 481st
// of 200 Hz lands 6 Hz from 2f) stood -57 dBc in H2's band; H2 is read away from them, in a block
// long enough to resolve them, where that takes them out of its band (it then reads under
// -100 dBc), and is left out (aliased) where it does not. Its H3 is a square wave's, a third of
// the fundamental. The polynomial makes H2
// and H3 only, nothing folds, and nothing is left out; the gain makes none.
TEST (ReferenceSteppedSines, AFoldedLineNeverReadsAsAHarmonic)
{
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    struct Case
    {
        const char* spec;
        std::function<double (double)> shape; // null: linear
        bool odd;
    };
    const Case cases[] = {
        { "clip:0.001", hardClip, true },
        { "poly:0.1:0.05", polynomial, false },
        { "gain:0", nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spec);
        const auto sweep = ReferenceTwin (c.spec).measure (MeasurementKind::thdAgainstFrequency, -12.0).thd;
        ASSERT_FALSE (sweep.x.empty());
        for (size_t i = 0; i < sweep.x.size(); ++i)
        {
            const auto f = sweep.x[i];
            const auto h2 = sweep.harmonicDbc[0][i], h3 = sweep.harmonicDbc[1][i];
            if (c.odd)
            {
                EXPECT_TRUE (std::isnan (h2) || h2 < -100.0) << f << " Hz: H2 " << h2;
                if (3.0 * f < 20000.0)
                    EXPECT_NEAR (h3, trelka::test::shapeHarmonicDbc (c.shape, amplitude, 3), 0.2) << f << " Hz";
            }
            else if (c.shape != nullptr && 3.0 * f < 20000.0)
            {
                EXPECT_NEAR (h2, trelka::test::shapeHarmonicDbc (c.shape, amplitude, 2), 0.1) << f << " Hz";
                EXPECT_NEAR (h3, trelka::test::shapeHarmonicDbc (c.shape, amplitude, 3), 0.1) << f << " Hz";
            }
            if (! c.odd)
            {
                EXPECT_FALSE (sweep.thdAliased[i]) << f << " Hz";
                for (const auto& row : sweep.foldedDbc)
                    EXPECT_TRUE (std::isnan (row[i])) << f << " Hz";
            }
        }

        // The spectrum of a 997 Hz sine: none of the clip's even harmonics is read (the folded
        // lines in their bands lie under the float noise of the input the clip was given, or are
        // said to reach them); the polynomial's are read or lie in the float noise.
        const auto sine = ReferenceTwin (c.spec).measure (MeasurementKind::sineSpectrum, -12.0).sine;
        for (const auto& harmonic : sine.harmonics)
            if (harmonic.order % 2 == 0)
            {
                if (c.odd)
                    EXPECT_FALSE (trelka::isReading (harmonic)) << "H" << harmonic.order << " " << harmonic.relativeDb;
                else
                    EXPECT_FALSE (harmonic.aliased || harmonic.underFloor) << "H" << harmonic.order;
            }
    }
}

// DFD around 997 Hz (957 and 1037 Hz) at -6 dBFS: the hard clip's odd products of high order
// (the 23rd lands at 77 Hz) and folded ones reach the second-order product at 80 Hz, which it does
// not make: no second order is read. Its third-order products are read; so are the polynomial's
// second and third, and the gain's are far below anything.
TEST (ReferenceSteppedSines, DfdReadsNoSecondOrderOfAnOddShape)
{
    const auto clip = ReferenceTwin ("clip:0.001").measure (MeasurementKind::imdDfd, -6.0, true, 997.0).imd;
    EXPECT_TRUE (clip.d2Aliased || clip.d2Db < -120.0) << clip.d2Db;
    EXPECT_FALSE (clip.d3Aliased);
    EXPECT_GT (clip.d3Db, -20.0);

    for (const auto* spec : { "poly:0.1:0.05", "gain:0" })
    {
        const auto imd = ReferenceTwin (spec).measure (MeasurementKind::imdDfd, -6.0, true, 997.0).imd;
        EXPECT_FALSE (imd.d2Aliased || imd.d3Aliased || imd.imdAliased) << spec;
        for (const auto& product : imd.products)
            EXPECT_FALSE (product.aliased) << spec << " at " << product.hz << " Hz";
    }
    // Tones of a = 0.25 each: the square term gives 0.1 · a² at f2 - f1, the cube adds
    // 0.05 · 9/4 · a³ to each tone, and DFD reads against the sum of both.
    const auto poly = ReferenceTwin ("poly:0.1:0.05").measure (MeasurementKind::imdDfd, -6.0, true, 997.0).imd;
    const auto a = 0.25;
    EXPECT_NEAR (poly.d2Db, 20.0 * std::log10 (0.1 * a * a / (2.0 * (a + 0.05 * 2.25 * a * a * a))), 0.1);
}
} // namespace

namespace
{
// HARMONICS of the polynomial at -6 dBFS, refined, at 44.1 and 48 kHz: its H2 is flat (the square
// term's, 0.1 · A / 2 of the fundamental). Near the top of the band the sweep's third harmonic,
// folded back from above Nyquist, comes into H2's window 18 dB under it and moved it 0.4 to
// 0.8 dB: H2 reads within 0.2 dB of its theory wherever it is read, and is left out where the
// folded third can reach it; below that it is read right up to where the fold begins.
TEST (ReferenceSteppedSines, ThePolynomialsSecondHarmonicIsFlatToTheTopOfTheBand)
{
    const auto amplitude = std::pow (10.0, -6.0 / 20.0);
    const auto theory = trelka::test::shapeHarmonicDbc (polynomial, amplitude, 2);
    struct Case
    {
        double rate;
        // Hz of the fundamental: the folded third reaches H2 only above it. The third of the sweep
        // at g folds to fs - 3g, into H2's window at 2f when g = (fs - 2f) / 3 arrives no later
        // than that window's end, 0.416 L past H2's arrival (L the sweep's rate): from
        // f = fs / (2 + 3 e^0.416) = fs / 6.55 on, 6736 and 7332 Hz. A few grid points under them:
        double readUpTo;
    };
    for (const auto& c : { Case { 44100.0, 6500.0 }, Case { 48000.0, 7100.0 } })
    {
        SCOPED_TRACE (c.rate);
        const auto response = ReferenceTwin ("poly:0.1:0.05", c.rate).measure (MeasurementKind::harmonics, -6.0).response;
        int read = 0;
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            const auto h2 = response.harmonicDbc[0][j];
            if (f < 1000.0)
                continue;
            if (std::isfinite (h2))
            {
                EXPECT_NEAR (h2, theory, 0.2) << f << " Hz";
                ++read;
            }
            else if (f <= c.readUpTo)
            {
                ADD_FAILURE() << "H2 left out at " << f << " Hz";
            }
        }
        EXPECT_GT (read, 100);
    }
}
} // namespace

namespace
{
// HARMONICS of linear references: what they make lies at the float's arithmetic, 140 dB and more
// under the fundamental, where any order reads as loud as any other; no folded harmonic counts
// there, so nothing is left out and the chart says nothing of aliasing.
TEST (ReferenceSteppedSines, ALinearReferencesHarmonicsAreNeverLeftOut)
{
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto* spec : { "gain:0", "peak:1000:1:6", "peak:20:10:-24" })
        {
            SCOPED_TRACE (std::string (spec) + " at " + std::to_string ((int) rate));
            const auto response = ReferenceTwin (spec, rate).measure (MeasurementKind::harmonics, -6.0).response;
            ASSERT_FALSE (response.freq.empty());
            int leftOut = 0;
            for (const auto& row : response.foldedDbc)
                leftOut += (int) std::count_if (row.begin(), row.end(), [] (double v) { return std::isfinite (v); });
            EXPECT_EQ (leftOut, 0);
            EXPECT_EQ (trelka::aliasingNote (response), juce::String());
        }
}
} // namespace

#include "engine/SineAnalysis.h"

#include "engine/Fft.h"
#include "engine/FloatNoise.h"
#include "engine/IdentityDevice.h"
#include "engine/Spectrum.h"
#include "tests/ShaperTheory.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace
{
constexpr double fs = 48000.0;

double db (double ratio) { return 20.0 * std::log10 (ratio); }

trelka::SineSettings settings (double hz, double levelDb)
{
    trelka::SineSettings s;
    s.freqHz = hz;
    s.levelDb = levelDb;
    return s;
}

std::vector<double> sineBlock (double amplitude, double hz, size_t length)
{
    std::vector<double> block (length);
    for (size_t i = 0; i < length; ++i)
        block[i] = amplitude * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / fs);
    return block;
}

TEST (SineAnalysis, BlockLength)
{
    struct Case { int fftSize; double hz; int expected; };
    const Case cases[] = {
        { 1000, 1000.0, 4096 },
        { 5000, 1000.0, 8192 },
        { 65536, 1000.0, 65536 },
        { 16384, 100.0, 16384 },
        // 20 Hz needs 20 bins between harmonics: 20 · 48000 / 20 = 48000 samples.
        { 16384, 20.0, 65536 },
    };
    for (const auto& c : cases)
    {
        auto s = settings (c.hz, 0.0);
        s.fftSize = c.fftSize;
        EXPECT_EQ (trelka::sineBlockLength (s, fs), c.expected) << c.fftSize << " at " << c.hz;
    }
}

TEST (SineAnalysis, IdentityReadsTheLevelWithNothingElse)
{
    trelka::IdentityDevice identity (fs, 512);
    const auto a = trelka::measureSine (identity, settings (1000.0, -12.0), 0);
    EXPECT_EQ (a.freqHz, 1000.0);
    EXPECT_EQ (a.levelDb, -12.0);
    EXPECT_NEAR (a.fundamentalDb, -12.0, 0.001);
    EXPECT_NEAR (a.gainDb, 0.0, 0.001);
    ASSERT_EQ (a.harmonics.size(), 22u); // orders 2 … 23: 24 kHz is Nyquist itself
    for (const auto& h : a.harmonics)
    {
        EXPECT_LT (h.relativeDb, -140.0) << h.order;
        EXPECT_DOUBLE_EQ (h.hz, 1000.0 * h.order);
    }
    EXPECT_LT (a.worstSpurDb, -140.0);
    EXPECT_LT (a.noiseDb, -140.0);
    // Only the float rounding of the stimulus remains, about 150 dB below a sine: summed directly
    // it is a finite level, where subtracting the fundamental from the total cancels to nothing.
    EXPECT_GT (a.thdnDb, -175.0);
    EXPECT_LT (a.thdnDb, -140.0);
    EXPECT_GT (a.thdnPercent, 0.0);
    ASSERT_EQ (a.displayHz.size(), 1600u);
    ASSERT_EQ (a.displayDb.size(), 1600u);
    EXPECT_DOUBLE_EQ (a.displayHz.front(), 10.0);
    EXPECT_NEAR (a.displayHz.back(), 24000.0, 1e-9);
}

TEST (SineAnalysis, PolynomialHarmonicsMatchTheirClosedForm)
{
    // y = x + 0.1x² + 0.05x³ of x = a·sin: H2 = 0.1·a²/2, H3 = 0.05·a³/4, fundamental a + 0.05·3a³/4.
    const double a = 0.5;
    trelka::test::ShaperDevice device (fs, [] (double x, int, int) { return x + 0.1 * x * x + 0.05 * x * x * x; });
    const auto result = trelka::measureSine (device, settings (997.0, db (a)), 0);

    const auto fundamental = a + 0.0375 * a * a * a;
    const auto h2 = 0.05 * a * a, h3 = 0.0125 * a * a * a;
    EXPECT_NEAR (result.fundamentalDb, db (fundamental), 0.001);
    EXPECT_NEAR (result.thdDb, db (std::hypot (h2, h3) / fundamental), 0.1); // −32.0549 dB
    EXPECT_NEAR (result.thdDb, -32.0549, 0.1);
    EXPECT_NEAR (result.thdPercent, 100.0 * std::hypot (h2, h3) / fundamental, 0.001);
    ASSERT_GE (result.harmonics.size(), 3u);
    EXPECT_EQ (result.harmonics[0].order, 2);
    EXPECT_NEAR (result.harmonics[0].relativeDb, db (h2 / fundamental), 0.01);
    EXPECT_NEAR (result.harmonics[0].levelDb, db (h2), 0.01);
    EXPECT_NEAR (result.harmonics[1].relativeDb, db (h3 / fundamental), 0.01);
    EXPECT_LT (result.harmonics[2].relativeDb, -130.0);
    // Harmonics are not noise: the non-harmonic content stays at the float rounding.
    EXPECT_LT (result.noiseDb, -130.0);
    EXPECT_NEAR (result.thdnDb, result.thdDb, 0.001);
}

TEST (SineAnalysis, FindsASmallToneBesideTheSineAsTheWorstSpur)
{
    const double tone = 1.0e-5; // −100 dBFS
    trelka::test::ShaperDevice device (fs, [tone] (double x, int i, int)
                                       { return x + trelka::test::toneAt (tone, 3333.0, fs, i); });
    const auto result = trelka::measureSine (device, settings (1000.0, -6.0), 0);

    const auto binHz = fs / 65536.0;
    EXPECT_NEAR (result.worstSpurHz, 3333.0, binHz);
    EXPECT_NEAR (result.worstSpurDb, -100.0 - (-6.0), 0.2);
    EXPECT_NEAR (result.worstSpurDb, -94.0, 0.2);
    EXPECT_NEAR (result.noiseDb, -94.0, 0.2);
    for (const auto& h : result.harmonics)
        EXPECT_LT (h.relativeDb, -130.0) << h.order;
}

TEST (SineAnalysis, SilenceReadsNoLevelNeverNaN)
{
    trelka::test::ShaperDevice silent (fs, [] (double, int, int) { return 0.0; });
    auto s = settings (1000.0, -12.0);
    s.fftSize = 4096;
    s.settleSeconds = 0.01;
    const auto a = trelka::measureSine (silent, s, 0);
    EXPECT_EQ (a.fundamentalDb, -300.0);
    EXPECT_EQ (a.gainDb, -300.0 + 12.0);
    EXPECT_EQ (a.thdDb, -300.0);
    EXPECT_EQ (a.thdPercent, 0.0);
    EXPECT_EQ (a.thdnDb, -300.0);
    EXPECT_EQ (a.thdnPercent, 0.0);
    EXPECT_EQ (a.worstSpurDb, -300.0);
    EXPECT_EQ (a.worstSpurHz, 0.0);
    EXPECT_EQ (a.noiseDb, -300.0);
    EXPECT_EQ (a.noiseFloorDb, -300.0);
    ASSERT_FALSE (a.harmonics.empty());
    for (const auto& h : a.harmonics)
    {
        EXPECT_EQ (h.relativeDb, -300.0);
        EXPECT_EQ (h.levelDb, -300.0);
    }
    for (auto value : a.displayDb)
        ASSERT_EQ (value, -300.0);
}

TEST (SineAnalysis, LowSineInAShortBlockIsNotItsOwnDistortion)
{
    // 16384 samples give 2.93 Hz bins: the second harmonic of 20 Hz lies 13.7 bins from the
    // fundamental, inside its band's reach. Perfect sines must still read no distortion.
    for (double hz : { 20.0, 30.0 })
    {
        const auto a = trelka::analyseSine (sineBlock (0.5, hz, 16384), fs, hz, db (0.5), 400, 20.0);
        EXPECT_NEAR (a.fundamentalDb, db (0.5), 0.001) << hz;
        EXPECT_LT (a.thdDb, -120.0) << hz;
        EXPECT_LT (a.thdnDb, -120.0) << hz;
    }
}

TEST (SineAnalysis, LowSineHarmonicIsMeasuredInAGrownBlock)
{
    // x + 0.1x² at 20 Hz, asked for 16384 samples: the block grows until H2 (0.1·a²/2) is resolved.
    const double a = 0.5;
    trelka::test::ShaperDevice device (fs, [] (double x, int, int) { return x + 0.1 * x * x; });
    auto s = settings (20.0, db (a));
    s.fftSize = 16384;
    s.settleSeconds = 0.1;
    const auto result = trelka::measureSine (device, s, 0);
    ASSERT_FALSE (result.harmonics.empty());
    EXPECT_NEAR (result.harmonics[0].relativeDb, db (0.05 * a), 0.01);
    EXPECT_NEAR (result.thdDb, db (0.05 * a), 0.01);
}

TEST (SineAnalysis, HarmonicSearchLimits)
{
    // 10 kHz at 48 kHz: 20 kHz fits; 30 kHz lies above Nyquist, and so does the search.
    const auto high = trelka::analyseSine (sineBlock (0.5, 10000.0, 65536), fs, 10000.0, 0.0, 400, 20.0);
    ASSERT_EQ (high.harmonics.size(), 1u);
    EXPECT_EQ (high.harmonics[0].order, 2);

    // The search stops once a band would reach Nyquist: the 23rd harmonic of 1040 Hz (23920 Hz)
    // plus 10 bins stays below 24 kHz with 0.73 Hz bins, but not with the 11.7 Hz bins of 4096.
    const auto fine = trelka::analyseSine (sineBlock (0.5, 1040.0, 65536), fs, 1040.0, 0.0, 400, 20.0);
    EXPECT_EQ (fine.harmonics.size(), 22u);
    const auto coarse = trelka::analyseSine (sineBlock (0.5, 1040.0, 4096), fs, 1040.0, 0.0, 400, 20.0);
    EXPECT_EQ (coarse.harmonics.size(), 21u);

    const auto none = trelka::analyseSine (sineBlock (0.5, 1000.0, 4096), fs, 1000.0, 0.0, 1, 20.0);
    EXPECT_TRUE (none.harmonics.empty());
    EXPECT_EQ (none.thdPercent, 0.0);
    EXPECT_EQ (none.thdDb, -300.0);

    const auto tooShort = trelka::analyseSine (sineBlock (0.5, 1000.0, 1023), fs, 1000.0, -6.0, 400, 20.0);
    EXPECT_EQ (tooShort.freqHz, 1000.0);
    EXPECT_EQ (tooShort.levelDb, -6.0);
    EXPECT_EQ (tooShort.fundamentalDb, -300.0);
    EXPECT_TRUE (tooShort.harmonics.empty());
    EXPECT_TRUE (tooShort.displayHz.empty());
}

TEST (SineAnalysis, ReadsTheChosenChannelClamped)
{
    // The right channel is silent.
    trelka::test::ShaperDevice device (fs, [] (double x, int, int channel) { return channel == 0 ? x : 0.0; });
    auto s = settings (1000.0, -12.0);
    s.fftSize = 4096;
    s.settleSeconds = 0.01;
    EXPECT_NEAR (trelka::measureSine (device, s, -1).fundamentalDb, -12.0, 0.001);
    EXPECT_EQ (trelka::measureSine (device, s, 1).fundamentalDb, -300.0);
    EXPECT_EQ (trelka::measureSine (device, s, 5).fundamentalDb, -300.0);
}
} // namespace

namespace
{
// A sine of 200.43 Hz at -12 dBFS through a shape, 32768 samples at 48 kHz (bins of 1.46 Hz, a
// harmonic's band and a line's lobe within 23 Hz of each other).
std::vector<double> shapedBlock (const std::function<double (double)>& shape)
{
    auto block = sineBlock (std::pow (10.0, -12.0 / 20.0), 200.43, 32768);
    for (auto& x : block)
        x = shape (x);
    return block;
}

// A hard clip at 0.001 makes every odd harmonic, falling as 1/order, up to far past Nyquist: the
// 481st folds to |481 · 200.43 - 2 · 48000| = 406.8 Hz, 6 Hz from H2, which the clip does not
// make. H2 and every other harmonic a folded line of it can reach are left out (aliased), THD then
// too where they could hold 1 % of it. A polynomial makes H2 and H3 only: no line folds, nothing
// is left out; nor from a gain.
TEST (SineAnalysis, AHarmonicAFoldedLineCanReachIsAliased)
{
    struct Case
    {
        const char* what;
        std::function<double (double)> shape;
        bool secondAliased;
    };
    const Case cases[] = {
        { "hard clip", [] (double x) { return std::clamp (x, -0.001, 0.001); }, true },
        { "polynomial", [] (double x) { return x + 0.1 * x * x + 0.05 * x * x * x; }, false },
        { "gain", [] (double x) { return 0.5 * x; }, false },
    };
    for (const auto& c : cases)
    {
        const auto analysis = trelka::analyseSine (shapedBlock (c.shape), fs, 200.43, -12.0, 400, 20.0);
        ASSERT_GT (analysis.harmonics.size(), 100u) << c.what;
        EXPECT_EQ (analysis.harmonics[0].aliased, c.secondAliased) << c.what;
        if (! c.secondAliased)
        {
            for (const auto& harmonic : analysis.harmonics)
                EXPECT_FALSE (harmonic.aliased) << c.what << " H" << harmonic.order;
            EXPECT_FALSE (analysis.thdAliased) << c.what;
        }
        else
        {
            // Its third, a third of the fundamental, stands far above anything folded.
            EXPECT_FALSE (analysis.harmonics[1].aliased) << c.what;
        }
    }
}
} // namespace

namespace
{
// A block of tanh (20 x) / 20 driven by a sine at -18 dBFS, 997 Hz at 48 kHz, 65536 samples, with
// what a device or the render adds on top.
std::vector<double> overdrivenBlock (const std::function<double (size_t)>& added)
{
    auto block = sineBlock (std::pow (10.0, -18.0 / 20.0), trelka::testSineHz, 65536);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = std::tanh (20.0 * block[i]) / 20.0 + added (i);
    return block;
}

// An odd curve makes no even harmonic. Its even bands then hold only what the bins around them
// hold: a click in the block (flat across the spectrum, the same at every order, as a plug-in's
// glitch gives) or noise. Neither is a line: each even order lies "under" that floor, stated as a
// plain spectrum shows it, the mean power of one bin (what a lone line's lobe top would read),
// up to where the noise's own tops stand at that order; the odd orders stay readings within
// 0.05 dB of the curve's theory.
TEST (SineAnalysis, ALineCountsOnlyClearOfTheFloorAroundIt)
{
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    const auto shape = [] (double x) { return std::tanh (20.0 * x) / 20.0; };
    juce::Random random (7);
    std::vector<double> noise (65536);
    for (auto& n : noise)
        n = 1.0e-5 * (2.0 * random.nextDouble() - 1.0); // -100 dBFS peak, uniform
    // A bin of the Kaiser window holds Σw²·σ² of white noise of variance σ², and a lone line of
    // amplitude a reads a²·(Σw)²/4 at its top: the floor as a line's level is 4σ²·Σw²/(Σw)².
    const auto window = trelka::kaiserSpectrum (std::vector<double> (65536, 0.0), fs, 20.0);
    const auto windowSquares = 4.0 / (65536.0 * window.scale);
    struct Case
    {
        const char* what;
        std::function<double (size_t)> added;
        double binPower;  // a bin's mean power, closed form
        double topsAbove; // dB the floor stated may stand over it: where the noise itself tops it
    };
    const Case cases[] = {
        // The click at the window's middle (weight 1): every bin holds exactly 1e-8.
        { "a click at the block's middle", [] (size_t i) { return i == 32768 ? 1.0e-4 : 0.0; }, 1.0e-8, 2.0 },
        // Uniform noise of peak 1e-5: σ² = 1e-10 / 3.
        { "noise", [&noise] (size_t i) { return noise[i]; }, windowSquares * 1.0e-10 / 3.0, 9.0 },
    };
    for (const auto& c : cases)
    {
        const auto analysis = trelka::analyseSine (overdrivenBlock (c.added), fs, trelka::testSineHz, -18.0, 400, 20.0);
        const auto floorDbc = db (std::sqrt (c.binPower * window.lineScale) / trelka::test::shapeHarmonic (shape, amplitude, 1));
        std::vector<double> floors;
        for (const auto& harmonic : analysis.harmonics)
        {
            if (harmonic.order % 2 == 0)
            {
                EXPECT_FALSE (trelka::isReading (harmonic)) << c.what << " H" << harmonic.order << " " << harmonic.relativeDb;
                EXPECT_TRUE (harmonic.underFloor) << c.what << " H" << harmonic.order;
                floors.push_back (harmonic.floorDb);
            }
            else if (const auto theory = trelka::test::shapeHarmonicDbc (shape, amplitude, harmonic.order); theory > -80.0)
            {
                EXPECT_TRUE (trelka::isReading (harmonic)) << c.what << " H" << harmonic.order;
                EXPECT_NEAR (harmonic.relativeDb, theory, 0.05) << c.what << " H" << harmonic.order;
            }
        }
        ASSERT_FALSE (floors.empty());
        const auto [lowest, highest] = std::minmax_element (floors.begin(), floors.end());
        // One floor, read around each order, at the level the render holds there.
        EXPECT_GT (*lowest, floorDbc - 1.5) << c.what;
        EXPECT_LT (*highest, floorDbc + c.topsAbove) << c.what;
        EXPECT_FALSE (analysis.thdAliased) << c.what;
    }
}

// Harmonics put beside a sine in noise are read wherever their lobes' tops stand out of the noise
// of one bin, as a plain spectrum shows it: 13 dB over it is a line (a band's sum of 19 bins
// holds 7.4 bins' worth of that noise: judged against the band's floor, most such lines lay
// "under" it). Their levels are their bands' less that noise, within the noise's own scatter:
// a line of power L² beside a bin's noise F moves by about 2·√(F/L²) of its power either way.
TEST (SineAnalysis, ALineIsReadDownToTheFloorOfOneBin)
{
    juce::Random random (11);
    std::vector<double> noise (65536);
    for (auto& n : noise)
        n = 1.0e-5 * (2.0 * random.nextDouble() - 1.0); // σ² = 1e-10 / 3
    const auto fundamental = std::pow (10.0, -18.0 / 20.0);
    // The floor as a line's level: 4σ²·Σw²/(Σw)², 2.56 / 65536 of 4σ² for β = 20: -124.8 dBc.
    const auto window = trelka::kaiserSpectrum (std::vector<double> (65536, 0.0), fs, 20.0);
    const auto floorDbc = db (std::sqrt (1.0e-10 / 3.0 * 4.0 / (65536.0 * window.scale) * window.lineScale) / fundamental);
    EXPECT_NEAR (floorDbc, -124.8, 0.1);
    constexpr int highestOrder = 20;
    struct Case { double overFloorDb; int readAtLeast; double within; };
    const Case cases[] = { { 13.0, 12, 3.5 }, { 20.0, 19, 3.0 }, { 40.0, 19, 0.3 } }; // of 19 orders
    for (const auto& c : cases)
    {
        auto block = sineBlock (fundamental, trelka::testSineHz, 65536);
        const auto amplitude = fundamental * std::pow (10.0, (floorDbc + c.overFloorDb) / 20.0);
        for (int order = 2; order <= highestOrder; ++order)
        {
            const auto line = sineBlock (amplitude, order * trelka::testSineHz, 65536);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] += line[i];
        }
        for (size_t i = 0; i < block.size(); ++i)
            block[i] += noise[i];
        const auto analysis = trelka::analyseSine (block, fs, trelka::testSineHz, -18.0, 400, 20.0);
        int read = 0;
        for (const auto& harmonic : analysis.harmonics)
        {
            if (harmonic.order > highestOrder)
                break;
            if (! trelka::isReading (harmonic))
                continue;
            ++read;
            EXPECT_NEAR (harmonic.relativeDb, floorDbc + c.overFloorDb, c.within) << c.overFloorDb << " dB over the floor, H" << harmonic.order;
        }
        EXPECT_GE (read, c.readAtLeast) << c.overFloorDb << " dB over the floor";
    }
}

// Float noise is judged against the level the arithmetic works at: the louder of the sine played
// and its answer. A second harmonic is put into the block at a level re the sine played, and the
// device takes the whole down or up: 24 dB down, H2 at -135 dBc of the answer is still -159 dB
// under what was played, the float noise; 24 dB up, -145 dBc of the answer is a line.
TEST (SineAnalysis, FloatNoiseIsJudgedAgainstTheLevelTheArithmeticWorksAt)
{
    struct Case
    {
        double gainDb;   // what the device does to the tone
        double secondDb; // H2 re the answer, dBc
        bool floatNoise;
    };
    const Case cases[] = {
        { 0.0, -145.0, false },
        { 0.0, -155.0, true },
        { -24.0, -135.0, true },  // -159 dB re the sine played
        { -24.0, -120.0, false }, // -144 dB re the sine played
        { 24.0, -145.0, false },
        { 24.0, -155.0, true },
    };
    for (const auto& c : cases)
    {
        const auto gain = std::pow (10.0, c.gainDb / 20.0);
        const auto second = std::pow (10.0, c.secondDb / 20.0);
        auto block = sineBlock (gain * 0.5, 1000.0, 65536);
        const auto h2 = sineBlock (gain * 0.5 * second, 2000.0, 65536);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] += h2[i];
        const auto analysis = trelka::analyseSine (block, fs, 1000.0, db (0.5), 400, 20.0);
        ASSERT_FALSE (analysis.harmonics.empty());
        const auto& harmonic = analysis.harmonics[0];
        EXPECT_EQ (trelka::isFloatNoise (harmonic.relativeDb), c.floatNoise) << c.gainDb << " dB, H2 " << c.secondDb;
        EXPECT_EQ (trelka::thdIsFloatNoise (analysis), c.floatNoise) << c.gainDb << " dB, H2 " << c.secondDb;
        if (! c.floatNoise)
            EXPECT_NEAR (harmonic.relativeDb, c.secondDb, 0.1) << c.gainDb << " dB";
    }
}

// With no harmonic under Nyquist there is no THD to read: it is said, never a level, never the
// float noise. Asked for no harmonic, there is none to say.
TEST (SineAnalysis, NoHarmonicUnderNyquistIsSaid)
{
    const auto high = trelka::analyseSine (sineBlock (0.5, 15000.0, 65536), fs, 15000.0, db (0.5), 400, 20.0);
    EXPECT_TRUE (high.harmonics.empty());
    EXPECT_TRUE (high.thdNoHarmonic);
    EXPECT_FALSE (trelka::thdIsFloatNoise (high));

    const auto none = trelka::analyseSine (sineBlock (0.5, 1000.0, 65536), fs, 1000.0, db (0.5), 1, 20.0);
    EXPECT_FALSE (none.thdNoHarmonic);
}

// tanh (20 x) / 20 at -18 dBFS and 4008.52 Hz at 44.1 kHz (the third-octave point of 4 kHz): 11
// periods span the rate less 6.3 Hz, so every order k = 11 m ± n lands m · 6.3 Hz from harmonic n
// (the ninth 6.3 Hz from the second, the seventh from the fourth), well within a band's reach,
// and no product stands alone to show how loud they are. The harmonics read (H3 and H5 strong)
// say how loud orders above them can be: the even ones, which the curve does not make, are never
// read; played 1.4 Hz away, every product lands clear, or played in a block four times as long,
// the even orders read the float noise and the odd ones their theory.
TEST (SineAnalysis, AProductOfAnOrderNotReadIsCheckedWhereItLands)
{
    constexpr double rate = 44100.0, hz = 4000.0 * 1.00213;
    const auto shape = [] (double x) { return std::tanh (20.0 * x) / 20.0; };
    trelka::test::ShaperDevice device (rate, [shape] (double x, int, int) { return shape (x); });
    auto s = settings (hz, -18.0);
    s.fftSize = 32768;
    s.settleSeconds = 0.25;

    std::vector<double> block (32768);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = shape (std::pow (10.0, -18.0 / 20.0) * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / rate));
    const auto first = trelka::analyseSine (block, rate, hz, -18.0, 400, 20.0, 0.005);
    ASSERT_EQ (first.harmonics.size(), 4u);
    EXPECT_TRUE (first.harmonics[0].aliased); // the ninth, -44.8 dBc, 6.3 Hz from H2
    EXPECT_TRUE (first.harmonics[2].aliased); // the seventh, -34.6 dBc, beside H4
    EXPECT_GT (first.movedHzMayRead, hz * 0.995);
    EXPECT_LT (first.movedHzMayRead, hz * 1.005);

    for (const auto moveShare : { 0.005, 0.0 })
    {
        s.mayMoveShare = moveShare;
        const auto read = trelka::measureSine (device, s, 0);
        EXPECT_EQ (read.freqHz != hz, moveShare > 0.0) << read.freqHz;
        ASSERT_EQ (read.harmonics.size(), 4u);
        for (const auto& harmonic : read.harmonics)
        {
            EXPECT_FALSE (harmonic.aliased || harmonic.underFloor) << moveShare << " H" << harmonic.order;
            if (harmonic.order % 2 == 0)
                EXPECT_TRUE (trelka::isFloatNoise (harmonic.relativeDb)) << moveShare << " H" << harmonic.order;
            else
                EXPECT_NEAR (harmonic.relativeDb, trelka::test::shapeHarmonicDbc (shape, std::pow (10.0, -18.0 / 20.0), harmonic.order), 0.05);
        }
        EXPECT_FALSE (read.thdAliased);
    }
}

// A tremolo (0.5 Hz, ±25 % gain) is linear at every moment: its sine carries sidebands 0.5 Hz
// apart, no harmonic. Those in the bands of the harmonics are the floor there, not lines of a
// distortion, nor folded products: no harmonic is read and THD is not said to be aliased.
TEST (SineAnalysis, AModulationsSidebandsAreNoHarmonics)
{
    trelka::test::ShaperDevice tremolo (fs, [] (double x, int i, int)
                                        { return x * (1.0 + 0.25 * std::sin (2.0 * std::numbers::pi * 0.5 * i / fs)); });
    const auto analysis = trelka::measureSine (tremolo, settings (trelka::testSineHz, -18.0), 0);
    for (const auto& harmonic : analysis.harmonics)
        EXPECT_FALSE (trelka::isReading (harmonic)) << "H" << harmonic.order << " " << harmonic.relativeDb;
    EXPECT_FALSE (analysis.thdAliased);
}
} // namespace

namespace
{
// An auto-panner's triangle LFO (0.5 Hz, gain from 1 down to 0.25 and back in straight lines)
// puts sidebands beside the sine at every odd multiple of 0.5 Hz, falling as 1/n²: the 13th,
// 6.5 Hz out, still stands some 56 dB under the sine, just past the fundamental's band. A device
// that says it moves over time reads them as its movement: neither the worst spur nor content
// that is no harmonic, nor folded lines reaching its harmonics; one that does not say so reads
// them as a spur beside the sine, as it must for a steady device. The level is one moment's
// either way: the same as without the flag.
class MovingDevice final : public trelka::test::ShaperDevice
{
public:
    MovingDevice (double rate, Shape shape, bool movesToSay) : ShaperDevice (rate, std::move (shape)), moves (movesToSay) {}
    bool movesOverTime() override { return moves; }

private:
    bool moves;
};

double trianglePan (int i)
{
    const auto phase = 2.0 * std::numbers::pi * 0.5 * i / fs;
    return 1.0 - 0.375 * (1.0 + std::asin (std::sin (phase)) / (0.5 * std::numbers::pi));
}

TEST (SineAnalysis, AMovingDevicesSidebandsAreItsMovementNotASpur)
{
    const auto shape = [] (double x, int i, int) { return x * trianglePan (i); };
    MovingDevice steadyAsFarAsItSays (fs, shape, false);
    MovingDevice moving (fs, shape, true);
    const auto unsaid = trelka::measureSine (steadyAsFarAsItSays, settings (trelka::testSineHz, -18.0), 0);
    const auto said = trelka::measureSine (moving, settings (trelka::testSineHz, -18.0), 0);

    EXPECT_FALSE (unsaid.moves);
    EXPECT_GT (unsaid.worstSpurDb, -90.0);
    EXPECT_LT (std::abs (unsaid.worstSpurHz - trelka::testSineHz), 20.0);

    EXPECT_TRUE (said.moves);
    EXPECT_NEAR (said.gainDb, unsaid.gainDb, 1.0e-9);
    EXPECT_GT (std::abs (said.worstSpurHz - trelka::testSineHz), 20.0) << said.worstSpurDb;
    EXPECT_LT (said.worstSpurDb, -100.0) << said.worstSpurHz;
    EXPECT_LT (said.noiseDb, -100.0);
    EXPECT_FALSE (said.thdAliased);
    for (const auto& harmonic : said.harmonics)
        EXPECT_FALSE (trelka::isReading (harmonic)) << "H" << harmonic.order << " " << harmonic.relativeDb;
}

// A steady device said to move reads as it would otherwise: nothing of a line's lies beside it.
TEST (SineAnalysis, ASteadyLineReadsTheSameWhenTheDeviceIsSaidToMove)
{
    const auto tanh = [] (double x, int, int) { return std::tanh (20.0 * x) / 20.0; };
    MovingDevice steady (fs, tanh, false), said (fs, tanh, true);
    const auto a = trelka::measureSine (steady, settings (trelka::testSineHz, -18.0), 0);
    const auto b = trelka::measureSine (said, settings (trelka::testSineHz, -18.0), 0);
    EXPECT_NEAR (b.gainDb, a.gainDb, 1.0e-9);
    EXPECT_NEAR (b.thdDb, a.thdDb, 0.01);
    EXPECT_NEAR (b.thdnDb, a.thdnDb, 0.01);
    EXPECT_EQ (b.thdAliased, a.thdAliased);
}
} // namespace

namespace
{
// A device's answer to a sine of `levelDb` at 997 Hz, `length` samples after half a second: the
// curve, then (where asked) a 2nd-order Butterworth low pass at 2.5 kHz, then noise of 3e-6 peak
// (-110 dBFS, uniform) as a plug-in's own, rounded to float as a plug-in's output is.
std::vector<double> renderedSine (double rate, double levelDb, size_t length, const std::function<double (double)>& curve,
                                  bool lowPass)
{
    const auto w = 2.0 * std::numbers::pi * 2500.0 / rate;
    const auto alpha = std::sin (w) / std::sqrt (2.0), c = std::cos (w), a0 = 1.0 + alpha;
    const auto b0 = lowPass ? (1.0 - c) / 2.0 / a0 : 1.0, b1 = lowPass ? (1.0 - c) / a0 : 0.0, b2 = lowPass ? b0 : 0.0;
    const auto a1 = lowPass ? -2.0 * c / a0 : 0.0, a2 = lowPass ? (1.0 - alpha) / a0 : 0.0;
    const auto amplitude = std::pow (10.0, levelDb / 20.0);
    const auto settle = static_cast<size_t> (rate / 2.0);
    juce::Random random (5);
    std::vector<double> block (length);
    double z1 = 0.0, z2 = 0.0;
    for (size_t i = 0; i < settle + length; ++i)
    {
        const auto v = curve (amplitude * std::sin (2.0 * std::numbers::pi * trelka::testSineHz * static_cast<double> (i) / rate));
        const auto y = b0 * v + z1;
        z1 = b1 * v - a1 * y + z2;
        z2 = b2 * v - a2 * y;
        if (i >= settle)
            block[i - settle] = static_cast<float> (y + 3.0e-6 * (2.0 * random.nextDouble() - 1.0));
    }
    return block;
}

// A plain spectrum of the same block under a 4-term Blackman-Harris window, each bin times the
// window's line scale (a lone sine's top reads its squared amplitude): what a user's own FFT shows.
std::vector<double> blackmanHarris (const std::vector<double>& block)
{
    const auto n = block.size();
    std::vector<double> windowed (n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const auto t = 2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (n);
        const auto w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
        windowed[i] = w * block[i];
        sum += w;
    }
    const auto bins = trelka::forwardRealFft (windowed, n);
    std::vector<double> power (bins.size());
    for (size_t k = 0; k < bins.size(); ++k)
        power[k] = std::norm (bins[k]) * 4.0 / (sum * sum);
    return power;
}

// The plain spectrum's floor beside hz, dB re `reference` (a squared amplitude): the median of its
// bins from 7 to 60 bins away either side, clear of a line's main lobe there.
double plainFloorDb (const std::vector<double>& power, double hz, double binHz, double reference)
{
    const auto centre = static_cast<long> (std::lround (hz / binHz));
    std::vector<double> beside;
    for (long k = centre - 60; k <= centre + 60; ++k)
        if (std::abs (k - centre) >= 7 && k > 0 && k < static_cast<long> (power.size()))
            beside.push_back (power[(size_t) k]);
    std::nth_element (beside.begin(), beside.begin() + (std::ptrdiff_t) (beside.size() / 2), beside.end());
    return 10.0 * std::log10 (beside[beside.size() / 2] / reference);
}

// Odd curves make no even harmonic; a device's own noise (-110 dBFS) lies beside them. Wherever the
// stepped sine says an even order lies under its floor, that floor is the one a plain
// Blackman-Harris spectrum of the same block shows beside it, within 10 dB (a band's floor stood
// 11 to 15 dB over it), and never is an even order read as a line. The odd orders of the
// memoryless curve are read within 0.1 dB of theory; those of the curve with a low pass after it
// within 0.1 dB of the curve's theory through the filter's gain at their frequency. At 44.1 and
// 48 kHz, -12 and -18 dBFS, in the quick and the refined spectrum's blocks.
TEST (SineAnalysis, FloorsAndLinesAgreeWithAPlainSpectrumOfTheSameRender)
{
    struct Device
    {
        const char* what;
        std::function<double (double)> curve;
        bool lowPass;
    };
    const Device devices[] = {
        { "tanh (20 x) / 20", [] (double x) { return std::tanh (20.0 * x) / 20.0; }, false },
        { "0.5 · low pass of 10x / (1 + |10x|)", [] (double x) { return 0.5 * 10.0 * x / (1.0 + std::abs (10.0 * x)); }, true },
    };
    for (const auto& device : devices)
        for (const auto rate : { 44100.0, 48000.0 })
            for (const auto levelDb : { -12.0, -18.0 })
                for (const auto length : { 16384, 65536 })
                {
                    const auto what = std::string (device.what) + " at " + std::to_string ((int) rate) + " Hz, "
                                      + std::to_string ((int) levelDb) + " dBFS, " + std::to_string (length);
                    const auto block = renderedSine (rate, levelDb, (size_t) length, device.curve, device.lowPass);
                    const auto analysis = trelka::analyseSine (block, rate, trelka::testSineHz, levelDb, 400, 20.0);
                    const auto plain = blackmanHarris (block);
                    const auto binHz = rate / length;
                    const auto fundamental = std::pow (10.0, analysis.fundamentalDb / 20.0);
                    const auto amplitude = std::pow (10.0, levelDb / 20.0);
                    // The filter's gain at a frequency, relative to the fundamental's.
                    const auto filterGain = [&] (double hz)
                    {
                        if (! device.lowPass)
                            return 1.0;
                        const auto gain = [] (double r) { return 1.0 / std::sqrt (1.0 + std::pow (r, 4.0)); };
                        const auto warp = [rate] (double f) { return std::tan (std::numbers::pi * f / rate) / std::tan (std::numbers::pi * 2500.0 / rate); };
                        return gain (warp (hz)) / gain (warp (trelka::testSineHz));
                    };
                    int floors = 0;
                    for (const auto& harmonic : analysis.harmonics)
                    {
                        if (harmonic.order % 2 == 0)
                        {
                            EXPECT_FALSE (trelka::isReading (harmonic)) << what << ": H" << harmonic.order << " " << harmonic.relativeDb;
                            if (harmonic.underFloor && harmonic.order <= 20)
                            {
                                ++floors;
                                EXPECT_LT (harmonic.floorDb, plainFloorDb (plain, harmonic.hz, binHz, fundamental * fundamental) + 10.0)
                                    << what << ": H" << harmonic.order;
                            }
                        }
                        else if (harmonic.order <= 9)
                        {
                            const auto theory = trelka::test::shapeHarmonicDbc (device.curve, amplitude, harmonic.order)
                                                + 20.0 * std::log10 (filterGain (harmonic.hz));
                            EXPECT_TRUE (trelka::isReading (harmonic)) << what << ": H" << harmonic.order;
                            EXPECT_NEAR (harmonic.relativeDb, theory, 0.1) << what << ": H" << harmonic.order;
                        }
                    }
                    EXPECT_GT (floors, 0) << what; // the noise is read as the floor, not as float noise
                }
}
} // namespace

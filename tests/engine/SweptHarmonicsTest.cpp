#include "engine/BiquadCoefficients.h"
#include "engine/FloatNoise.h"
#include "engine/FrequencyResponse.h"
#include "engine/ShapingDevices.h"
#include "tests/ShaperTheory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

// The refined HARMONICS sweep reads only the device's own lines: no product folded back from
// above Nyquist (of any order) and no ring of the device's own linear response reads as a
// harmonic, while the harmonics the device does make read as their theory.
namespace
{
using trelka::test::FixedRateDevice;
using trelka::test::ShaperDevice;

// As HARMONICS' refined sweep plays it.
trelka::SweepSettings refinedHarmonics (double levelDb = -18.0)
{
    trelka::SweepSettings settings;
    settings.seconds = 8.0;
    settings.harmonics = trelka::refinedHarmonicOrders;
    settings.levelDb = levelDb;
    settings.keepPreRinging = false;
    return settings;
}

// x + a2·x² + x³ through the refined sweep at levelDb, beside the closed form of its H2: a weak
// line set by a2 beside an H3 of -36 dBc at -12 dBFS, -48 dBc at -18.
struct WeakH2
{
    trelka::FrequencyResponse response;
    double theory;
};

WeakH2 weakH2 (double a2, double levelDb, double rate)
{
    const auto poly = [a2] (double x) { return x + a2 * x * x + x * x * x; };
    ShaperDevice device (rate, [&poly] (double x, int, int) { return poly (x); });
    return { trelka::measureFrequencyResponse (device, refinedHarmonics (levelDb), 0),
             trelka::test::shapeHarmonicDbc (poly, std::pow (10.0, levelDb / 20.0), 2) };
}

// The first grid point at or above hz.
size_t pointFrom (const trelka::FrequencyResponse& response, double hz)
{
    return static_cast<size_t> (std::lower_bound (response.freq.begin(), response.freq.end(), hz) - response.freq.begin());
}

// Whether a reading is drawn: finite and above the float noise.
bool shown (double db)
{
    return std::isfinite (db) && ! trelka::isFloatNoise (db);
}

// The devices below answer the input's first channel alike on both channels: `answer` takes it
// (0 past its end, as long as the render) and gives the output sample for sample.
class MonoDevice : public FixedRateDevice
{
public:
    using FixedRateDevice::FixedRateDevice;

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        std::vector<double> x (static_cast<size_t> (input.getNumSamples() + std::max (0, extraTail)), 0.0);
        for (int i = 0; i < input.getNumSamples(); ++i)
            x[(size_t) i] = input.getSample (0, i);
        const auto y = answer (x);
        juce::AudioBuffer<float> output (2, static_cast<int> (y.size()));
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < y.size(); ++i)
                output.setSample (c, static_cast<int> (i), static_cast<float> (y[i]));
        return output;
    }

protected:
    virtual std::vector<double> answer (const std::vector<double>& x) = 0;
};

// A delay of 0.17 s fed back at 87 % beside its dry sound, a third of it mixed in: linear, and its
// echoes fall 60 dB in 8.4 s (0.17 s × 3 / -log10 0.87). Its line holds floats, as a plug-in's
// does: each pass round the loop rounds again.
class LongEchoDevice : public MonoDevice
{
public:
    using MonoDevice::MonoDevice;

    double ringOutSeconds() override { return 8.4; }

protected:
    std::vector<double> answer (const std::vector<double>& x) override
    {
        const auto delay = static_cast<size_t> (std::lround (0.17 * sampleRate()));
        std::vector<float> line (x.size(), 0.0f);
        std::vector<double> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            if (i >= delay)
                line[i] = static_cast<float> (x[i - delay] + 0.87 * line[i - delay]);
            y[i] = x[i] + 0.33 * line[i];
        }
        return y;
    }
};

// A comb of 241 samples whose feedback falls 60 dB in a second: linear, its resonances lift a
// tone 29 dB, and as the sweep passes any tone its answer still holds the ring of every resonance
// it passed in the last second. The float arithmetic works at that level.
class CombDevice : public MonoDevice
{
public:
    using MonoDevice::MonoDevice;

    double ringOutSeconds() override { return 1.0; }

protected:
    std::vector<double> answer (const std::vector<double>& x) override
    {
        const auto feedback = std::pow (10.0, -3.0 * 241.0 / sampleRate());
        std::vector<double> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = x[i] + (i >= 241 ? feedback * y[i - 241] : 0.0);
        return y;
    }
};

// A tremolo: a gain that a triangle of lfoHz moves between 1 - depth and 1, the same on both
// channels. Linear, but it moves by itself: its triangle's sidebands, falling only as the square
// of their order, reach the harmonics' windows at the bottom of the band.
class TremoloDevice : public MonoDevice
{
public:
    TremoloDevice (double rateToUse, double lfoHzToUse, double depthToUse)
        : MonoDevice (rateToUse), lfoHz (lfoHzToUse), depth (depthToUse) {}

    bool movesOverTime() override { return true; }

protected:
    std::vector<double> answer (const std::vector<double>& x) override
    {
        std::vector<double> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto phase = std::fmod (lfoHz * static_cast<double> (i) / sampleRate(), 1.0);
            y[i] = (1.0 - depth + depth * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase)) * x[i];
        }
        return y;
    }

private:
    double lfoHz, depth;
};

// An asymmetric curve behind a delay of 3 ms: memory, but its lines are the curve's own.
class DelayedCurveDevice : public MonoDevice
{
public:
    using MonoDevice::MonoDevice;

    static double curve (double x) { return (std::tanh (4.0 * x + 0.5) - std::tanh (0.5)) / 4.0; }

    double ringOutSeconds() override { return 0.003; }

protected:
    std::vector<double> answer (const std::vector<double>& x) override
    {
        const auto delay = static_cast<size_t> (std::lround (0.003 * sampleRate()));
        std::vector<double> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = curve (i >= delay ? x[i - delay] : 0.0);
        return y;
    }
};

// The delayed curve through the refined sweep at -18 dBFS.
trelka::FrequencyResponse delayedCurve (double rate)
{
    DelayedCurveDevice device (rate);
    return trelka::measureFrequencyResponse (device, refinedHarmonics(), 0);
}

// An overdrive: a soft odd curve driven ten times, then a low-pass at 2.5 kHz (its ring lasts
// milliseconds). Its lines are the curve's times the filter's gain at each.
class OverdriveDevice : public MonoDevice
{
public:
    explicit OverdriveDevice (double rateToUse) : MonoDevice (rateToUse)
    {
        const auto w = 2.0 * std::numbers::pi * 2500.0 / rateToUse;
        const auto alpha = std::sin (w) / std::numbers::sqrt2; // Q 0.707
        const auto a0 = 1.0 + alpha;
        filter = { (1.0 - std::cos (w)) / 2.0 / a0, (1.0 - std::cos (w)) / a0, (1.0 - std::cos (w)) / 2.0 / a0, -2.0 * std::cos (w) / a0,
                   (1.0 - alpha) / a0 };
    }

    static double curve (double x) { return 0.5 * 10.0 * x / (1.0 + std::abs (10.0 * x)); }

    trelka::BiquadCoefficients filter;

    double ringOutSeconds() override { return 0.005; }

protected:
    std::vector<double> answer (const std::vector<double>& x) override
    {
        std::vector<double> y (x.size());
        double z1 = 0.0, z2 = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto u = curve (x[i]);
            y[i] = filter.b0 * u + z1;
            z1 = filter.b1 * u - filter.a1 * y[i] + z2;
            z2 = filter.b2 * u - filter.a2 * y[i];
        }
        return y;
    }
};

// tanh(20x)/20 and a hard clip at 0.001 are odd: no even order is shown at any rate (the clip's
// 1000th to 2000th orders folded into H2's window at 20-100 Hz at 44.1 and 48 kHz, the tanh's
// 25th to 39th into H4's at 1.4 kHz, read as H2 up to -66 dBc and H4 at -133 dBc), and no even
// Hammerstein branch shows (solving for a branch from the readings of the orders above it
// carries their rounding several times over: one resting on what the arithmetic makes, 140 dB
// under the tone, is left out, where the tanh's stood at -148 dB). The tanh's odd orders read as its Fourier coefficients within 0.05 dB
// wherever they are shown; the clip's, whose products fall only as 1/order, within 0.1 dB: they
// are left out wherever what folds reaches them (once up to 0.7 dB off, unmarked).
TEST (SweptHarmonics, OnlyTheDevicesOwnLinesAreRead)
{
    struct Case
    {
        const char* name;
        std::function<double (double)> shape;
        double rate;
        double withinDb; // of theory, every odd order shown
        int leastRead;   // odd readings shown from 25 Hz to 18 kHz, of 1,200 or so
        double levelDb = -18.0;
    };
    const auto tanh20 = [] (double x) { return std::tanh (20.0 * x) / 20.0; };
    const auto clip = [] (double x) { return std::clamp (x, -0.001, 0.001); };
    const Case cases[] = {
        // Where folds reach the clip's lines at 44.1 and 48 kHz they are left out, not shown off.
        { "tanh:20", tanh20, 44100.0, 0.05, 800 }, { "tanh:20", tanh20, 48000.0, 0.05, 800 }, { "tanh:20", tanh20, 96000.0, 0.05, 800 },
        { "clip:0.001", clip, 44100.0, 0.1, 600 }, { "clip:0.001", clip, 48000.0, 0.1, 600 }, { "clip:0.001", clip, 96000.0, 0.1, 800 },
        // At -12 dBFS and 96 kHz its 1400th orders cross H2's arrival at 63-70 Hz.
        { "clip:0.001 at -12 dBFS", clip, 96000.0, 0.1, 700, -12.0 },
        // At -6 dBFS its H8 at 521 Hz, between two grid points that read nothing, once stood as a
        // branch 8 of -139.6 dB at 4.17 kHz.
        { "tanh:20 at -6 dBFS", tanh20, 48000.0, 0.05, 1100, -6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.rate));
        ShaperDevice device (c.rate, [&c] (double x, int, int) { return c.shape (x); });
        const auto amplitude = std::pow (10.0, c.levelDb / 20.0);
        const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics (c.levelDb), 0);
        ASSERT_EQ (response.harmonicDbc.size(), 8u);

        int oddRead = 0;
        for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
        {
            const auto order = static_cast<int> (k) + 2;
            const auto theory = trelka::test::shapeHarmonicDbc (c.shape, amplitude, order);
            for (size_t j = 0; j < response.freq.size(); ++j)
            {
                const auto f = response.freq[j];
                const auto value = response.harmonicDbc[k][j];
                if (f < 25.0 || order * f > 18000.0 || ! shown (value))
                    continue;
                ASSERT_EQ (order % 2, 1) << "H" << order << " " << value << " dBc at " << f << " Hz";
                ++oddRead;
                ASSERT_NEAR (value, theory, c.withinDb) << "H" << order << " at " << f << " Hz";
            }
        }
        EXPECT_GT (oddRead, c.leastRead);
        for (size_t n = 2; n <= response.hammersteinDb.size(); n += 2)
            for (size_t j = 0; j < response.freq.size(); ++j)
                if (response.freq[j] >= 25.0 && response.freq[j] <= 18000.0)
                    ASSERT_FALSE (shown (response.hammersteinDb[n - 1][j])) << "branch " << n << " " << response.hammersteinDb[n - 1][j] << " dB at " << response.freq[j] << " Hz";
    }
}

// A line is read up to near the sweep's top, as a stepped sine reads it: a quartic's H4 at
// 5.3 kHz (21.2 kHz, under a 48 kHz sweep's top of 22 kHz) was left unread. Nothing above H4
// exists, so nothing folds there.
TEST (SweptHarmonics, AnOrderUnderTheSweepsTopIsRead)
{
    const auto quartic = [] (double x) { return x + 0.2 * x * x + 0.3 * x * x * x + 0.4 * x * x * x * x; };
    ShaperDevice device (48000.0, [&quartic] (double x, int, int) { return quartic (x); });
    const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics(), 0);
    const auto j = pointFrom (response, 5300.0);
    ASSERT_GT (4.0 * response.freq[j], 21000.0);
    for (int order = 2; order <= 4; ++order)
        EXPECT_NEAR (response.harmonicDbc[(size_t) order - 2][j], trelka::test::shapeHarmonicDbc (quartic, std::pow (10.0, -18.0 / 20.0), order), 0.1)
            << "H" << order << " at " << response.freq[j] << " Hz";
}

// Near the top of the band an order's own harmonic, folded back, crosses its window: x + 1e-4·x²
// has only its H2 (-104 dBc at -18 dBFS), and the H2 made at 12.5 kHz folds to 19 kHz (44.1
// kHz) while the sweep's H2 passes there. It stood under floors of up to -95 dBc at 8.8-10.1 kHz,
// as though something else lay in its window. H2's window ends 0.6·ln 2·L after its arrival, where
// the sweep plays 2^0.6 times the fundamental f; the H2 made at (fs - 2f) / 2 lands on 2f there,
// so from f = fs / (2 + 2·2^0.6) up to the top of what is read it is aliased. Wherever it is shown
// it reads within 0.1 dB of theory.
TEST (SweptHarmonics, AnOrdersOwnFoldIsAliasing)
{
    const auto curve = [] (double x) { return x + 1e-4 * x * x; };
    const auto theory = trelka::test::shapeHarmonicDbc (curve, std::pow (10.0, -18.0 / 20.0), 2);
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        ShaperDevice device (rate, [&curve] (double x, int, int) { return curve (x); });
        const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics(), 0);
        const auto& h2 = response.harmonicDbc[0];
        for (size_t j = 0; j < response.freq.size(); ++j)
            if (shown (h2[j]))
                EXPECT_NEAR (h2[j], theory, 0.1) << response.freq[j] << " Hz";
        const auto readAt = [&] (size_t j)
        { return std::isfinite (h2[j]) || std::isfinite (response.foldedDbc[0][j]) || std::isfinite (response.floorDbc[0][j]); };
        int aliased = 0;
        for (auto j = pointFrom (response, rate / (2.0 + 2.0 * std::pow (2.0, 0.6))); j < response.freq.size() && readAt (j); ++j, ++aliased)
            EXPECT_TRUE (std::isfinite (response.foldedDbc[0][j])) << response.freq[j] << " Hz: " << h2[j] << ", under " << response.floorDbc[0][j];
        EXPECT_GT (aliased, 5);
    }
}

// What a float's arithmetic makes of any device, 140 dB under the tone, is no line: a
// polynomial's H6 of nothing read -146.5 dBc at 20 Hz at 192 kHz. Only its own orders show, each
// within 0.1 dB of theory.
TEST (SweptHarmonics, WhatTheArithmeticMakesIsNoLine)
{
    const auto poly = [] (double x) { return x + 0.01 * x * x + x * x * x; };
    ShaperDevice device (192000.0, [&poly] (double x, int, int) { return poly (x); });
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics (-12.0), 0);
    for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
    {
        const auto order = static_cast<int> (k) + 2;
        const auto theory = trelka::test::shapeHarmonicDbc (poly, amplitude, order);
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            if (! shown (response.harmonicDbc[k][j]))
                continue;
            ASSERT_LE (order, 3) << "H" << order << " " << response.harmonicDbc[k][j] << " dBc at " << f << " Hz";
            ASSERT_NEAR (response.harmonicDbc[k][j], theory, 0.1) << "H" << order << " at " << f << " Hz";
        }
    }
}

// Nor is it aliasing: a fold foretold no louder than the arithmetic cannot be told from it on a
// reading no louder either. tanh:20 at -12 dBFS (44.1 kHz) read its even orders at 20-100 Hz as
// "aliased" at 44 points, folds foretold at -137 to -130 dBc where only its 240th orders and up
// land, on readings at the arithmetic's level (-128 dBc, the float output's rounding reading -127
// to -133 dBc). The same curve 3.5 dB quieter (/30) keeps its readings and folds against the
// fundamental where they were, while the arithmetic, 140 dB under the louder input, rises to
// -124.4 dBc, over all of them: no even order is aliased there (11 were before). Nor is a fold
// foretold under the floor its window holds the gap's cause: tanh:20 itself still read its H2 at
// 66-106 Hz as "aliased" at 7 points, by folds foretold at -137 to -125 dBc, where its window held
// -63 to -75 dBc beside the arrival: it lies under that floor, as the points around it do.
TEST (SweptHarmonics, WhatTheArithmeticMakesIsNoFold)
{
    for (const auto divisor : { 30.0, 20.0 })
    {
        SCOPED_TRACE (testing::Message() << "tanh (20x) / " << divisor);
        ShaperDevice device (44100.0, [divisor] (double x, int, int) { return std::tanh (20.0 * x) / divisor; });
        const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics (-12.0), 0);
        for (size_t k = 0; k < response.harmonicDbc.size(); k += 2)
            for (auto j = pointFrom (response, 20.0); j < pointFrom (response, 110.0); ++j)
                EXPECT_TRUE (std::isnan (response.foldedDbc[k][j])) << "H" << k + 2 << " aliased " << response.foldedDbc[k][j] << " dBc at " << response.freq[j] << " Hz";
    }
}

// A loud order rings at the bottom of the band into the windows two orders on as well: a
// polynomial's H3 of -48 dBc read as an H5 of -139.5 dBc at 20 Hz, which it has none of.
TEST (SweptHarmonics, ALoudOrderRingsIntoTheWindowTwoOrdersOn)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        const auto response = weakH2 (1e-4, -18.0, rate).response;
        for (size_t k = 2; k < response.harmonicDbc.size(); ++k)
            for (size_t j = 0; j < response.freq.size(); ++j)
                EXPECT_FALSE (shown (response.harmonicDbc[k][j]))
                    << "H" << k + 2 << " " << response.harmonicDbc[k][j] << " dBc at " << response.freq[j] << " Hz, " << rate << " Hz";
    }
}

// The sweep's fade-in rings at the bottom edge of every order, and the slopes of the away
// window's hole spread that ring over its whole spectrum. A curve makes its orders rising with
// the fade-in faster than the input rises, and a faster rise rings louder: a polynomial's H3 of
// -36 dBc left 15 dB more in its H2's away window than an order rising as the input, and its H2
// of -98.4 dBc lay under floors of -91 to -112 dBc at 37-122 Hz, where it read within 0.06 dB of
// theory. It is read at every point, within 0.1 dB, from 40 Hz (under that the neighbour's ring
// reaches the arrival itself, below) to 5 kHz (its folded third comes into H2's window at 6.7 kHz
// of the fundamental at 44.1 kHz).
TEST (SweptHarmonics, ACurvesFadeInRingIsNoFloorOverItsWeakerLine)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        const auto [response, theory] = weakH2 (1e-4, -12.0, rate);
        for (auto j = pointFrom (response, 40.0); j < pointFrom (response, 5000.0); ++j)
        {
            const auto reading = response.harmonicDbc[0][j];
            ASSERT_TRUE (shown (reading)) << "H2 at " << response.freq[j] << " Hz, " << rate << " Hz: under "
                                          << response.floorDbc[0][j] << ", aliased " << response.foldedDbc[0][j];
            ASSERT_NEAR (reading, theory, 0.1) << "H2 at " << response.freq[j] << " Hz, " << rate << " Hz";
        }
    }
}

// A weak line beside a loud neighbour at the bottom of the band: the neighbour's ring there adds
// to it in phase or against it, and an ideal device's ring foretells it only roughly. A
// polynomial's H2 of -104 dBc beside its H3 of -48 dBc read up to 0.55 dB off at 20-36 Hz, and
// one of -100 dBc beside an H3 of -36 dBc 0.12 dB off at 35.6 Hz, 46 dB under the ring foretold;
// where it is shown now it is within 0.1 dB, and under the floor where the ring comes within 48 dB.
TEST (SweptHarmonics, AWeakLineBesideALoudNeighbourLiesUnderItsRing)
{
    struct Case
    {
        double a2, levelDb;
        int leastShown; // of 600 (about 20 more were shown before the floor reached 48 dB)
    };
    for (const auto& c : { Case { 1.6e-4, -18.0, 450 }, Case { 8.3447e-5, -12.0, 360 }, Case { 1.0e-4, -12.0, 370 } })
        for (const auto rate : { 44100.0, 48000.0 })
        {
            const auto [response, theory] = weakH2 (c.a2, c.levelDb, rate);
            SCOPED_TRACE (testing::Message() << "H2 " << theory << " dBc at " << c.levelDb << " dBFS, " << rate << " Hz");
            int shownCount = 0;
            for (size_t j = 0; j < response.freq.size(); ++j)
                if (shown (response.harmonicDbc[0][j]))
                {
                    ++shownCount;
                    ASSERT_NEAR (response.harmonicDbc[0][j], theory, 0.1) << "H2 at " << response.freq[j] << " Hz";
                }
            EXPECT_GT (shownCount, c.leastShown);
        }
}

// A floor says how loud a line it hides can be, so it never lies under it (by more than 0.05 dB,
// what a reading within 0.1 dB of its line leaves either way). At the bottom of the
// band a weak line beside a loud neighbour reads low where the neighbour's ring, louder than the
// ideal device foretells, adds against it: a polynomial's H2 of -118.4 dBc read 2.7 dB low at
// 28.6 Hz and lay under a floor 0.8 dB under it; one of -138.4 dBc, under its ring and no louder
// than the float's arithmetic, under a floor 1.2 dB under it at 47.5 Hz.
TEST (SweptHarmonics, AFloorNeverLiesUnderTheLineItHides)
{
    struct Case
    {
        double a2, levelDb;
    };
    for (const auto& c : { Case { 1.0e-5, -12.0 }, Case { 1.0e-5, -18.0 }, Case { 1.0e-6, -12.0 }, Case { 1.2e-6, -18.0 } })
        for (const auto rate : { 48000.0, 96000.0 })
        {
            const auto [response, theory] = weakH2 (c.a2, c.levelDb, rate);
            SCOPED_TRACE (testing::Message() << "H2 " << theory << " dBc at " << c.levelDb << " dBFS, " << rate << " Hz");
            int floors = 0;
            for (size_t j = 0; j < response.freq.size(); ++j)
                if (const auto floor = response.floorDbc[0][j]; std::isfinite (floor))
                {
                    ++floors;
                    ASSERT_GE (floor, theory - 0.05) << "H2 at " << response.freq[j] << " Hz";
                }
            EXPECT_GT (floors, 0);
        }
}

// Linear plug-ins that ring. A long echo's ring, cut at the end of the recording and come round
// past the deconvolution's room, once read as H2-H5 at -120 dBc and branches at -120 to -150 dB,
// where its harmonics lie at -180 dBc and below; a comb's float noise, judged against its
// response at the tone rather than its whole answer then, read as folded products and 85
// branches. None shows now, none is taken for a folded product, and where the ring reaches a
// window the reading is said to lie under it.
TEST (SweptHarmonics, ALongLinearRingIsNoHarmonic)
{
    LongEchoDevice echo (48000.0);
    CombDevice comb (48000.0);
    for (auto* device : std::initializer_list<trelka::Device*> { &echo, &comb })
    {
        SCOPED_TRACE (device == &echo ? "echo" : "comb");
        const auto response = trelka::measureFrequencyResponse (*device, refinedHarmonics(), 0);
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            if (f < 25.0 || f > 18000.0)
                continue;
            for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
            {
                ASSERT_FALSE (shown (response.harmonicDbc[k][j])) << "H" << k + 2 << " at " << f << " Hz";
                ASSERT_TRUE (std::isnan (response.foldedDbc[k][j])) << "H" << k + 2 << " at " << f << " Hz";
            }
            ASSERT_FALSE (shown (response.thdDbc[j])) << f << " Hz";
            for (size_t n = 1; n < response.hammersteinDb.size(); ++n)
                ASSERT_FALSE (shown (response.hammersteinDb[n][j])) << "branch " << n + 1 << " at " << f << " Hz";
        }
        EXPECT_TRUE (trelka::underFloorNote (response).isNotEmpty());
    }
}

// A curve with memory after it rings for milliseconds: what its room holds at the end is the smear
// of its folded products, not a ring that comes round, and taken for one it once hid H7 and H9
// at 100 Hz and 1 kHz under floors 2 dB over them (and THD with them). Each odd line reads as the
// curve's times the low-pass's gain, at 44.1 and 48 kHz.
TEST (SweptHarmonics, ACurveBeforeAFilterReadsItsLinesWhereItsRingHasEnded)
{
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        OverdriveDevice device (rate);
        const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics(), 0);
        for (const auto hz : { 100.0, 1000.0 })
        {
            const auto j = pointFrom (response, hz);
            const auto f = response.freq[j];
            const auto gainAt = [&] (double at) { return std::abs (device.filter.response (at, rate)); };
            for (int order = 3; order <= 9; order += 2)
            {
                const auto theory = trelka::test::shapeHarmonicDbc (OverdriveDevice::curve, amplitude, order)
                                    + 20.0 * std::log10 (gainAt (order * f) / gainAt (f));
                EXPECT_NEAR (response.harmonicDbc[(size_t) order - 2][j], theory, 0.1) << "H" << order << " at " << f << " Hz";
            }
            EXPECT_TRUE (std::isfinite (response.thdDbc[j])) << f << " Hz";
        }
    }
}

// The overdrive's curve has a corner at zero, so its odd orders fall only as 1/order³: some three
// hundred orders up they fold across its even windows' arrivals (at 44.1 kHz, -118 to -134 dBc
// at 105-147 Hz), where its low-pass passes them whole. Foretold from its top octave, whose orders
// the low-pass takes 25-36 dB off, they were 35 dB under that and read as its H4, H6 and H8. No
// even order is shown anywhere, at either rate and either level.
TEST (SweptHarmonics, AnOddCurveBehindALowPassShowsNoEvenOrder)
{
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto levelDb : { -12.0, -18.0 })
        {
            SCOPED_TRACE (testing::Message() << levelDb << " dBFS at " << rate << " Hz");
            OverdriveDevice device (rate);
            const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics (levelDb), 0);
            for (size_t k = 0; k < response.harmonicDbc.size(); k += 2)
                for (size_t j = 0; j < response.freq.size(); ++j)
                    EXPECT_FALSE (shown (response.harmonicDbc[k][j]))
                        << "H" << k + 2 << " " << response.harmonicDbc[k][j] << " dBc at " << response.freq[j] << " Hz";
        }
}

// What a window holds beside the arrival counts as folded only where a product can be there.
// Beside the overdrive's H2 at 30-100 Hz (-12 dBFS, 44.1 kHz) its window holds -60 to -82 dBc,
// where only its 289th orders and up land: by the curve's Fourier series the loudest of them is
// -121.85 dBc. The gap is under that floor, or aliased at no more than what can land there (2 dB
// over it, as a few products add), never at the level of what the window holds.
TEST (SweptHarmonics, WhatNoProductCanReachIsNoAliasing)
{
    OverdriveDevice device (44100.0);
    const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics (-12.0), 0);
    for (auto j = pointFrom (response, 30.0); j < pointFrom (response, 100.0); ++j)
        EXPECT_FALSE (response.foldedDbc[0][j] > -120.0) << "H2 aliased " << response.foldedDbc[0][j] << " dBc at " << response.freq[j] << " Hz";
}

// A plug-in's motion is neither a harmonic nor aliasing: a tremolo shows no harmonic and no
// folded product, and no branch over -140 dB (a 2 Hz triangle's sidebands some 360 orders up,
// -145 dB, land on the highest branches' arrivals at a few hundred hertz, too weak to be told
// beside them). Its readings once showed at the bottom of the band as harmonics, were called
// aliased from what its motion left in the top octave, and its branches stood at -80 dB; a slow
// one's H3 at 32 Hz showed at -130 dBc, its window's sidebands all taken for its neighbours', and
// its branches at -127 to -131 dB rested on readings below the grid or at the arithmetic's level.
TEST (SweptHarmonics, AMotionIsNoHarmonicAndNoAliasing)
{
    struct Case
    {
        double rate, lfoHz, depth;
    };
    for (const auto& c : { Case { 48000.0, 2.0, 0.5 }, Case { 48000.0, 0.5, 1.0 }, Case { 44100.0, 0.5, 0.5 }, Case { 96000.0, 0.5, 1.0 },
                              Case { 48000.0, 0.1, 1.0 }, Case { 44100.0, 0.3, 0.8 } })
    {
        SCOPED_TRACE (testing::Message() << c.lfoHz << " Hz, depth " << c.depth << ", at " << c.rate << " Hz");
        TremoloDevice device (c.rate, c.lfoHz, c.depth);
        const auto response = trelka::measureFrequencyResponse (device, refinedHarmonics(), 0);
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
            {
                ASSERT_FALSE (shown (response.harmonicDbc[k][j])) << "H" << k + 2 << " " << response.harmonicDbc[k][j] << " dBc at " << f << " Hz";
                ASSERT_TRUE (std::isnan (response.foldedDbc[k][j])) << "H" << k + 2 << " at " << f << " Hz";
            }
            ASSERT_FALSE (shown (response.thdDbc[j])) << f << " Hz";
            for (size_t n = 1; n < response.hammersteinDb.size(); ++n)
                ASSERT_FALSE (response.hammersteinDb[n][j] > -140.0) << "branch " << n + 1 << " " << response.hammersteinDb[n][j] << " dB at " << f << " Hz";
        }
        EXPECT_TRUE (trelka::aliasingNote (response).isEmpty()) << trelka::aliasingNote (response);
    }
}

// A device with memory has what folds foretold only roughly, and the take bounds it: a line is
// left out as aliased only where what may fold there reaches 20 dB of it. The delayed curve's H4
// at 5 kHz (48 kHz), with what folds there 27 dB under it, was called aliased; it reads as the
// curve's own line within 0.25 dB, as do H2 and H3.
TEST (SweptHarmonics, ALineOfADeviceWithMemoryIsReadWhereWhatFoldsStaysTwentyDecibelsUnderIt)
{
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    const auto response = delayedCurve (48000.0);
    const auto j = pointFrom (response, 5000.0);
    for (int order = 2; order <= 4; ++order)
        EXPECT_NEAR (response.harmonicDbc[(size_t) order - 2][j], trelka::test::shapeHarmonicDbc (DelayedCurveDevice::curve, amplitude, order), 0.25)
            << "H" << order << " at " << response.freq[j] << " Hz, folded " << response.foldedDbc[(size_t) order - 2][j];
}

// Where a product folds into a window beside a line, the gap says so: the delayed curve's H4 at
// 5 kHz at 44.1 kHz, with its own H5 folding across the arrival 20 dB under it (8 dB over what the
// top octave foretold), lay "under" a floor, as did its H2 at 9-10 kHz and H3 to H7 where their
// neighbours' folds cross them. Its lines over -110 dBc are left out nowhere under a floor from
// 200 Hz up (below, its neighbours' ring puts some under), and only where what folded there stands
// within 20 dB of them: of the line as read, which a fold 20 dB under it moves by up to
// 20·log10(1.1) = 0.83 dB.
TEST (SweptHarmonics, AGapWhereAProductFoldsInIsAliasedNotUnderAFloor)
{
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto response = delayedCurve (rate);
        for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
        {
            const auto line = trelka::test::shapeHarmonicDbc (DelayedCurveDevice::curve, amplitude, (int) k + 2);
            if (line < -110.0)
                continue;
            for (size_t j = 0; j < response.freq.size(); ++j)
            {
                if (response.freq[j] < 200.0)
                    continue;
                EXPECT_TRUE (std::isnan (response.floorDbc[k][j])) << "H" << k + 2 << " at " << response.freq[j] << " Hz under " << response.floorDbc[k][j];
                if (std::isfinite (response.foldedDbc[k][j]))
                    EXPECT_GE (response.foldedDbc[k][j], line - 20.0 - 20.0 * std::log10 (1.1)) << "H" << k + 2 << " at " << response.freq[j] << " Hz";
            }
        }
    }
}

// Below the grid, where no harmonic is judged, a branch rests on readings of fundamentals under
// 20 Hz that what their windows hold beside the arrival can make: x + 1e-4x² + x³ at -12 dBFS
// showed branches 6 to 9, which it has none of, at -115 to -139 dB from 110 to 118 Hz, and a
// delayed curve's branches 5 to 9 read there 0.4 to 6 dB off their flat values.
TEST (SweptHarmonics, ABranchRestsOnNoReadingBelowTheGridThatItsWindowCanMake)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto poly = weakH2 (1e-4, -12.0, rate).response;
        for (size_t n = 3; n < poly.hammersteinDb.size(); ++n)
            for (size_t j = 0; j < poly.freq.size(); ++j)
                EXPECT_FALSE (shown (poly.hammersteinDb[n][j])) << "branch " << n + 1 << " " << poly.hammersteinDb[n][j] << " dB at " << poly.freq[j] << " Hz";

        const auto delayed = delayedCurve (rate);
        const auto k = pointFrom (delayed, 1000.0);
        for (size_t n = 0; n < delayed.hammersteinDb.size(); ++n)
            for (size_t j = 0; j < k; ++j)
                if (std::isfinite (delayed.hammersteinDb[n][j]))
                    EXPECT_NEAR (delayed.hammersteinDb[n][j], delayed.hammersteinDb[n][k], 0.2) << "branch " << n + 1 << " at " << delayed.freq[j] << " Hz";
    }
}

// A branch rests on the readings of the orders above it only as far as they may move it: a reading
// left out there may lie anywhere from nothing to its floor, and what that adds to the branch
// through its kernel is small where the branch stands far above it. The delayed curve's even
// branches were left out at 131-297 Hz wherever one of its higher readings was, though they stand
// there as at 1 kHz. From 160 Hz, where even H8's fundamental (f / 8) lies on the grid, every
// reading they rest on is read, and they show at every point.
TEST (SweptHarmonics, ABranchIsLeftOutOnlyWhereWhatItRestsOnMayMoveIt)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto delayed = delayedCurve (rate);
        const auto k = pointFrom (delayed, 1000.0);
        for (const size_t n : { 1, 3 })
            for (auto j = pointFrom (delayed, 8.0 * delayed.freq.front()); j < pointFrom (delayed, 300.0); ++j)
            {
                ASSERT_TRUE (shown (delayed.hammersteinDb[n][j])) << "branch " << n + 1 << " at " << delayed.freq[j] << " Hz";
                EXPECT_NEAR (delayed.hammersteinDb[n][j], delayed.hammersteinDb[n][k], 0.05) << "branch " << n + 1 << " at " << delayed.freq[j] << " Hz";
            }
    }
}

} // namespace

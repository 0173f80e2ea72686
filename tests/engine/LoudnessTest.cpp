#include "engine/Loudness.h"

#include <gtest/gtest.h>

#include "engine/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// ITU-R BS.1770's tabulated K-weighting coefficients at 48 kHz.
const trelka::BiquadCoefficients standardShelf { 1.53512485958697, -2.69169618940638, 1.19839281085285,
                                                 -1.69065929318241, 0.73248077421585 };
const trelka::BiquadCoefficients standardHighPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

// The loudness of a steady sine of amplitude a at hz in `channels` channels, from the standard's
// filter: each channel's weighted mean square is a²/2 · |H(hz)|².
double sineLufs (double amplitude, double hz, int channels)
{
    const auto h = std::abs (standardShelf.response (hz, 48000.0) * standardHighPass.response (hz, 48000.0));
    return 10.0 * std::log10 (channels * amplitude * amplitude / 2.0 * h * h) - 0.691;
}

// A sine of amplitude a at hz in each of the given channels (0 leaves a channel silent, −1 inverts).
juce::AudioBuffer<float> sine (double seconds, double hz, double amplitude, std::initializer_list<float> gains,
                               double rate = 48000.0)
{
    juce::AudioBuffer<float> audio ((int) gains.size(), (int) std::lround (seconds * rate));
    int c = 0;
    for (auto gain : gains)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, gain * (float) (amplitude * std::sin (2.0 * std::numbers::pi * hz * i / rate)));
        ++c;
    }
    return audio;
}

TEST (Loudness, KWeightingAt48kIsTheStandardsTable)
{
    trelka::BiquadCoefficients shelf, highPass;
    trelka::kWeighting (48000.0, shelf, highPass);

    const std::pair<double, double> pairs[] = {
        { shelf.b0, standardShelf.b0 }, { shelf.b1, standardShelf.b1 }, { shelf.b2, standardShelf.b2 },
        { shelf.a1, standardShelf.a1 }, { shelf.a2, standardShelf.a2 },
        { highPass.b0, 1.0 }, { highPass.b1, -2.0 }, { highPass.b2, 1.0 },
        { highPass.a1, standardHighPass.a1 }, { highPass.a2, standardHighPass.a2 },
    };
    for (const auto& [got, want] : pairs)
        EXPECT_NEAR (got, want, 1e-12);
}

TEST (Loudness, KWeightingKeepsItsCurveAtOtherRates)
{
    // Designed at each rate, the filter follows the same curve well below Nyquist (the digital
    // designs differ by a few hundredths of a dB around the high-pass corner).
    for (double rate : { 44100.0, 96000.0 })
    {
        trelka::BiquadCoefficients shelf, highPass;
        trelka::kWeighting (rate, shelf, highPass);
        for (double hz : { 20.0, 100.0, 1000.0, 5000.0 })
        {
            const auto here = std::abs (shelf.response (hz, rate) * highPass.response (hz, rate));
            const auto there = std::abs (standardShelf.response (hz, 48000.0) * standardHighPass.response (hz, 48000.0));
            EXPECT_NEAR (20.0 * std::log10 (here / there), 0.0, 0.05) << rate << " Hz at " << hz;
        }
    }
}

TEST (Loudness, LufsOfAMeanSquare)
{
    EXPECT_DOUBLE_EQ (trelka::lufs (1.0), -0.691);
    EXPECT_DOUBLE_EQ (trelka::lufs (0.01), -20.691);
    EXPECT_EQ (trelka::lufs (0.0), -300.0);
    EXPECT_EQ (trelka::lufs (-1.0), -300.0);
}

void expectNothingMeasured (const trelka::Loudness& l)
{
    EXPECT_EQ (l.integratedLufs, -300.0);
    EXPECT_EQ (l.shortTermMaxLufs, -300.0);
    EXPECT_EQ (l.samplePeakDbfs, -300.0);
    EXPECT_EQ (l.truePeakDbtp, -300.0);
    EXPECT_EQ (l.rmsDbfs, -300.0);
    EXPECT_EQ (l.crestDb, 0.0);
    EXPECT_EQ (l.correlation, 1.0);
}

TEST (Loudness, EmptyAndSilentBuffersMeasureNothing)
{
    expectNothingMeasured (trelka::measureLoudness (juce::AudioBuffer<float> (2, 0), 48000.0));
    expectNothingMeasured (trelka::measureLoudness (juce::AudioBuffer<float>(), 48000.0));

    juce::AudioBuffer<float> silence (2, 4 * 48000);
    silence.clear();
    expectNothingMeasured (trelka::measureLoudness (silence, 48000.0));
}

TEST (Loudness, FullScaleSineAtOneKilohertz)
{
    struct Case
    {
        const char* name;
        std::initializer_list<float> gains;
        int loudChannels;
        double correlation;
    };
    const Case cases[] = {
        { "stereo", { 1.0f, 1.0f }, 2, 1.0 },
        { "left only", { 1.0f, 0.0f }, 1, 1.0 },
        { "antiphase", { 1.0f, -1.0f }, 2, -1.0 },
        { "mono", { 1.0f }, 1, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = sine (4.0, 1000.0, 1.0, c.gains);
        const auto l = trelka::measureLoudness (audio, 48000.0);

        EXPECT_NEAR (l.integratedLufs, sineLufs (1.0, 1000.0, c.loudChannels), 0.005);
        EXPECT_NEAR (l.shortTermMaxLufs, sineLufs (1.0, 1000.0, c.loudChannels), 0.005);
        EXPECT_NEAR (l.samplePeakDbfs, 0.0, 1e-6); // 48 samples per cycle: sample 12 is the peak
        EXPECT_NEAR (l.rmsDbfs, 10.0 * std::log10 (0.5 * c.loudChannels / (double) c.gains.size()), 1e-4);
        EXPECT_NEAR (l.crestDb, l.samplePeakDbfs - l.rmsDbfs, 1e-12);
        EXPECT_NEAR (l.correlation, c.correlation, 1e-9);
    }

    // The figures as the standard's meters read them.
    EXPECT_NEAR (trelka::measureLoudness (sine (4.0, 1000.0, 1.0, { 1.0f, 1.0f }), 48000.0).integratedLufs, 0.007, 0.02);
    EXPECT_NEAR (trelka::measureLoudness (sine (4.0, 1000.0, 1.0, { 1.0f, 0.0f }), 48000.0).integratedLufs, -3.00, 0.02);
    EXPECT_NEAR (trelka::measureLoudness (sine (4.0, 1000.0, 1.0, { 1.0f, 1.0f }), 48000.0).crestDb, 3.0103, 1e-3);
}

TEST (Loudness, QuietPassagesFallOutThroughTheRelativeGate)
{
    // 10 s at −36 dBFS, 60 s at −23 dBFS, 10 s at −36 dBFS, a 1 kHz sine in both channels: the
    // quiet parts lie 13 LU under the loud one, so only the loud one counts.
    const auto rate = 48000.0;
    juce::AudioBuffer<float> audio (2, (int) (80 * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto seconds = i / rate;
        const auto db = seconds >= 10.0 && seconds < 70.0 ? -23.0 : -36.0;
        const auto x = (float) (std::pow (10.0, db / 20.0) * std::sin (2.0 * std::numbers::pi * 1000.0 * i / rate));
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }

    const auto l = trelka::measureLoudness (audio, rate);
    EXPECT_NEAR (l.integratedLufs, -23.0, 0.1);

    // Exactly: of the 797 blocks, 597 lie wholly in the loud part and the six that straddle its
    // two edges (1, 2 or 3 loud hops of 4, the rest at power q = 10^−1.3 of the loud one) also
    // pass the relative gate at about −34 LUFS; the 194 quiet blocks at −36 do not.
    const auto q = std::pow (10.0, -1.3);
    double straddling = 0.0;
    for (int loudHops = 1; loudHops <= 3; ++loudHops)
        straddling += 2.0 * (loudHops + (4 - loudHops) * q) / 4.0;
    const auto expected = sineLufs (std::pow (10.0, -23.0 / 20.0), 1000.0, 2) + 10.0 * std::log10 ((597.0 + straddling) / 603.0);
    EXPECT_NEAR (l.integratedLufs, expected, 0.002);
    EXPECT_NEAR (l.shortTermMaxLufs, sineLufs (std::pow (10.0, -23.0 / 20.0), 1000.0, 2), 0.01);
}

TEST (Loudness, EverythingBelowTheAbsoluteGateIsNotLoudness)
{
    // −75 dBFS reads about −75 LUFS, under −70: no block passes, though the levels are real.
    const auto l = trelka::measureLoudness (sine (4.0, 1000.0, std::pow (10.0, -75.0 / 20.0), { 1.0f, 1.0f }), 48000.0);
    EXPECT_EQ (l.integratedLufs, -300.0);
    EXPECT_NEAR (l.shortTermMaxLufs, sineLufs (std::pow (10.0, -75.0 / 20.0), 1000.0, 2), 0.01);
    EXPECT_NEAR (l.samplePeakDbfs, -75.0, 1e-4);
}

TEST (Loudness, ShortBuffersHaveLevelsButNoLoudness)
{
    // 0.39 s: no 400 ms block; 2.9 s: blocks but no 3 s window.
    const auto tooShortForABlock = trelka::measureLoudness (sine (0.39, 1000.0, 0.5, { 1.0f, 1.0f }), 48000.0);
    EXPECT_EQ (tooShortForABlock.integratedLufs, -300.0);
    EXPECT_EQ (tooShortForABlock.shortTermMaxLufs, -300.0);
    EXPECT_NEAR (tooShortForABlock.samplePeakDbfs, 20.0 * std::log10 (0.5), 1e-5);
    EXPECT_NEAR (tooShortForABlock.rmsDbfs, 10.0 * std::log10 (0.125), 1e-3);
    EXPECT_NEAR (tooShortForABlock.correlation, 1.0, 1e-9);

    const auto tooShortForAWindow = trelka::measureLoudness (sine (2.9, 1000.0, 0.5, { 1.0f, 1.0f }), 48000.0);
    EXPECT_NEAR (tooShortForAWindow.integratedLufs, sineLufs (0.5, 1000.0, 2), 0.01);
    EXPECT_EQ (tooShortForAWindow.shortTermMaxLufs, -300.0);
}

TEST (Loudness, SamplesAfterTheLastWholeHopCountOnlyForLevels)
{
    // 1 s of silence and then 50 ms of a loud sine: the 100 ms hops end before the sine.
    auto audio = sine (1.05, 1000.0, 1.0, { 1.0f, 1.0f });
    for (int c = 0; c < 2; ++c)
        audio.clear (c, 0, 48000);

    const auto l = trelka::measureLoudness (audio, 48000.0);
    EXPECT_EQ (l.integratedLufs, -300.0);
    EXPECT_NEAR (l.samplePeakDbfs, 0.0, 1e-6);
    EXPECT_NEAR (l.rmsDbfs, 10.0 * std::log10 (0.5 * 2400.0 / 50400.0), 1e-3);
}

TEST (Loudness, QuarterRateSineBetweenItsPeaks)
{
    // sin(πi/2 + π/4): every sample is ±0.7071 (−3.01 dBFS), the waveform itself reaches 1.
    juce::AudioBuffer<float> audio (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, (float) std::sin (std::numbers::pi * i / 2.0 + std::numbers::pi / 4.0));

    const auto l = trelka::measureLoudness (audio, 48000.0);
    EXPECT_NEAR (l.samplePeakDbfs, -3.0103, 1e-3);
    EXPECT_NEAR (l.truePeakDbtp, 0.0, 0.01);
}
// The measurement as the engine first ran it, one channel after another with each sample's
// weighted square added straight into its hop, and the interpolator written out plainly.
trelka::Loudness referenceLoudness (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    trelka::Loudness result;
    const auto channels = audio.getNumChannels(), samples = audio.getNumSamples();
    trelka::BiquadCoefficients shelf, highPass;
    trelka::kWeighting (sampleRate, shelf, highPass);
    const auto filter = [] (const trelka::BiquadCoefficients& c, double& s1, double& s2, double x)
    {
        const auto y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    };
    const auto table = trelka::truePeakTable();

    const auto hop = (int) std::round (0.1 * sampleRate);
    const auto hops = samples / hop;
    std::vector<double> hopEnergy ((size_t) hops, 0.0);
    double peak = 0.0, sumOfSquares = 0.0, truePeak = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const auto* x = audio.getReadPointer (c);
        double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            const double sample = x[i];
            const auto weighted = filter (highPass, b1, b2, filter (shelf, a1, a2, sample));
            if (i / hop < hops)
                hopEnergy[(size_t) (i / hop)] += weighted * weighted;
            peak = std::max (peak, std::abs (sample));
            sumOfSquares += sample * sample;
        }
        truePeak = std::max (truePeak, peak);
        for (int j = 24; samples > 48 && j < samples - 24; ++j)
            for (size_t k = 1; k < 4; ++k)
            {
                double y = 0.0;
                for (int t = 0; t < 48; ++t)
                    y += x[j - 24 + t] * table[k][(size_t) t];
                truePeak = std::max (truePeak, std::abs (y));
            }
    }

    const auto db = [] (double v, double scale) { return v > 0.0 ? std::max (-300.0, scale * std::log10 (v)) : -300.0; };
    result.samplePeakDbfs = db (peak, 20.0);
    result.truePeakDbtp = db (truePeak, 20.0);
    result.rmsDbfs = db (sumOfSquares / ((double) channels * samples), 10.0);
    result.crestDb = result.samplePeakDbfs - result.rmsDbfs;

    std::vector<double> blocks;
    for (int k = 0; k + 4 <= hops; ++k)
        blocks.push_back ((hopEnergy[(size_t) k] + hopEnergy[(size_t) k + 1] + hopEnergy[(size_t) k + 2] + hopEnergy[(size_t) k + 3])
                          / (4.0 * hop));
    double sum = 0.0;
    int kept = 0;
    for (auto power : blocks)
        if (trelka::lufs (power) > -70.0)
            sum += power, ++kept;
    if (kept > 0)
    {
        const auto gate = trelka::lufs (sum / kept) - 10.0;
        sum = 0.0;
        kept = 0;
        for (auto power : blocks)
            if (trelka::lufs (power) > -70.0 && trelka::lufs (power) > gate)
                sum += power, ++kept;
        if (kept > 0)
            result.integratedLufs = trelka::lufs (sum / kept);
    }
    for (int m = 0; m + 30 <= hops; ++m)
    {
        double energy = 0.0;
        for (int h = m; h < m + 30; ++h)
            energy += hopEnergy[(size_t) h];
        result.shortTermMaxLufs = std::max (result.shortTermMaxLufs, trelka::lufs (energy / (30.0 * hop)));
    }

    if (channels >= 2)
    {
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            const double l = audio.getSample (0, i), r = audio.getSample (1, i);
            lr += l * r;
            ll += l * l;
            rr += r * r;
        }
        if (ll > 0.0 && rr > 0.0)
            result.correlation = lr / std::sqrt (ll * rr);
    }
    return result;
}

// Channels measured two at a time, a lone last channel, and a tail after the last whole hop:
// the same results as the reference to 1e-9 LU and 1e-6 dB. The programme is a tone with noise,
// each channel different, with a loud and a quiet stretch so that both gates have work to do.
TEST (Loudness, MatchesTheChannelByChannelReference)
{
    struct Case
    {
        int channels;
        double seconds, rate;
    };
    const Case cases[] = { { 1, 3.37, 48000.0 }, { 2, 4.05, 48000.0 }, { 3, 3.21, 44100.0 }, { 6, 3.5, 96000.0 } };
    for (const auto& c : cases)
    {
        juce::Random random (11);
        juce::AudioBuffer<float> audio (c.channels, (int) (c.seconds * c.rate));
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto quiet = i > audio.getNumSamples() / 2 ? 0.05f : 1.0f;
                audio.setSample (ch, i, quiet * (0.4f * (float) std::sin (2.0 * std::numbers::pi * (200.0 + 150.0 * ch) * i / c.rate)
                                                 + 0.2f * (random.nextFloat() - 0.5f)));
            }

        SCOPED_TRACE (testing::Message() << c.channels << " channels at " << c.rate);
        const auto expected = referenceLoudness (audio, c.rate);
        const auto got = trelka::measureLoudness (audio, c.rate);
        ASSERT_GT (expected.integratedLufs, -70.0);
        EXPECT_NEAR (got.integratedLufs, expected.integratedLufs, 1e-9);
        EXPECT_NEAR (got.shortTermMaxLufs, expected.shortTermMaxLufs, 1e-9);
        EXPECT_NEAR (got.samplePeakDbfs, expected.samplePeakDbfs, 1e-6);
        EXPECT_NEAR (got.truePeakDbtp, expected.truePeakDbtp, 1e-6);
        EXPECT_NEAR (got.rmsDbfs, expected.rmsDbfs, 1e-6);
        EXPECT_NEAR (got.crestDb, expected.crestDb, 1e-6);
        EXPECT_NEAR (got.correlation, expected.correlation, 1e-12);
    }
}
} // namespace

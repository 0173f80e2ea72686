#include "engine/NullTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
juce::AudioBuffer<float> noise (int frames, int channels = 2, juce::int64 seed = 7)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, random.nextFloat() - 0.5f);
    return audio;
}

// B[j] = gain × A[j − delay], silence where A has no sample.
juce::AudioBuffer<float> shifted (const juce::AudioBuffer<float>& a, int delay, float gain)
{
    juce::AudioBuffer<float> b (a.getNumChannels(), a.getNumSamples());
    b.clear();
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int j = 0; j < a.getNumSamples(); ++j)
            if (j - delay >= 0 && j - delay < a.getNumSamples())
                b.setSample (c, j, gain * a.getSample (c, j - delay));
    return b;
}

double energy (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int j = from; j < to; ++j)
            sum += (double) audio.getSample (c, j) * audio.getSample (c, j);
    return sum;
}

void expectSilentResidual (const trelka::NullTest& t, int frames)
{
    EXPECT_EQ (t.residualDb, -300.0);
    EXPECT_EQ (t.residualPeakDbfs, -300.0);
    ASSERT_EQ (t.residual.getNumChannels(), 2);
    ASSERT_EQ (t.residual.getNumSamples(), frames);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < frames; ++j)
            ASSERT_EQ (t.residual.getSample (c, j), 0.0f);
}

TEST (NullTest, IdenticalRendersNullCompletely)
{
    // 1500 and 1024 frames correlate over 4096 and 2048 points, where lags of half that size
    // fold onto lag 0 of the circular correlation.
    for (int frames : { 1024, 1500, 2048, 48000 })
    {
        SCOPED_TRACE (frames);
        const auto a = noise (frames);
        for (bool match : { false, true })
        {
            const auto t = trelka::nullTest (a, a, 48000.0, match);
            EXPECT_EQ (t.lag, 0);
            EXPECT_EQ (t.gainDb, 0.0);
            expectSilentResidual (t, frames);
        }
    }
}

TEST (NullTest, DelayedRendersAreLinedUp)
{
    const int frames = 48000;
    const auto a = noise (frames);
    for (int delay : { 100, -100, 4096, -4096 })
    {
        SCOPED_TRACE (delay);
        const auto b = shifted (a, delay, 1.0f);
        for (bool match : { false, true })
        {
            const auto t = trelka::nullTest (a, b, 48000.0, match);
            EXPECT_EQ (t.lag, -delay);
            EXPECT_NEAR (t.gainDb, 0.0, 1e-9);

            // A stands alone where B has nothing to pair with it: the last `delay` frames when
            // B is late, the first ones when B is early; the rest nulls.
            const auto alone = delay > 0 ? std::make_pair (frames - delay, frames) : std::make_pair (0, -delay);
            EXPECT_NEAR (t.residualDb, 10.0 * std::log10 (energy (a, alone.first, alone.second) / energy (a, 0, frames)), 1e-6);
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < frames; ++j)
                {
                    const auto inside = j >= alone.first && j < alone.second;
                    ASSERT_NEAR (t.residual.getSample (c, j), inside ? a.getSample (c, j) : 0.0f, 1e-7) << j;
                }
        }
    }
}

TEST (NullTest, GainMatchingScalesB)
{
    const int frames = 9600;
    const auto a = noise (frames);
    const auto b = shifted (a, 0, 0.5f);

    const auto matched = trelka::nullTest (a, b, 48000.0, true);
    EXPECT_EQ (matched.lag, 0);
    EXPECT_NEAR (matched.gainDb, 20.0 * std::log10 (2.0), 1e-9);
    expectSilentResidual (matched, frames);

    const auto unmatched = trelka::nullTest (a, b, 48000.0, false);
    EXPECT_EQ (unmatched.gainDb, 0.0);
    EXPECT_NEAR (unmatched.residualDb, 10.0 * std::log10 (0.25), 1e-6);

    // The largest residual sample is half of A's largest sample.
    double peakA = 0.0;
    for (int c = 0; c < 2; ++c)
        peakA = std::max (peakA, (double) a.getMagnitude (c, 0, frames));
    EXPECT_NEAR (unmatched.residualPeakDbfs, 20.0 * std::log10 (peakA / 2.0), 1e-5);
}

TEST (NullTest, InvertedPolarityIsNotSearched)
{
    // −A correlates negatively at lag 0, so another lag wins and the residual is about A and an
    // unrelated −A together: 3 dB above A.
    const auto a = noise (48000);
    const auto t = trelka::nullTest (a, shifted (a, 0, -1.0f), 48000.0, false);
    EXPECT_NE (t.lag, 0);
    EXPECT_NEAR (t.residualDb, 3.0, 0.3);
}

TEST (NullTest, CompareTheCommonLength)
{
    const auto a = noise (5000);
    juce::AudioBuffer<float> b (2, 3000);
    for (int c = 0; c < 2; ++c)
        b.copyFrom (c, 0, a, c, 0, 3000);
    const auto t = trelka::nullTest (a, b, 48000.0, true);
    EXPECT_EQ (t.lag, 0);
    expectSilentResidual (t, 3000);
}

// Too little to compare is told as a null that did not run, never as a perfect one at lag 0.
TEST (NullTest, NothingToCompareIsToldAsNotRun)
{
    struct Case
    {
        juce::AudioBuffer<float> a, b;
        const char* told;
    };
    const Case cases[] = {
        { noise (4800, 1), noise (4800), "a null test needs two channels of each render" },
        { noise (4800), noise (4800, 1), "a null test needs two channels of each render" },
        { noise (1), noise (1), "too short for a null test: 1 sample, at least 1024" },
        { noise (1000), noise (4800), "too short for a null test: 1000 samples, at least 1024" }, // the common length
        { noise (1023), noise (1023), "too short for a null test: 1023 samples, at least 1024" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.told);
        const auto t = trelka::nullTest (c.a, c.b, 48000.0, true);
        EXPECT_FALSE (t.ran);
        EXPECT_FALSE (t.aligned);
        EXPECT_EQ (t.notRun, c.told);
        EXPECT_EQ (t.residual.getNumChannels(), 0);
        EXPECT_EQ (t.residual.getNumSamples(), 0);
    }

    // A NaN or an infinity in either render, in either channel, anywhere: no lag, gain or
    // residual could be a figure. 24000 / 48000 = 0.5 s.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Bad
    {
        int render, channel, at;
        float value;
        const char* told;
    };
    const Bad bad[] = {
        { 0, 0, 24000, nan, "no null test: A's render holds a NaN in the left channel at sample 24000 (0.500 s)" },
        { 0, 1, 0, inf, "no null test: A's render holds an infinity in the right channel at sample 0 (0.000 s)" },
        { 1, 0, 47999, -inf, "no null test: B's render holds a negative infinity in the left channel at sample 47999 (1.000 s)" },
        { 1, 1, 1023, nan, "no null test: B's render holds a NaN in the right channel at sample 1023 (0.021 s)" },
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE (c.told);
        auto renders = std::array { noise (48000), noise (48000) };
        renders[(size_t) c.render].setSample (c.channel, c.at, c.value);
        const auto t = trelka::nullTest (renders[0], renders[1], 48000.0, true);
        EXPECT_FALSE (t.ran);
        EXPECT_FALSE (t.aligned);
        EXPECT_EQ (t.notRun, c.told);
        EXPECT_EQ (t.residual.getNumSamples(), 0);
        EXPECT_EQ (t.residualPeakDbfs, trelka::noLevelDb);
    }

    // The window itself runs.
    const auto a = noise (1024);
    const auto t = trelka::nullTest (a, a, 48000.0, true);
    EXPECT_TRUE (t.ran);
    EXPECT_TRUE (t.notRun.isEmpty());
}
} // namespace

// Whether the best lag lines B up with A at all: a delay longer than the search (an effect delay
// of 1 or 2 s without its dry signal) or a B unrelated to A leaves only a lag that lines nothing
// up, unless the lag the delays give is known, around which the search then looks.
TEST (NullTest, SaysWhetherTheLagAlignsAndLooksWhereTheDelaysSay)
{
    const int frames = 3 * 48000;
    const auto a = noise (frames);
    juce::AudioBuffer<float> silence (2, frames);
    silence.clear();
    const auto other = noise (frames, 2, 99);

    struct Case
    {
        const char* what;
        const juce::AudioBuffer<float>& b;
        int expectedLag;
        bool aligned;
        int lag;           // checked when aligned
        double residualDb; // the share of A without a partner, when aligned; else at least this
    };
    const auto oneSecond = shifted (a, 48000, 1.0f), twoSeconds = shifted (a, 96000, 1.0f), nearly = shifted (a, 48100, 1.0f);
    const auto halfLevel = shifted (a, 30, 0.5f);
    const Case cases[] = {
        { "1 s late, delay unknown", oneSecond, 0, false, 0, -1.3 },
        { "2 s late, delay unknown", twoSeconds, 0, false, 0, -1.3 },
        { "1 s late, delays known", oneSecond, -48000, true, -48000, 10.0 * std::log10 (1.0 / 3.0) },
        { "2 s late, delays known", twoSeconds, -96000, true, -96000, 10.0 * std::log10 (2.0 / 3.0) },
        { "100 samples beyond the known delays", nearly, -48000, true, -48100, 10.0 * std::log10 (48100.0 / frames) },
        { "a known delay far from the true one", oneSecond, -96000, false, 0, -1.3 },
        { "near and at half the level", halfLevel, 0, true, -30, 10.0 * std::log10 (energy (a, frames - 30, frames) / energy (a, 0, frames)) },
        { "an unrelated render", other, 0, false, 0, -1.3 },
        { "a silent render", silence, 0, false, 0, -1.3 },
    };
    for (const auto& c : cases)
    {
        const auto t = trelka::nullTest (a, c.b, 48000.0, true, c.expectedLag);
        EXPECT_EQ (t.aligned, c.aligned) << c.what;
        if (c.aligned)
        {
            EXPECT_EQ (t.lag, c.lag) << c.what;
            EXPECT_NEAR (t.residualDb, c.residualDb, 0.1) << c.what;
        }
        else
        {
            // Most of A is left, whatever lag the search ended on.
            EXPECT_GE (t.residualDb, c.residualDb) << c.what;
        }
    }
}

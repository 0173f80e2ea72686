#include "engine/ProgramAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
const double halfDb = 10.0 * std::log10 (0.25); // −6.0206: half the amplitude

// What a stretch of the test programme holds. Each part is a whole number of hops long.
enum class Content
{
    silence,
    voiced,   // 300 Hz: all in the low band
    sibilant, // 8 kHz: all in the high band
    other,    // 300 Hz and 5 kHz 9 dB under it: high band 9 dB under the low band
    quiet     // 300 Hz 70 dB under the rest
};

struct Part
{
    Content content;
    int hops;
};

// At 48 kHz (4096-sample frames, hops of 2048) parts separated by silences of two hops: a frame
// then touches at most one part, by half a frame or a whole one, and a part of k hops is seen
// by k + 1 frames. Each part fades in and out over 10 ms so that its edges add no spectrum.
// The right channel carries the left at half its level (exactly, in float), for a side signal.
juce::AudioBuffer<float> programme (const std::vector<Part>& parts)
{
    const auto rate = 48000.0;
    const int hop = 2048;
    int total = 0;
    for (const auto& p : parts)
        total += p.hops * hop;

    juce::AudioBuffer<float> audio (2, total);
    audio.clear();
    int at = 0;
    for (const auto& p : parts)
    {
        const auto length = p.hops * hop;
        const auto fade = 480;
        for (int i = 0; i < length; ++i)
        {
            const auto t = (double) (at + i) / rate;
            const auto tone = [t] (double hz) { return std::sin (2.0 * std::numbers::pi * hz * t); };
            double x = 0.0;
            switch (p.content)
            {
                case Content::silence: break;
                case Content::voiced: x = 0.5 * tone (300.0); break;
                case Content::sibilant: x = 0.5 * tone (8000.0); break;
                case Content::other: x = 0.5 * tone (300.0) + 0.5 * std::pow (10.0, -9.0 / 20.0) * tone (5000.0); break;
                case Content::quiet: x = 0.5 * std::pow (10.0, -70.0 / 20.0) * tone (300.0); break;
            }
            const auto edge = std::min (i, length - 1 - i);
            if (edge < fade)
                x *= 0.5 - 0.5 * std::cos (std::numbers::pi * edge / fade);
            audio.setSample (0, at + i, (float) x);
            audio.setSample (1, at + i, 0.5f * (float) x);
        }
        at += length;
    }
    return audio;
}

const std::vector<Part> classesProgramme {
    { Content::silence, 2 }, { Content::voiced, 6 }, { Content::silence, 2 }, { Content::sibilant, 4 },
    { Content::silence, 2 }, { Content::other, 5 }, { Content::silence, 2 }, { Content::quiet, 4 },
    { Content::silence, 2 },
};

juce::AudioBuffer<float> scaled (const juce::AudioBuffer<float>& audio, float gain)
{
    juce::AudioBuffer<float> out (audio);
    out.applyGain (gain);
    return out;
}

TEST (ProgramAnalysis, FramesAreClassedOnTheDrySignal)
{
    // 29 hops give 28 frames: 7 see the voiced part, 5 the sibilant one, 6 the mixed one; the
    // 5 that see the part 70 dB down lie more than 40 dB under the loud frames and count as
    // silent with the 5 that see nothing.
    const auto dry = programme (classesProgramme);
    const auto a = trelka::analyseProgram (dry, dry, 48000.0);
    EXPECT_EQ (a.framesVoiced, 7);
    EXPECT_EQ (a.framesSibilant, 5);
    EXPECT_EQ (a.framesOther, 6);
    EXPECT_EQ (a.framesSilent, 10);

    // The processed signal follows the dry frame's class, whatever it holds itself.
    juce::AudioBuffer<float> silence (2, dry.getNumSamples());
    silence.clear();
    const auto b = trelka::analyseProgram (dry, silence, 48000.0);
    EXPECT_EQ (b.framesVoiced, 7);
    EXPECT_EQ (b.framesSilent, 10);
}

TEST (ProgramAnalysis, VeryQuietProgrammesAreSilent)
{
    // Frames under −90 dB are silent even when nothing is louder.
    const auto quiet = scaled (programme ({ { Content::voiced, 10 } }), std::pow (10.0f, -90.0f / 20.0f));
    const auto a = trelka::analyseProgram (quiet, quiet, 48000.0);
    EXPECT_EQ (a.framesSilent, 9);
    EXPECT_EQ (a.framesVoiced + a.framesSibilant + a.framesOther, 0);
}

TEST (ProgramAnalysis, HalfTheAmplitudeIsSixDecibelsEverywhere)
{
    const auto dry = programme (classesProgramme);
    const auto a = trelka::analyseProgram (dry, scaled (dry, 0.5f), 48000.0);

    int defined = 0;
    for (const auto* curve : { &a.diffAll, &a.diffVoiced, &a.diffSibilant })
    {
        ASSERT_EQ (curve->size(), 360u);
        for (auto d : *curve)
            if (std::isfinite (d))
            {
                ASSERT_NEAR (d, halfDb, 0.001);
                ++defined;
            }
    }
    EXPECT_GT (defined, 3 * 300);
    for (size_t j = 0; j < a.freq.size(); ++j)
        EXPECT_NEAR (a.ltasOutDb[j] - a.ltasInDb[j], a.ltasInDb[j] > -200.0 ? halfDb : 0.0, 0.001);

    ASSERT_EQ (a.bands.size(), 12u);
    for (const auto& band : a.bands)
    {
        for (auto d : { band.all, band.voiced, band.sibilant })
            if (std::isfinite (d))
                EXPECT_NEAR (d, halfDb, 0.001) << band.lo;
        // The side is (1 − 0.5)/(1 + 0.5) of the mid in both.
        EXPECT_NEAR (band.sideToMidIn, 20.0 * std::log10 (1.0 / 3.0), 0.001) << band.lo;
        EXPECT_NEAR (band.sideToMidOut, band.sideToMidIn, 1e-9);
    }
    EXPECT_TRUE (std::isfinite (a.bands[2].voiced));   // 150-400 Hz holds the voiced tone
    EXPECT_TRUE (std::isfinite (a.bands[8].sibilant)); // 8-10 kHz holds the sibilant one

    EXPECT_NEAR (a.loudnessOut.integratedLufs - a.loudnessIn.integratedLufs, halfDb, 0.01);
    EXPECT_NEAR (a.loudnessOut.samplePeakDbfs - a.loudnessIn.samplePeakDbfs, halfDb, 1e-6);
}

TEST (ProgramAnalysis, IdenticalRendersDifferByNothing)
{
    const auto dry = programme (classesProgramme);
    const auto a = trelka::analyseProgram (dry, dry, 48000.0);
    for (const auto* curve : { &a.diffAll, &a.diffVoiced, &a.diffSibilant })
        for (auto d : *curve)
            if (std::isfinite (d))
                ASSERT_EQ (d, 0.0);
    for (const auto& band : a.bands)
        for (auto d : { band.all, band.voiced, band.sibilant })
            if (std::isfinite (d))
                EXPECT_EQ (d, 0.0);

    EXPECT_EQ (a.spectrogramIn, a.spectrogramOut);
}

// One NaN or infinity in either buffer, in a part or a silence, in either channel, even past the
// last whole frame (where only the loudness would read it): no figure at all, and the first such
// sample is named. The programme is 29 hops of 2048 = 59392 samples.
TEST (ProgramAnalysis, ANonFiniteSampleLeavesNoFigure)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        bool inDry;
        int channel, at;
        float value;
        const char* told;
    };
    const Case cases[] = {
        { false, 0, 6144, nan, "the output holds a NaN in the left channel at sample 6144 (0.128 s)" },      // the vowels
        { false, 1, 24576, inf, "the output holds an infinity in the right channel at sample 24576 (0.512 s)" }, // the sibilants
        { false, 0, 1000, -inf, "the output holds a negative infinity in the left channel at sample 1000 (0.021 s)" }, // a silence
        { false, 1, 59391, nan, "the output holds a NaN in the right channel at sample 59391 (1.237 s)" },   // the last sample
        { true, 0, 40000, nan, "the input holds a NaN in the left channel at sample 40000 (0.833 s)" },      // the mixed part
        { true, 1, 0, inf, "the input holds an infinity in the right channel at sample 0 (0.000 s)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.told);
        auto dry = programme (classesProgramme);
        ASSERT_EQ (dry.getNumSamples(), 59392);
        auto processed = scaled (dry, 0.5f);
        (c.inDry ? dry : processed).setSample (c.channel, c.at, c.value);

        const auto a = trelka::analyseProgram (dry, processed, 48000.0);
        EXPECT_EQ (trelka::programNonFiniteText (a), c.told);
        EXPECT_EQ (a.nonFiniteIn.found, c.inDry);
        EXPECT_EQ (a.nonFiniteOut.found, ! c.inDry);
        EXPECT_NEAR (a.seconds, 59392.0 / 48000.0, 1e-12);
        for (const auto* loudness : { &a.loudnessIn, &a.loudnessOut })
        {
            EXPECT_EQ (loudness->integratedLufs, trelka::noLevelDb);
            EXPECT_EQ (loudness->truePeakDbtp, trelka::noLevelDb);
            EXPECT_EQ (loudness->samplePeakDbfs, trelka::noLevelDb);
        }
        EXPECT_TRUE (a.freq.empty());
        EXPECT_TRUE (a.ltasOutDb.empty());
        EXPECT_TRUE (a.bands.empty());
        EXPECT_TRUE (a.spectrogramOut.empty());
        EXPECT_EQ (a.framesVoiced + a.framesSibilant + a.framesOther + a.framesSilent, 0);
    }

    // Every sample a number: nothing to say.
    const auto dry = programme (classesProgramme);
    EXPECT_TRUE (trelka::programNonFiniteText (trelka::analyseProgram (dry, dry, 48000.0)).isEmpty());
}

TEST (ProgramAnalysis, FrameLengthFollowsTheRate)
{
    // Frames of the power of two at or above the whole samples of 42.7 ms: 2048 at 44.1 kHz, 4096
    // at 48 kHz, 8192 at 96 kHz; at 47970 Hz 42.7 ms is 2048.3 samples, whole 2048, so 2048.
    // One spectrogram row has a value per bin. 22050 Hz keeps the bands that start under
    // 11025 Hz, the last cut there.
    const struct
    {
        double rate;
        size_t bins;
        size_t bands;
    } cases[] = { { 44100.0, 1025, 12 }, { 48000.0, 2049, 12 }, { 96000.0, 4097, 12 }, { 22050.0, 513, 10 },
                  { 47970.0, 1025, 12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        juce::AudioBuffer<float> audio (2, (int) c.rate);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 1000.0 * i / c.rate));
        const auto a = trelka::analyseProgram (audio, audio, c.rate);

        const auto frame = (int) (c.bins - 1) * 2;
        ASSERT_EQ (a.spectrogramIn.size(), (size_t) ((audio.getNumSamples() - frame) / (frame / 2) + 1));
        EXPECT_EQ (a.spectrogramIn[0].size(), c.bins);
        ASSERT_EQ (a.bands.size(), c.bands);
        EXPECT_EQ (a.bands.back().hi, std::min (20000.0, c.rate / 2.0));
        EXPECT_NEAR (a.freq.back(), std::min (0.98 * c.rate / 2.0, 20000.0), 1e-9);
        EXPECT_EQ (a.freq.front(), 20.0);
    }
}

TEST (ProgramAnalysis, SpectrogramKeepsAtMostSixteenHundredRows)
{
    // 8 kHz: 512-sample frames, hops of 256. 2000 frames go into 1600 rows, 1.25 frames a row:
    // frame i lands in row floor(i / 1.25). An impulse at sample (i + 1) · 256 lies at the centre
    // of frame i and at the window's zero of frame i + 1, so it shows in frame i alone, with the
    // flat spectrum 10·log10(V), V = 4 / (512 · Σw²) = 32 / (3 · 512²).
    const int hop = 256, frames = 2000;
    juce::AudioBuffer<float> audio (2, (frames + 1) * hop);
    audio.clear();
    const int marked[] = { 1, 2, 6, 1999 };
    for (int i : marked)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, (i + 1) * hop, 1.0f);

    const auto a = trelka::analyseProgram (audio, audio, 8000.0);
    ASSERT_EQ (a.spectrogramIn.size(), 1600u);
    const auto level = 10.0 * std::log10 (32.0 / (3.0 * 512.0 * 512.0));

    std::vector<bool> loudRow (1600, false);
    for (int i : marked)
        loudRow[(size_t) (i / 1.25)] = true; // rows 0, 1, 4 and 1599
    for (size_t row = 0; row < 1600; ++row)
    {
        ASSERT_EQ (a.spectrogramIn[row].size(), 257u);
        if (loudRow[row])
            ASSERT_NEAR (a.spectrogramIn[row][100], level, 1e-3) << row;
        else
            ASSERT_EQ (a.spectrogramIn[row][100], -200.0f) << row;
    }
}

TEST (ProgramAnalysis, MonoHasNoSide)
{
    juce::AudioBuffer<float> mono (1, 48000);
    for (int i = 0; i < 48000; ++i)
        mono.setSample (0, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    const auto a = trelka::analyseProgram (mono, mono, 48000.0);
    ASSERT_FALSE (a.bands.empty());
    for (const auto& band : a.bands)
    {
        EXPECT_TRUE (std::isnan (band.sideToMidIn));
        EXPECT_TRUE (std::isnan (band.sideToMidOut));
    }
    EXPECT_EQ (a.bands[4].all, 0.0); // 1-2 kHz holds the tone
}

TEST (ProgramAnalysis, NoLowBandMakesASibilantFrame)
{
    // At 250 Hz neither class band exists: no low-band energy reads as sibilant (+100 dB).
    juce::AudioBuffer<float> audio (2, 250);
    for (int i = 0; i < 250; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, (float) std::sin (2.0 * std::numbers::pi * 50.0 * i / 250.0));
    const auto a = trelka::analyseProgram (audio, audio, 250.0);
    EXPECT_EQ (a.framesSibilant, 30); // 16-sample frames every 8 samples
    EXPECT_EQ (a.framesVoiced + a.framesOther + a.framesSilent, 0);
    EXPECT_EQ (a.bands.size(), 2u);
}

TEST (ProgramAnalysis, AbsurdlyLowRatesStillMoveOn)
{
    // At 20 Hz a frame would be under one sample; four-sample frames every two samples instead,
    // all silent (nothing lies between 20 Hz and Nyquist).
    juce::AudioBuffer<float> audio (2, 100);
    audio.clear();
    const auto a = trelka::analyseProgram (audio, audio, 20.0);
    EXPECT_EQ (a.framesSilent, 49);
    EXPECT_EQ (a.spectrogramIn.size(), 49u);
    EXPECT_EQ (a.spectrogramIn[0].size(), 3u);
}

TEST (ProgramAnalysis, ShorterThanAFrame)
{
    // Under 4096 frames at 48 kHz: the loudness values and the grid, nothing framed.
    juce::AudioBuffer<float> audio (2, 4095);
    for (int i = 0; i < 4095; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.25f);
    const auto a = trelka::analyseProgram (audio, audio, 48000.0);
    EXPECT_NEAR (a.seconds, 4095.0 / 48000.0, 1e-12);
    EXPECT_NEAR (a.loudnessIn.samplePeakDbfs, 20.0 * std::log10 (0.25), 1e-9);
    ASSERT_EQ (a.freq.size(), 360u);
    for (size_t j = 0; j < 360; ++j)
    {
        EXPECT_EQ (a.ltasInDb[j], -200.0);
        EXPECT_EQ (a.ltasOutDb[j], -200.0);
        EXPECT_TRUE (std::isnan (a.diffAll[j]) && std::isnan (a.diffVoiced[j]) && std::isnan (a.diffSibilant[j]));
    }
    EXPECT_EQ (a.framesVoiced + a.framesSibilant + a.framesOther + a.framesSilent, 0);
    ASSERT_EQ (a.bands.size(), 12u);
    for (const auto& band : a.bands)
        EXPECT_TRUE (std::isnan (band.all) && std::isnan (band.sideToMidIn));
    EXPECT_TRUE (a.spectrogramIn.empty() && a.spectrogramOut.empty());
}

TEST (ProgramAnalysis, DifferentLengthsFrameTheShorter)
{
    // The processed buffer runs on with a loud tail that is framed nowhere but counts in its
    // loudness.
    const auto dry = programme ({ { Content::voiced, 10 } });
    juce::AudioBuffer<float> processed (2, dry.getNumSamples() + 48000);
    processed.clear();
    for (int c = 0; c < 2; ++c)
    {
        processed.copyFrom (c, 0, dry, c, 0, dry.getNumSamples());
        for (int i = dry.getNumSamples(); i < processed.getNumSamples(); ++i)
            processed.setSample (c, i, 0.9f);
    }
    const auto a = trelka::analyseProgram (dry, processed, 48000.0);
    EXPECT_NEAR (a.seconds, dry.getNumSamples() / 48000.0, 1e-12);
    EXPECT_EQ (a.framesVoiced, 9);
    for (auto d : a.diffAll)
        if (std::isfinite (d))
            ASSERT_EQ (d, 0.0);
    EXPECT_NEAR (a.loudnessOut.samplePeakDbfs, 20.0 * std::log10 (0.9), 1e-6);
}

TEST (ProgramAnalysis, SmoothingInterpolatesOrAverages)
{
    // On a ramp P[k] = k: interpolation reads f / binHz itself; a mean over bins lo..hi reads
    // (lo + hi) / 2. With 1/12 octave (r = 2^(1/24)) the band is narrower than three bins below
    // about 3 / (r − 1/r) = 51.9 bins.
    std::vector<double> ramp (2049);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = (double) k;
    const auto binHz = 48000.0 / 4096.0;
    const auto r = std::pow (2.0, 1.0 / 24.0);

    const std::vector<double> frequencies { 5.0, 10.3 * binHz, 40.5 * binHz, 500.0 * binHz, 2047.9 * binHz, 30000.0 };
    const auto smoothed = trelka::smoothFractionalOctave (ramp, 48000.0, 4096, frequencies, 12.0);
    ASSERT_EQ (smoothed.size(), frequencies.size());

    EXPECT_NEAR (smoothed[0], 1.0, 1e-12);  // below bin 1: held at bin 1, never bin 0
    EXPECT_NEAR (smoothed[1], 10.3, 1e-9);
    EXPECT_NEAR (smoothed[2], 40.5, 1e-9);
    const auto lo = std::floor (500.0 / r), hi = std::ceil (500.0 * r);
    EXPECT_NEAR (smoothed[3], (lo + hi) / 2.0, 1e-9);
    EXPECT_NEAR (smoothed[4], (std::floor (2047.9 / r) + 2048.0) / 2.0, 1e-9); // the top is the last bin
    EXPECT_NEAR (smoothed[5], 2048.0, 1e-9); // above Nyquist: the last bin, nothing beyond it

    // Two bins leave nothing beside DC to smooth.
    EXPECT_EQ (trelka::smoothFractionalOctave ({ 5.0, 7.0 }, 4.0, 2, { 1.0 }, 12.0), std::vector<double> { 0.0 });
}
} // namespace

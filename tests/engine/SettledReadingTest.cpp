#include "engine/SettledReading.h"

#include "engine/Intermodulation.h"
#include "engine/Multitone.h"
#include "engine/SineAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using trelka::SettleSteps;

constexpr double fs = 48000.0;

TEST (SettledReading, StepsAreTheSettleAndARingOutAtATimeUpToTheLongestSettle)
{
    struct Case
    {
        const char* what;
        double ownSeconds, ringOutSeconds;
        int quantum;
        SettleSteps steps;
    };
    // The longest settle, 40 s, is 1920000 samples.
    const Case cases[] = {
        { "no memory: one reading at the settle asked", 0.5, 0.0, 1, { 24000, 0, 24000, false } },
        { "a ring a third of the settle has fallen 180 dB by its end", 0.5, 0.5 / 3.0, 1, { 24000, 0, 24000, false } },
        // 24000 + 197 · 9600 = 1915200, the last within 1920000.
        { "a shorter ring under the settle asked", 0.5, 0.2, 1, { 24000, 9600, 1915200, true } },
        { "a ring longer than the settle asked", 0.1, 3.2, 1, { 153600, 153600, 1843200, true } },
        // 8 s in whole periods of 65536 samples: 6 of them, 393216; four fit in 40 s.
        { "a multitone settles whole periods", 0.5, 8.0, 65536, { 393216, 393216, 1572864, true } },
        { "two readings however far past the longest settle", 0.5, 30.0, 1, { 1440000, 1440000, 2880000, true } },
    };
    for (const auto& c : cases)
    {
        const auto steps = trelka::settleSteps (fs, c.ownSeconds, c.ringOutSeconds, c.quantum);
        EXPECT_EQ (steps.first, c.steps.first) << c.what;
        EXPECT_EQ (steps.step, c.steps.step) << c.what;
        EXPECT_EQ (steps.last, c.steps.last) << c.what;
        EXPECT_EQ (steps.compare, c.steps.compare) << c.what;
    }
}

TEST (SettledReading, FiguresAgreeWithinADbOrBothInTheFloatNoise)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> earlier, later;
        bool agree;
    };
    const Case cases[] = {
        { { -60.0 }, { -60.9 }, true },
        { { -60.0 }, { -61.5 }, false },
        { { -61.5 }, { -60.0 }, false }, // rising counts as much as falling: a modulation moves both ways
        { { -130.0 }, { -150.0 }, true }, // both the float noise
        { { -120.0 }, { -150.0 }, false }, // a start ringing at -120 dBc is still read
        { { -300.0, -300.0 }, { -300.0, -300.0 }, true }, // silence
        { { -80.0, -140.0 }, { -80.2, -100.0 }, false }, // each figure on its own
        { { nan }, { nan }, true },
        { { nan }, { -60.0 }, false },
        { { -60.0 }, { -60.0, -60.0 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::figuresAgree (c.earlier, c.later), c.agree)
            << ::testing::PrintToString (c.earlier) << " then " << ::testing::PrintToString (c.later);
}

// A delay heard with its dry sound in double precision, whose ring-out is what the test says:
// y = x + 0.5·w, w[n] = x[n - 0.1 s] + 0.5·w[n - 0.1 s]. Each echo is 6 dB under the one before:
// 60 dB in ten echoes, a second. It may also add noise that grows 3 dB a second from a level at
// its start, so that no two readings agree. It counts its renders and keeps what it was told.
class EchoDevice final : public trelka::Device
{
public:
    EchoDevice (double ringOut, double noiseAtStart = 0.0) : ring (ringOut), noise (noiseAtStart) {}

    double sampleRate() const override { return fs; }
    int blockSize() const override { return 512; }
    int latencySamples() const override { return 0; }
    double ringOutSeconds() override { return ring; }
    void readingStillChanging (double seconds) override { stillChanging = seconds; }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        ++renders;
        const auto length = input.getNumSamples() + std::max (0, extraTail);
        constexpr int delay = 4800;
        std::vector<double> line ((size_t) delay, 0.0);
        juce::Random random (3);
        juce::AudioBuffer<float> output (2, length);
        for (int i = 0; i < length; ++i)
        {
            const double x = i < input.getNumSamples() ? input.getSample (0, i) : 0.0;
            auto& slot = line[(size_t) (i % delay)];
            const auto echo = slot;
            slot = x + 0.5 * echo;
            const auto y = x + 0.5 * echo + noise * std::pow (10.0, 0.15 * i / fs) * (2.0 * random.nextDouble() - 1.0);
            for (int c = 0; c < 2; ++c)
                output.setSample (c, i, static_cast<float> (y));
        }
        return output;
    }

    double ring, noise;
    int renders = 0;
    double stillChanging = 0.0;
};

// One measurement of each kind a reading settles for, and the figures it compares.
struct Kind
{
    const char* name;
    std::function<double (trelka::Device&, double settleSeconds)> figure;
    // Plays the stimulus once more in a longer block when read before the echoes have died away:
    // each echo arriving in the block steps the tones up, and the steps, 0.1 s apart, put
    // sidebands 10 Hz apart on the place of every product of the pair (60 Hz and 7 kHz), which
    // the analysis cannot tell from a distorting device's folded products. Around a sine's
    // harmonics they are the floor: none stands out at a harmonic's own place, and no longer
    // block is asked for.
    int playsAgainUnsettled = 0;
};

const Kind kinds[] = {
    { "THD+N of a sine", [] (trelka::Device& d, double settle)
      {
          trelka::SineSettings sine;
          sine.freqHz = 997.0;
          sine.levelDb = -12.0;
          sine.settleSeconds = settle;
          sine.fftSize = 32768;
          return trelka::measureSine (d, sine, 0).thdnDb;
      } },
    { "SMPTE", [] (trelka::Device& d, double settle)
      {
          trelka::ImdSettings imd;
          imd.settleSeconds = settle;
          imd.analysisSeconds = 0.65;
          return trelka::measureIntermodulation (d, imd, 0).imdDb;
      },
      1 },
    { "a multitone", [] (trelka::Device& d, double settle)
      {
          return trelka::measureMultitone (d, trelka::makeMultitone (fs, 16384, 31, -12.0), settle, 0).tdnDb;
      } },
};

// At the settle asked (0.1 s) the start of the echoes is still in the block, a few dozen dB
// under the tones; a second later 60 dB further down, and then under the float noise of the
// render (its output is float). The reading settled as the device's ring-out says reads what a
// settle of 20 s made by hand reads.
TEST (SettledReading, ADelayWithItsEchoesIsReadAsItReadsOnceItHasLongForgottenItsStart)
{
    for (const auto& kind : kinds)
    {
        EchoDevice once (0.0); // no memory told: one reading at the settle asked
        const auto unsettled = kind.figure (once, 0.1);
        EXPECT_EQ (once.renders, 1 + kind.playsAgainUnsettled) << kind.name;
        EXPECT_GT (unsettled, -100.0) << kind.name;

        EchoDevice byHand (0.0);
        const auto settled = kind.figure (byHand, 20.0);
        EXPECT_LT (settled, -125.0) << kind.name;

        EchoDevice echoes (1.0);
        const auto reading = kind.figure (echoes, 0.1);
        EXPECT_NEAR (reading, settled, 3.0) << kind.name;
        // Readings at 1, 2 (one render), then 3 and 4 s (another): the third is the float noise.
        EXPECT_EQ (echoes.renders, 2) << kind.name;
        EXPECT_EQ (echoes.stillChanging, 0.0) << kind.name;
    }
}

// Noise that grows 12 dB from one reading to the next (-108 dBFS at the first, 4 s in) moves
// every reading: each is taken up to the longest settle, and the device hears that it still
// changed there.
TEST (SettledReading, AReadingThatNeverHoldsIsTakenUpToTheLongestSettleAndTold)
{
    for (const auto& kind : kinds)
    {
        EchoDevice growing (4.0, 1.0e-6);
        kind.figure (growing, 0.1);
        // Readings about 4 s apart up to 40 s, in renders of 2, 2, 4 and what is left.
        EXPECT_EQ (growing.renders, 4) << kind.name;
        EXPECT_LE (growing.stillChanging, trelka::longestSettleSeconds) << kind.name;
        EXPECT_GT (growing.stillChanging, trelka::longestSettleSeconds - 4.1) << kind.name;
    }
}
} // namespace

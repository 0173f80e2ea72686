#include "engine/FrequencyResponse.h"
#include "engine/IdentityDevice.h"
#include "engine/MidSideDevice.h"
#include "engine/ShapingDevices.h"
#include "engine/TestDevices.h"
#include "tests/ShaperTheory.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>

namespace
{
using trelka::test::BiquadDevice;
using trelka::test::DelayDevice;
using trelka::test::ShaperDevice;

constexpr double fs = 48000.0;

// A two-second sweep over the automatic band; the rest keeps the defaults.
trelka::SweepSettings shortSweep (int harmonics = 1, double levelDb = -6.0)
{
    trelka::SweepSettings settings;
    settings.seconds = 2.0;
    settings.harmonics = harmonics;
    settings.levelDb = levelDb;
    return settings;
}

double db (double amplitude)
{
    return 20.0 * std::log10 (amplitude);
}

TEST (FrequencyResponse, SettlesTheBandAndTheHarmonics)
{
    struct Case
    {
        double rate, startHz, endHz;
        int harmonics;
        double expectedStart, expectedEnd;
        int expectedHarmonics;
        double gridTop;
    };
    const Case cases[] = {
        { 48000.0, 10.0, 0.0, 1, 10.0, 22000.0, 1, 20000.0 },               // 0.475 fs = 22800 is more
        { 44100.0, 10.0, 0.0, 1, 10.0, 0.475 * 44100.0, 1, 20000.0 },
        { 96000.0, 10.0, 0.0, 1, 10.0, 22000.0, 1, 20000.0 },
        { 48000.0, 10.0, 30000.0, 1, 10.0, 23520.0, 1, 20000.0 },           // at most 0.49 fs
        { 48000.0, 5000.0, 22000.0, 1, 2750.0, 22000.0, 1, 20000.0 },       // at most endHz / 8
        { 48000.0, 10.0, 10000.0, 12, 10.0, 10000.0, 9, 9700.0 },           // grid top 0.97 endHz
        { 48000.0, 10.0, 0.0, 0, 10.0, 22000.0, 1, 20000.0 },
        { 32000.0, 10.0, 0.0, 1, 10.0, 15200.0, 1, 0.97 * 15200.0 },
        { 8000.0, 0.2, 0.0, 1, 1.0, 3800.0, 1, 0.97 * 3800.0 },             // raised to 1 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.startHz << " .. " << c.endHz << ", " << c.harmonics);
        trelka::IdentityDevice device (c.rate, 512);
        trelka::SweepSettings settings;
        settings.startHz = c.startHz;
        settings.endHz = c.endHz;
        settings.seconds = 0.2;
        settings.harmonics = c.harmonics;
        settings.minWindowSeconds = 0.001;
        settings.tailSeconds = 0.05;
        settings.preSilenceSeconds = 0.0;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        EXPECT_DOUBLE_EQ (response.startHz, c.expectedStart);
        EXPECT_DOUBLE_EQ (response.endHz, c.expectedEnd);
        EXPECT_EQ (response.harmonics, c.expectedHarmonics);
        EXPECT_EQ (response.harmonicDbc.size(), (size_t) c.expectedHarmonics - 1);
        EXPECT_EQ (response.hammersteinDb.size(), (size_t) c.expectedHarmonics);
        ASSERT_EQ (response.freq.size(), 600u);
        EXPECT_DOUBLE_EQ (response.freq.front(), 20.0);
        EXPECT_NEAR (response.freq.back(), c.gridTop, 1e-9);
    }
}

TEST (FrequencyResponse, IdentityIsFlatWithoutDelay)
{
    trelka::IdentityDevice device (fs, 512);
    const auto response = trelka::measureFrequencyResponse (device, shortSweep(), 0);
    EXPECT_EQ (response.measuredLatency, 0);
    EXPECT_EQ (response.reportedLatency, 0);
    EXPECT_EQ (response.levelDb, -6.0);
    EXPECT_TRUE (response.note.isEmpty());
    // round(10 · 2 / ln 2200) = 3: L = 0.3 s.
    EXPECT_DOUBLE_EQ (response.sweepRate, 0.3);
    EXPECT_NEAR (response.sweepSeconds, 0.3 * std::log (2200.0), 1e-12);
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        ASSERT_NEAR (response.magnitudeDb[j], 0.0, 0.001) << response.freq[j];
        ASSERT_NEAR (response.phaseDeg[j], 0.0, 0.01) << response.freq[j];
        ASSERT_NEAR (response.groupDelayMs[j], 0.0, 0.001) << response.freq[j];
    }
}

TEST (FrequencyResponse, FindsAPureDelayExactlyAtHighRates)
{
    // The automatic sweep ends at 22 kHz, so at these rates a delayed impulse comes back as a
    // band-limited sinc whose sample before the peak reaches sinc(44000 / fs) of it: 0.64 at
    // 88.2 kHz, 0.69 at 96 kHz, 0.92 at 192 kHz, all above half.
    for (const double rate : { 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        DelayDevice device (rate, 256, 0);
        const auto response = trelka::measureFrequencyResponse (device, shortSweep(), 0);
        EXPECT_EQ (response.measuredLatency, 256);
    }
}

// The decay's response always holds 2 ms before the delay, taken from the end of the circular
// response when the delay is shorter: a band-limited impulse spreads either side of its peak, and
// the sinc of a sweep that ends at 22 kHz at 192 kHz holds half its energy before it.
TEST (FrequencyResponse, TheDecaysResponseHoldsTwoMillisecondsBeforeTheDelay)
{
    struct Case
    {
        double rate;
        int delay;
    };
    for (const auto& c : { Case { fs, 0 }, Case { 192000.0, 0 }, Case { 192000.0, 100 }, Case { fs, 100 } })
    {
        DelayDevice device (c.rate, c.delay, 0);
        auto settings = shortSweep();
        settings.impulseSeconds = 0.1;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        const auto before = static_cast<int> (0.002 * c.rate);
        ASSERT_EQ (response.decayPeak, before) << c.rate << ", " << c.delay;
        ASSERT_EQ (response.decayResponse.size(), (size_t) (before + 0.1 * c.rate)) << c.rate << ", " << c.delay;
        const auto peak = std::max_element (response.decayResponse.begin(), response.decayResponse.end(),
                                            [] (double a, double b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - response.decayResponse.begin(), before) << c.rate << ", " << c.delay;
        // Symmetric about the peak: the sinc's first sample before it as large as the first after.
        EXPECT_NEAR (response.decayResponse[(size_t) before - 1], response.decayResponse[(size_t) before + 1], 1e-3)
            << c.rate << ", " << c.delay;
    }
}

TEST (FrequencyResponse, FindsADelayAndCompensatesWhatIsReported)
{
    // 100 samples at 48 kHz: 2.0833 ms, a phase of −360° · f · 100 / 48000, −750° at 1 kHz.
    for (const int reported : { 100, 0 })
    {
        SCOPED_TRACE (reported);
        DelayDevice device (fs, 100, reported);
        auto settings = shortSweep();
        settings.impulseSeconds = 0.1;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        EXPECT_EQ (response.measuredLatency, 100);
        EXPECT_EQ (response.reportedLatency, reported);

        const auto excess = 100 - reported;
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            const auto phase = -360.0 * f * excess / fs;
            ASSERT_NEAR (response.magnitudeDb[j], 0.0, 0.001) << f;
            ASSERT_NEAR (response.phaseDeg[j], phase, 0.01) << f;
            ASSERT_NEAR (response.groupDelayMs[j], excess * 1000.0 / fs, 0.0001) << f;
        }

        // The impulse view runs from 2 ms before the delay to 20 ms after it; its peak is the delay.
        // 96 samples before the delay of 100 is sample 4.
        ASSERT_EQ (response.impulseMs.size(), (size_t) (96 + 960));
        EXPECT_DOUBLE_EQ (response.impulseMs.front(), 4 * 1000.0 / fs);
        const auto peak = std::max_element (response.impulse.begin(), response.impulse.end());
        EXPECT_EQ (peak - response.impulse.begin(), 96);

        // The decay response: 2 ms before the delay to 0.1 s after it.
        EXPECT_EQ (response.decayResponse.size(), (size_t) (96 + 4800));
        EXPECT_EQ (response.decayPeak, 96);
        EXPECT_EQ (response.decayResponse[96], *peak);
    }
}

// A delay beyond the reported latency turns the phase by −360° · f · delay / fs, which over the
// grid's steps near 20 kHz (230 Hz apart) is far more than half a turn for delays of a few
// hundred samples, and between the bins (0.7 Hz apart) for delays of a second: the phase is the
// delay's own line, its turns counted from 0 Hz, at the grid's points and at every bin.
TEST (FrequencyResponse, ThePhaseOfALongDelayIsItsExactLine)
{
    struct Case
    {
        int delay, reported;
    };
    for (const auto& c : { Case { 4800, 0 }, Case { 12000, 0 }, Case { 12000, 11000 }, Case { 48000, 0 } })
    {
        SCOPED_TRACE (c.delay);
        SCOPED_TRACE (c.reported);
        DelayDevice device (fs, c.delay, c.reported);
        auto settings = shortSweep();
        settings.tailSeconds = c.delay / fs + 0.1;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        ASSERT_EQ (response.measuredLatency, c.delay);

        const auto line = [&] (double f) { return -360.0 * f * (c.delay - c.reported) / fs; };
        for (size_t j = 0; j < response.freq.size(); ++j)
            ASSERT_NEAR (response.phaseDeg[j], line (response.freq[j]), 0.01) << response.freq[j];
        ASSERT_NE (response.bins, nullptr);
        const auto& bins = *response.bins;
        for (size_t b = 0; b < bins.phaseDeg.size(); b += 97)
        {
            const auto hz = bins.firstHz + static_cast<double> (b) * bins.binHz;
            ASSERT_NEAR (bins.phaseDeg[b], line (hz), 0.01) << hz;
        }
    }
}

// The RBJ low-pass and peaking equaliser at fs. The low-pass's gain at hz is q and its group delay
// there 2q / (2π hz); its impulse response rings at hz and falls by e every q / (π hz) seconds.
trelka::BiquadCoefficients lowPass (double hz, double q)
{
    const auto w0 = 2.0 * std::numbers::pi * hz / fs;
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto a0 = 1.0 + alpha;
    const auto c = std::cos (w0);
    return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

trelka::BiquadCoefficients peak (double hz, double q, double gainDb)
{
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto w0 = 2.0 * std::numbers::pi * hz / fs;
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto a0 = 1.0 + alpha / A;
    return { (1.0 + alpha * A) / a0, -2.0 * std::cos (w0) / a0, (1.0 - alpha * A) / a0, -2.0 * std::cos (w0) / a0,
             (1.0 - alpha / A) / a0 };
}

// A biquad whose output comes `delay` samples late, reporting no latency.
class DelayedBiquad : public trelka::Device
{
public:
    DelayedBiquad (trelka::BiquadCoefficients coefficients, int delayToUse) : filter (fs, coefficients), delay (delayToUse) {}

    double sampleRate() const override { return fs; }
    int blockSize() const override { return 512; }
    int latencySamples() const override { return 0; }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        const auto filtered = filter.render (input, extraTail);
        juce::AudioBuffer<float> output (filtered.getNumChannels(), filtered.getNumSamples());
        output.clear();
        for (int c = 0; c < output.getNumChannels(); ++c)
            if (delay < output.getNumSamples())
                output.copyFrom (c, delay, filtered, c, 0, output.getNumSamples() - delay);
        return output;
    }

private:
    BiquadDevice filter;
    int delay;
};

// Low-passes whose impulses rise over tens to hundreds of samples: the half-peak rise is taken
// out as a delay and put back, and the phase stays the filter's own at every grid point, from
// about -90° at a cut-off in the band to -180° at the top; a filter's behind a delay of a second
// is its own on that delay's line.
TEST (FrequencyResponse, AFiltersRiseIsNoDelay)
{
    struct Case
    {
        trelka::BiquadCoefficients filter;
        int delay;
    };
    const Case cases[] = {
        { lowPass (20.0, 0.7071), 0 },
        { lowPass (200.0, 0.7071), 0 },
        { lowPass (50.0, 5.0), 0 },
        { lowPass (10.0, 0.7071), 0 },    // its corner below the band
        { lowPass (20.0, 0.7071), 48000 },
        { peak (1000.0, 4.0, 12.0), 48000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.filter.b0 << " " << c.filter.a1 << ", delay " << c.delay);
        DelayedBiquad device (c.filter, c.delay);
        auto settings = shortSweep();
        settings.seconds = 4.0;
        settings.tailSeconds = c.delay / fs + 0.5;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        int compared = 0;
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            // Where the low-passes are still 120 dB or more above their own float noise.
            if (response.magnitudeDb[j] < -100.0)
                continue;
            const auto theory = std::arg (c.filter.response (f, fs)) * 180.0 / std::numbers::pi - 360.0 * f * c.delay / fs;
            ASSERT_NEAR (response.phaseDeg[j], theory, 0.5) << f;
            ++compared;
        }
        EXPECT_GT (compared, 300);
    }
}

TEST (FrequencyResponse, PeakingFilterMatchesItsAnalyticResponse)
{
    // The RBJ peaking equaliser: 1 kHz, Q 1, +6 dB.
    const auto filter = peak (1000.0, 1.0, 6.0);
    const auto analytic = [&] (double f)
    {
        const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / fs);
        return (filter.b0 + filter.b1 * z1 + filter.b2 * z1 * z1) / (1.0 + filter.a1 * z1 + filter.a2 * z1 * z1);
    };

    BiquadDevice device (fs, filter);
    const auto response = trelka::measureFrequencyResponse (device, shortSweep(), 0);
    EXPECT_EQ (response.measuredLatency, 0);
    int checked = 0;
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        if (f < 30.0 || f > 18000.0)
            continue;
        const auto h = analytic (f);
        ASSERT_NEAR (response.magnitudeDb[j], db (std::abs (h)), 0.01) << f;
        ASSERT_NEAR (response.phaseDeg[j], std::arg (h) * 180.0 / std::numbers::pi, 0.05) << f;
        ++checked;
    }
    EXPECT_GT (checked, 500);
    // +6 dB at the centre.
    EXPECT_NEAR (db (std::abs (analytic (1000.0))), 6.0, 1e-9);
}

// A notch 2 Hz wide at 20 Hz (Q 10, -24 dB), 10 Hz above the sweep's lower edge, whose ring the
// window cuts: refined, over a sweep of 4 s as over one of 8 s, its level, phase and group delay at
// its bottom and on its slopes are the filter's own, 19.8 Hz under the grid included.
TEST (FrequencyResponse, ANotchAtTheBottomOfTheBandReadsItsOwnResponse)
{
    const auto filter = peak (20.0, 10.0, -24.0);
    const auto response = [&] (double f)
    {
        const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / fs);
        return (filter.b0 + filter.b1 * z1 + filter.b2 * z1 * z1) / (1.0 + filter.a1 * z1 + filter.a2 * z1 * z1);
    };
    // The group delay from the phase 0.1 mHz either side.
    const auto delayMs = [&] (double f) { return -std::arg (response (f + 1e-4) / response (f - 1e-4)) / (2.0 * std::numbers::pi * 2e-4) * 1000.0; };

    for (const auto seconds : { 4.0, 8.0 })
    {
        SCOPED_TRACE (seconds);
        trelka::SweepSettings settings;
        settings.startHz = 10.0;
        settings.seconds = seconds;
        settings.levelDb = -18.0;
        settings.tailSeconds = 0.5;
        settings.preSilenceSeconds = 0.25;
        settings.keepPreRinging = true;
        BiquadDevice device (fs, filter);
        const auto measured = trelka::measureFrequencyResponse (device, settings, 0);
        ASSERT_NE (measured.bins, nullptr);
        EXPECT_FALSE (measured.stillChanging);
        // -21.86 dB, -35.8°, -350 ms; -24 dB, 0°, -594 ms; -21.36 dB, +39.2°, -300 ms; -17.65 dB, +54.8°, -103 ms.
        for (const auto hz : { 19.8, 20.0, 20.0 * std::pow (1000.0, 1.0 / 599.0), 20.0 * std::pow (1000.0, 2.0 / 599.0) })
        {
            const auto& bins = *measured.bins;
            EXPECT_NEAR (bins.valueAt (trelka::ResponseValue::magnitude, hz), db (std::abs (response (hz))), 0.02) << hz;
            EXPECT_NEAR (bins.valueAt (trelka::ResponseValue::phase, hz), std::arg (response (hz)) * 180.0 / std::numbers::pi, 0.5) << hz;
            EXPECT_NEAR (bins.valueAt (trelka::ResponseValue::groupDelay, hz), delayMs (hz), 0.01 * std::abs (delayMs (hz))) << hz;
        }
    }
}

// The refined response keeps, after its peak, as long as the device rings: eight times its delay
// at a resonance's top, 70 dB of its ring, plus the 30 % over which the window fades; the sweep is
// played again with a tail that long when its own is shorter, up to 16 s, and where even that
// cuts the ring short the response says so. A device without memory keeps the sweep's tail and
// its bins. A quick response keeps its tail whatever rings.
TEST (FrequencyResponse, ARefinedResponseIsReadOverAsLongAsTheDeviceRings)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<trelka::Device>()> device;
        bool refined;
        double f0, q;                  // the resonance read (0: none)
        double leastWindowSeconds;     // 8 q / (π f0) / 0.7
        bool stillChanging;
    };
    const Case cases[] = {
        { "a gain", [] { return std::make_unique<trelka::IdentityDevice> (fs, 512); }, true, 0.0, 0.0, 0.5, false },
        { "a low-pass at 20 Hz, Q 10", [] { return std::make_unique<BiquadDevice> (fs, lowPass (20.0, 10.0)); }, true, 20.0, 10.0,
          1.82, false },
        { "the same, quick", [] { return std::make_unique<BiquadDevice> (fs, lowPass (20.0, 10.0)); }, false, 0.0, 0.0, 0.5, false },
        // It falls by e every 6.4 s: 73 s would hold its ring.
        { "a low-pass at 20 Hz, Q 400", [] { return std::make_unique<BiquadDevice> (fs, lowPass (20.0, 400.0)); }, true, 0.0, 0.0,
          16.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto settings = shortSweep();
        settings.windowFollowsRing = c.refined;
        const auto device = c.device();
        const auto response = trelka::measureFrequencyResponse (*device, settings, 0);
        EXPECT_GE (response.windowSeconds, c.leastWindowSeconds);
        EXPECT_LE (response.windowSeconds, std::max (0.5, 2.0 * c.leastWindowSeconds));
        EXPECT_EQ (response.stillChanging, c.stillChanging);
        EXPECT_EQ (response.note.contains (trelka::stillChangingNote (response)), c.stillChanging);
        if (c.f0 > 0.0)
        {
            EXPECT_NEAR (response.bins->valueAt (trelka::ResponseValue::magnitude, c.f0), db (c.q), 0.05);
            const auto delayMs = 2.0 * c.q / (2.0 * std::numbers::pi * c.f0) * 1000.0;
            EXPECT_NEAR (response.bins->valueAt (trelka::ResponseValue::groupDelay, c.f0), delayMs, 0.02 * delayMs);
        }
        if (c.q == 0.0 && ! c.stillChanging)
            EXPECT_NEAR (response.bins->binHz, fs / 32768.0, 1e-9); // the plan's own bins
    }
}

// A curve without memory answers a sine at every frequency with its describing function, the
// fundamental of curve(A sin θ) over A: no phase, no delay. Its sweep's products folded back from
// above Nyquist cross the whole deconvolved response; order j's, folded once, reaches the arrival
// itself only near fs / (j ± 1), and elsewhere a window as long as the sweep's tail: read there,
// the response wandered by up to 0.8 dB below 5 kHz and its bins were refined as for a long ring.
// Read at its arrival, it is the describing function up to the first such crossing loud enough to
// move it, in the plan's own bins, its delay within a millisecond (it read up to 85 ms); above,
// wherever it is not, it says that folded products move it.
TEST (FrequencyResponse, ACurveWithoutMemoryReadsItsDescribingFunction)
{
    struct Case
    {
        const char* what;
        std::function<double (double)> curve;
        double levelDb, rate;
        double highestHz; // under the first crossing that moves the reading by 0.1 dB
        double planBinHz; // fs / 32768, or fs / 65536 at 96 kHz
    };
    const auto tanh20 = [] (double x) { return std::tanh (20.0 * x) / 20.0; };
    const auto clip = [] (double x) { return std::clamp (x, -0.001, 0.001); };
    const Case cases[] = {
        { "tanh 20, -12 dBFS, 48 kHz", tanh20, -12.0, 48000.0, 4500.0, 1.4648 },  // N = -12.071 dB
        { "tanh 20, -18 dBFS, 48 kHz", tanh20, -18.0, 48000.0, 7500.0, 1.4648 },
        { "tanh 20, -12 dBFS, 44.1 kHz", tanh20, -12.0, 44100.0, 4200.0, 1.3458 },
        { "tanh 20, -12 dBFS, 96 kHz", tanh20, -12.0, 96000.0, 9000.0, 1.4648 },
        { "clip 0.001, -12 dBFS, 48 kHz", clip, -12.0, 48000.0, 1600.0, 1.4648 }, // N = 4 · 0.001 / (π A): -45.9 dB
        { "clip 0.001, -18 dBFS, 44.1 kHz", clip, -18.0, 44100.0, 1200.0, 1.3458 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto amplitude = std::pow (10.0, c.levelDb / 20.0);
        const auto theoryDb = db (trelka::test::shapeHarmonic (c.curve, amplitude, 1) / amplitude);
        ShaperDevice device (c.rate, [&] (double x, int, int) { return c.curve (x); });
        // The long sweep of the LINEAR view.
        auto settings = shortSweep (1, c.levelDb);
        settings.seconds = 4.0;
        settings.startHz = 10.0;
        settings.preSilenceSeconds = 0.25;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);

        EXPECT_FALSE (response.stillChanging);
        EXPECT_LE (response.windowSeconds, 0.03);
        EXPECT_NEAR (response.bins->binHz, c.planBinHz, 1e-4);
        ASSERT_EQ (response.foldedDb.size(), response.freq.size());
        int compared = 0;
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            // Above, every point off by more is marked with the folded products that move it.
            if (f > c.highestHz)
            {
                if (std::abs (response.magnitudeDb[j] - theoryDb) > 0.1 || std::abs (response.phaseDeg[j]) > 1.0)
                    ASSERT_TRUE (std::isfinite (response.foldedDb[j])) << f << ": " << response.magnitudeDb[j] - theoryDb << " dB";
                continue;
            }
            ASSERT_NEAR (response.magnitudeDb[j], theoryDb, 0.1) << f;
            ASSERT_NEAR (response.phaseDeg[j], 0.0, 1.0) << f;
            ASSERT_NEAR (response.groupDelayMs[j], 0.0, 1.0) << f;
            ++compared;
        }
        EXPECT_GT (compared, 300);
    }
}

// The shaper devices below make their harmonics without band-limiting, so above a few kilohertz
// their own aliases (descending sweeps, which the deconvolution smears) disturb every curve; and at
// the bottom a harmonic's short window cannot resolve where its sweep begins. Closed forms hold
// between the two, and that is where they are compared.
constexpr double lowestCompared = 30.0, highestCompared = 4000.0;

TEST (FrequencyResponse, HarmonicsOfAPolynomialMatchTheirClosedForm)
{
    // x + 0.1x² + 0.05x³ at amplitude 0.5: the fundamental is 0.5 + 0.05 · 0.75 · 0.125 = 0.5046875,
    // the second harmonic 0.1 · 0.25 / 2 = 0.0125 and the third 0.05 · 0.125 / 4 = 0.0015625.
    ShaperDevice device (fs, [] (double x, int, int) { return x + 0.1 * x * x + 0.05 * x * x * x; });
    const auto response = trelka::measureFrequencyResponse (device, shortSweep (5, db (0.5)), 0);

    const auto fundamental = 0.5046875;
    const auto h2 = db (0.0125 / fundamental);
    const auto h3 = db (0.0015625 / fundamental);
    EXPECT_NEAR (h2, -32.1223, 1e-4);
    EXPECT_NEAR (h3, -50.1841, 1e-4);
    const auto thd = db (std::hypot (0.0125, 0.0015625) / fundamental);

    // Five orders need 0.06 / (0.6 · ln 1.25) = 0.448 s of L: 1.05 · ln 2200 · 0.448 = 3.62 s.
    EXPECT_EQ (response.note, "sweep lengthened to 3.62 s so each harmonic's response fits its window");
    EXPECT_DOUBLE_EQ (response.sweepRate, 0.5);

    const auto lim = trelka::highestHarmonicHz (response.endHz, fs);
    int compared = 0;
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        const bool inRange = f >= 1.2 * response.startHz && f <= response.endHz;
        const bool clean = f >= lowestCompared && f <= highestCompared;
        for (int m = 2; m <= 5; ++m)
        {
            const auto value = response.harmonicDbc[(size_t) m - 2][j];
            if (! inRange || m * f > lim)
                ASSERT_TRUE (std::isnan (value)) << f << " order " << m;
            else if (clean && ! (m > 3 && std::isnan (value))) // an order it does not make may be left out
                ASSERT_NEAR (value, m == 2 ? h2 : m == 3 ? h3 : -300.0, m <= 3 ? 0.05 : 200.0) << f << " order " << m;
        }
        if (! (inRange && 2 * f <= lim))
            ASSERT_TRUE (std::isnan (response.thdDbc[j])) << f;

        if (clean)
        {
            ASSERT_NEAR (response.magnitudeDb[j], db (fundamental / 0.5), 0.01) << f;
            ASSERT_NEAR (response.thdDbc[j], thd, 0.05) << f;
            ++compared;
        }
    }
    EXPECT_GT (compared, 300);
}

TEST (FrequencyResponse, HammersteinBranchesOfAPolynomial)
{
    // x + 0.1x² + 0.2x³ at −6 dBFS (A = 10^(−6/20)): branch n alone gives its n-th harmonic,
    // 0.1 · A/2 for the square and 0.2 · A²/4 for the cube, relative to the input amplitude.
    ShaperDevice device (fs, [] (double x, int, int) { return x + 0.1 * x * x + 0.2 * x * x * x; });
    // The twins' long sweep (L = 0.5 s): the cube's window is long enough to resolve 80 Hz.
    auto settings = shortSweep (3, -6.0);
    settings.seconds = 4.0;
    const auto response = trelka::measureFrequencyResponse (device, settings, 0);

    const auto A = std::pow (10.0, -6.0 / 20.0);
    const double expected[] = { 0.0, db (0.1 * A / 2.0), db (0.2 * A * A / 4.0) };
    EXPECT_NEAR (expected[1], -32.021, 1e-3);
    EXPECT_NEAR (expected[2], -38.021, 1e-3);

    // The cube's branch shows at output frequencies three times its fundamental's.
    const auto lim = trelka::highestHarmonicHz (response.endHz, fs);
    int compared = 0;
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        const bool inRange = f >= 3 * 1.2 * response.startHz && f <= lim;
        const bool clean = f >= 80.0 && f <= highestCompared;
        for (int n = 1; n <= 3; ++n)
        {
            const auto value = response.hammersteinDb[(size_t) n - 1][j];
            if (! inRange)
                ASSERT_TRUE (std::isnan (value)) << f << " branch " << n;
            else if (clean)
                ASSERT_NEAR (value, expected[n - 1], 0.01) << f << " branch " << n;
        }
        compared += clean ? 1 : 0;
    }
    EXPECT_GT (compared, 300);
}

TEST (FrequencyResponse, OneOrderLeavesOnlyTheLinearKernel)
{
    const trelka::BiquadCoefficients lowShelfish { 0.5, 0.2, 0.0, -0.3, 0.0 };
    BiquadDevice device (fs, lowShelfish);
    auto settings = shortSweep();
    settings.endHz = 15000.0;
    const auto response = trelka::measureFrequencyResponse (device, settings, 0);
    EXPECT_TRUE (response.harmonicDbc.empty());
    for (const auto v : response.thdDbc)
        ASSERT_TRUE (std::isnan (v));
    ASSERT_EQ (response.hammersteinDb.size(), 1u);

    const auto lim = trelka::highestHarmonicHz (15000.0, fs);
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        if (f >= 1.2 * 10.0 && f <= lim)
            // The grid reads the bins in dB straight between two, the kernel its complex value
            // between them: for this smooth response they differ by some 1e-8 dB.
            ASSERT_NEAR (response.hammersteinDb[0][j], response.magnitudeDb[j], 1e-6) << f;
        else
            ASSERT_TRUE (std::isnan (response.hammersteinDb[0][j])) << f;
    }
    EXPECT_TRUE (response.decayResponse.empty());
    EXPECT_EQ (response.decayPeak, 0);
}

TEST (FrequencyResponse, ChannelIsClampedAndASilentOutputGivesFloors)
{
    // Mid/side of an identity fed the same signal on both sides: channel 0 is the signal, channel 1 silence.
    trelka::IdentityDevice identity (fs, 512);
    trelka::MidSideDevice device (identity);
    const auto settings = shortSweep (2);

    const auto mid = trelka::measureFrequencyResponse (device, settings, -1);
    for (const auto v : mid.magnitudeDb)
        ASSERT_NEAR (v, 0.0, 0.001);

    const auto side = trelka::measureFrequencyResponse (device, settings, 5);
    EXPECT_EQ (side.measuredLatency, -1); // nothing arrived to measure
    EXPECT_EQ (side.note, juce::String (trelka::noClearArrivalNote));
    for (size_t j = 0; j < side.freq.size(); ++j)
    {
        ASSERT_EQ (side.magnitudeDb[j], -300.0);
        ASSERT_TRUE (std::isnan (side.harmonicDbc[0][j]));
        ASSERT_TRUE (std::isnan (side.thdDbc[j]));
        const auto f = side.freq[j];
        if (f >= 2 * 1.2 * 10.0 && f <= trelka::highestHarmonicHz (22000.0, fs))
            for (const auto& branch : side.hammersteinDb)
                ASSERT_EQ (branch[j], -300.0) << f;
    }
}

// A Schroeder reverb with no dry path: four parallel combs (gain 0.84) into two allpasses (0.5).
// Its shortest path is the shortest comb, 1422 samples; everything after is diffuse.
class WetReverbDevice : public trelka::test::FixedRateDevice
{
public:
    WetReverbDevice() : FixedRateDevice (fs) {}

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        struct Line
        {
            std::vector<double> samples;
            size_t position = 0;
            double next (double in, double feedback)
            {
                const auto out = samples[position];
                samples[position] = in + feedback * out;
                position = (position + 1) % samples.size();
                return out;
            }
        };
        std::vector<Line> combs, allpasses;
        for (const auto length : { 1557, 1617, 1491, 1422 })
            combs.push_back ({ std::vector<double> ((size_t) length) });
        for (const auto length : { 225, 556 })
            allpasses.push_back ({ std::vector<double> ((size_t) length) });

        const auto length = input.getNumSamples() + std::max (0, extraTail);
        juce::AudioBuffer<float> output (2, length);
        for (int i = 0; i < length; ++i)
        {
            const double x = i < input.getNumSamples() ? input.getSample (0, i) : 0.0;
            double sum = 0.0;
            for (auto& comb : combs)
                sum += comb.next (x, 0.84);
            for (auto& allpass : allpasses)
            {
                // y = −g·s + d, the line taking s + g·y.
                const auto delayed = allpass.samples[allpass.position];
                const auto y = -0.5 * sum + delayed;
                allpass.next (sum + 0.5 * y, 0.0);
                sum = y;
            }
            output.setSample (0, i, static_cast<float> (0.25 * sum));
            output.setSample (1, i, static_cast<float> (0.25 * sum));
        }
        return output;
    }
};

TEST (FrequencyResponse, LeavesTheLatencyUnmeasuredWhenNothingClearArrives)
{
    // The inspector's latency sweep: 0.5 s, 0.2 s of tail, 0.08 s of silence first, in all
    // 0.83 s recorded. The default long sweep (L = round(10 · 4 / ln 2200) / 10 = 0.5 s, about
    // 3.85 s long) records its first 3.3 s through a 1.5 s delay, but its peak lies 72000 samples
    // in, far beyond the 24000 searched.
    trelka::SweepSettings inspectorSweep;
    inspectorSweep.seconds = 0.5;
    inspectorSweep.tailSeconds = 0.2;
    inspectorSweep.preSilenceSeconds = 0.08;
    inspectorSweep.windowFollowsRing = false;
    const trelka::SweepSettings longSweep;

    std::mt19937 generator (7);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    ShaperDevice silence (fs, [] (double, int, int) { return 0.0; });
    DelayDevice longDelay (fs, 72000, 0);
    // A dither's noise alone, ±0.0005 (−66 dB): it peaks about 13 dB above its own RMS.
    ShaperDevice noiseAlone (fs, [&] (double, int, int) { return 0.0005 * uniform (generator); });
    ShaperDevice quiet (fs, [] (double x, int, int) { return 0.001 * x; });
    // −60 dB of the −18 dBFS sweep over noise at −100 dBFS.
    ShaperDevice quietOverNoise (fs, [&] (double x, int, int) { return 0.001 * x + 0.00001 * uniform (generator); });
    WetReverbDevice reverb;

    struct Case
    {
        const char* name;
        trelka::Device& device;
        const trelka::SweepSettings& settings;
        int lowest, highest; // the measured latency's range; −1 for none
    };
    const Case cases[] = {
        { "silence", silence, inspectorSweep, -1, -1 },
        { "1.5 s delay, nothing recorded", longDelay, inspectorSweep, -1, -1 },
        { "1.5 s delay, its sweep's start recorded", longDelay, longSweep, -1, -1 },
        { "noise alone", noiseAlone, inspectorSweep, -1, -1 },
        { "-60 dB", quiet, inspectorSweep, 0, 0 },
        { "-60 dB over noise at -100 dBFS", quietOverNoise, inspectorSweep, 0, 0 },
        { "-60 dB over noise, long sweep", quietOverNoise, longSweep, 0, 0 },
        { "wet reverb", reverb, inspectorSweep, 1422, 9600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto response = trelka::measureFrequencyResponse (c.device, c.settings, 0);
        EXPECT_GE (response.measuredLatency, c.lowest);
        EXPECT_LE (response.measuredLatency, c.highest);
        EXPECT_EQ (response.note, c.lowest < 0 ? juce::String (trelka::noClearArrivalNote) : juce::String());
        // The noise lies 22 dB under the quiet sweep (−78 dBFS): single points move by hundredths of a dB.
        if (c.lowest == 0)
            EXPECT_NEAR (response.magnitudeDb[300], -60.0, 0.2);
    }
}

TEST (FrequencyResponse, ANoteOfItsOwnFollowsThePlansReason)
{
    // Five orders lengthen the sweep (as in the polynomial test above); a silent device adds its note.
    ShaperDevice silence (fs, [] (double, int, int) { return 0.0; });
    const auto response = trelka::measureFrequencyResponse (silence, shortSweep (5), 0);
    EXPECT_EQ (response.measuredLatency, -1);
    EXPECT_EQ (response.note, "sweep lengthened to 3.62 s so each harmonic's response fits its window; "
                                  + juce::String (trelka::noClearArrivalNote));
}

// Only a linear-phase filter rings before its peak, as long as it rings after it: the sweep is
// lengthened to keep as much of the reported latency as the device rings out, and a pure delay
// reported as latency keeps none. Before, its whole latency was kept: a delay of 1 s asked for a
// sweep of 29 s (and one of 43.7 s, for 1274 s).
TEST (FrequencyResponse, OnlyWhatTheDeviceRingsOutOfItsLatencyIsKeptAsPreRinging)
{
    // Delays its input by its latency and says it rings out for this long.
    struct Ringing final : DelayDevice
    {
        Ringing (int latency, double ringOut) : DelayDevice (fs, latency, latency), seconds (ringOut) {}
        double ringOutSeconds() override { return seconds; }
        const double seconds;
    };
    struct Case
    {
        int latency;
        double ringOut;
        const char* note; // (0.1 + 0.002) / (0.4 ln 2) = 0.368 s of L: 1.05 ln(2200) 0.368 = 2.97 s
    };
    const Case cases[] = {
        { 48000, 0.0, "" },
        { 4800, 0.0, "" },
        { 4800, 0.1, "sweep lengthened to 2.97 s so the response keeps its pre-ringing" },
        { 4800, 5.0, "sweep lengthened to 2.97 s so the response keeps its pre-ringing" }, // at most the latency
    };
    for (const auto& c : cases)
    {
        Ringing device (c.latency, c.ringOut);
        auto settings = shortSweep();
        settings.seconds = 0.5;
        settings.keepPreRinging = true;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        EXPECT_EQ (response.note, juce::String (c.note)) << c.latency << " " << c.ringOut;
        EXPECT_EQ (response.measuredLatency, c.latency);
    }
}

TEST (FrequencyResponse, CancellationPassesThrough)
{
    trelka::test::CancelFlag job;
    job.cancelled = true;
    DelayDevice device (fs, 0, 0);
    device.job = &job;
    EXPECT_THROW (trelka::measureFrequencyResponse (device, shortSweep(), 0), trelka::Cancelled);
    EXPECT_EQ (device.blocksDone, 0);
}
} // namespace

// "at every frequency" is said of the float noise only where no reading was left out for what
// lies above it: a floor of -110 dBc beside it would contradict it.
TEST (FrequencyResponse, TheFloatNoiseIsSaidOnlyWhereNothingWasLeftOutAboveIt)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        double folded, floor;
        bool said;
    };
    const Case cases[] = {
        { "all float noise", nan, nan, true },
        { "one reading under a floor", nan, -110.7, false },
        { "one reading aliased", -95.2, nan, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        trelka::FrequencyResponse response;
        response.harmonicDbc = { { -160.0, -170.0, nan }, { -155.0, -165.0, -158.0 } };
        response.foldedDbc = { { nan, nan, c.folded }, { nan, nan, nan } };
        response.floorDbc = { { nan, nan, c.floor }, { nan, nan, nan } };
        response.hammersteinDb = { { 0.0, 0.0, 0.0 }, { -160.0, -170.0, -165.0 }, { -155.0, -161.0, -158.0 } };
        EXPECT_EQ (trelka::harmonicsFloatNoiseText (response).isNotEmpty(), c.said);
        EXPECT_EQ (trelka::branchesFloatNoiseText (response).isNotEmpty(), c.said);
    }
}

/*
 * Measures what the built-in references do to audio and compares it with closed-form theory. A
 * test makes a reference from a spec string, prepares it where the rate matters, renders a sine,
 * noise or an impulse through it, and checks samples or single frequency components. Filters and
 * the compressor go through measuredResponse, while memoryless curves and delays are compared
 * sample by sample. Exact equality is asked for where the arithmetic should add no rounding;
 * elsewhere the tolerance follows from float precision.
 */
#include "ReferenceTestSupport.h"

#include "references/BiquadDesign.h"
#include "references/BuiltinReferences.h"

namespace
{
using namespace trelka::test;

constexpr double rate = 48000.0;

// Parameters hold their values normalised in a float, so a plain value such as a drive of 2
// comes back with float rounding: about 1e-7 of the range.
constexpr double parameterPrecision = 1e-6;

// The response of a reference at a frequency, from a sine of `cycles` whole periods per
// 0.1 s window, measured once the reference has settled for 0.4 s.
std::complex<double> measuredResponse (juce::AudioProcessor& reference, double frequency, double amplitude,
                                       double sampleRate = rate)
{
    // The window is a tenth of a second, so the frequencies it can measure lie 10 Hz apart: at 48
    // kHz, 1000 Hz is 100 cycles in 4800 samples. Pass multiples of 10 Hz, otherwise the sine does
    // not close on itself within the window and leaks into other components.
    const auto window = static_cast<int> (sampleRate / 10.0);
    const auto cycles = static_cast<int> (std::lround (frequency / 10.0));
    const auto input = sine (amplitude, frequency, sampleRate, 5 * window);
    const auto output = render (reference, input);
    // Dividing by the same component of the input cancels the sine's own amplitude and phase,
    // which leaves the gain as the magnitude and the phase shift as the argument.
    return component (output, window, cycles) / component (input, window, cycles);
}

TEST (ReferenceResponse, GainScalesByItsDecibels)
{
    const auto input = whiteNoise (1000);
    EXPECT_EQ (render (*makeReference ("gain:0"), input), input);

    for (double db : { -60.0, -6.0, 12.5, 24.0 })
    {
        const auto output = render (*makeReference ("gain:" + juce::String (db)), input);
        // Samples near zero are left out because the ratio to a zero input has no decibel value.
        for (size_t i = 0; i < input.size(); ++i)
            if (std::abs (input[i]) > 1e-3f)
                ASSERT_NEAR (decibels (output[i] / input[i]), db, 2e-5) << i;
    }
}

TEST (ReferenceResponse, DelayShiftsByExactlyItsLength)
{
    const auto input = whiteNoise (3000);
    for (int length : { 1, 7, 256, 1000 })
    {
        auto delay = makeReference ("delay:" + juce::String (length));
        EXPECT_EQ (delay->getLatencySamples(), length);

        std::vector<float> expected (input.size(), 0.0f);
        // The first `length` samples are silence and the last `length` input samples fall off the
        // end: for a length of 7, expected[7] is input[0].
        std::copy (input.begin(), input.end() - length, expected.begin() + length);
        EXPECT_EQ (render (*delay, input, 100), expected) << length; // blocks that do not divide the length

        // The line still holds the end of the first run here. Without a full clear those samples
        // would come out where the second run expects its leading zeros.
        delay->reset();
        const auto afterReset = render (*delay, input, 100);
        EXPECT_EQ (afterReset, expected) << length;
    }
}

TEST (ReferenceResponse, BellOfZeroDecibelsIsTheIdentity)
{
    const auto input = whiteNoise (4000);
    // At 0 dB the numerator and denominator of an RBJ bell are the same, so the output has to
    // match bit for bit, with no tolerance. The second render repeats this with the filter
    // redesigned for 44.1 kHz.
    for (const char* spec : { "peak:1000:1:0", "peak:60:0.3:0", "peak:15000:8:0" })
    {
        auto bell = makeReference (spec);
        EXPECT_EQ (render (*bell, input), input) << spec;
        bell->prepareToPlay (44100.0, 512);
        EXPECT_EQ (render (*bell, input), input) << spec;
    }
}

TEST (ReferenceResponse, BellAndLowPassFollowTheirBiquadResponse)
{
    struct Case { const char* spec; trelka::BiquadCoefficients theory; };
    // The numbers in each spec string and in the design call beside it must be kept the same,
    // since nothing but this table ties them together.
    const Case cases[] = { { "peak:1000:1:6", trelka::makePeakFilter (rate, 1000.0, 1.0, 6.0) },
                           { "peak:200:4:-12", trelka::makePeakFilter (rate, 200.0, 4.0, -12.0) },
                           { "lowpass:1000:0.7071", trelka::makeLowPassFilter (rate, 1000.0, 0.7071) },
                           { "lowpass:5000:3", trelka::makeLowPassFilter (rate, 5000.0, 3.0) } };
    for (const auto& c : cases)
    {
        for (double frequency : { 100.0, 200.0, 1000.0, 3000.0, 5000.0, 10000.0 })
        {
            // A new instance for each frequency keeps the filter state left by one sine out of the
            // next measurement.
            auto reference = makeReference (c.spec);
            reference->prepareToPlay (rate, 512);
            const auto measured = measuredResponse (*reference, frequency, 0.5);
            const auto theory = c.theory.response (frequency, rate);
            EXPECT_NEAR (decibels (std::abs (measured)), decibels (std::abs (theory)), 1e-4) << c.spec << " at " << frequency;
            // The phase is taken from the quotient and not as a difference of two arguments, so it
            // stays near 0 even where theory and measurement fall on either side of the jump at
            // 180 degrees.
            EXPECT_NEAR (std::arg (measured / theory) * 180.0 / std::numbers::pi, 0.0, 1e-3) << c.spec << " at " << frequency;
        }
    }
}

TEST (ReferenceResponse, FiltersAreDesignedForTheRateTheyRunAt)
{
    // Unprepared a reference runs at 48 kHz; prepared at 96 kHz it redesigns even though no
    // parameter changed (the 48 kHz bell would put its centre at 24 kHz there).
    auto bell = makeReference ("peak:12000:1:6");
    EXPECT_NEAR (decibels (std::abs (measuredResponse (*bell, 12000.0, 0.5))), 6.0, 1e-3);
    bell->prepareToPlay (96000.0, 512);
    EXPECT_NEAR (decibels (std::abs (measuredResponse (*bell, 12000.0, 0.5, 96000.0))), 6.0, 1e-3);

    // An RBJ low-pass has the gain Q at its cut-off.
    auto lowPass = makeReference ("lowpass:1000:2");
    EXPECT_NEAR (decibels (std::abs (measuredResponse (*lowPass, 1000.0, 0.25))), decibels (2.0), 1e-3);
    lowPass->prepareToPlay (96000.0, 512);
    EXPECT_NEAR (decibels (std::abs (measuredResponse (*lowPass, 1000.0, 0.25, 96000.0))), decibels (2.0), 1e-3);
}

TEST (ReferenceResponse, PolynomialGivesItsAnalyticHarmonics)
{
    // x + 0.1x² + 0.05x³ of 0.5·sin: fundamental 0.5 + 0.05·3·0.125/4 = 0.5046875,
    // H2 = 0.1·0.25/2 = 0.0125 (−32.1223 dBc), H3 = 0.05·0.125/4 = 0.0015625 (−50.1841 dBc).
    auto poly = makeReference ("poly:0.1:0.05");
    // One window is enough, with no time to settle, because the curve has no memory. It holds 100
    // periods, so the harmonic k sits at 100k cycles.
    const auto output = render (*poly, sine (0.5, 1000.0, rate, 4800));
    const auto fundamental = std::abs (component (output, 4800, 100));
    EXPECT_NEAR (fundamental, 0.5046875, 1e-6);
    EXPECT_NEAR (decibels (std::abs (component (output, 4800, 200)) / fundamental), -32.1223, 1e-3);
    EXPECT_NEAR (decibels (std::abs (component (output, 4800, 300)) / fundamental), -50.1841, 1e-3);
    // A cubic makes no harmonic above the third, so anything at the fourth would be an error of
    // the curve or its rounding.
    EXPECT_LT (std::abs (component (output, 4800, 400)), 1e-6);
}

TEST (ReferenceResponse, TanhHasUnitySlopeAndSaturatesAtOneOverDrive)
{
    struct Case { const char* spec; float x; double y; };
    // The curve is tanh(drive·x) / drive. An input of 10 at drive 2 gives tanh(20) / 2, which is
    // 0.5 to within the tolerance, the ceiling of 1 / drive.
    const Case cases[] = {
        { "tanh:2", 0.5f, 0.7615941559557649 / 2.0 }, // tanh(1) / 2
        { "tanh:2", -1.0f, -0.9640275800758169 / 2.0 }, // −tanh(2) / 2
        { "tanh:2", 0.0f, 0.0 },
        { "tanh:2", 10.0f, 0.5 },
        // The drive's minimum is 0.01: tanh(0.01)/0.01 = 1 − 0.01²/3 + 2·0.01⁴/15.
        { "tanh:0", 1.0f, 1.0 - 1e-4 / 3.0 + 2e-8 / 15.0 },
    };
    for (const auto& c : cases)
    {
        const auto output = render (*makeReference (c.spec), { c.x });
        EXPECT_NEAR (output[0], c.y, parameterPrecision) << c.spec << " " << c.x;
    }
}

TEST (ReferenceResponse, ClipBoundsTheOutputToItsThreshold)
{
    const auto input = sine (2.0, 997.0, rate, 2000);
    // A threshold of 0 is raised to the minimum of 0.001, so that spec still lets a signal
    // through.
    for (auto [spec, threshold] : { std::pair { "clip:0.5", 0.5 }, std::pair { "clip:0", 0.001 } })
    {
        const auto output = render (*makeReference (spec), input);
        const auto tolerance = threshold * parameterPrecision;
        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto x = static_cast<double> (input[i]);
            const auto y = static_cast<double> (output[i]);
            ASSERT_LE (std::abs (y), threshold + tolerance) << spec << " " << i;
            // The threshold itself carries float rounding, so an input within the tolerance of it
            // may count as clipped or not and is held only to the bound above. Below that band
            // samples must pass unchanged; beyond it they must sit at the threshold with the sign
            // of the input.
            if (std::abs (x) < threshold - tolerance)
                ASSERT_EQ (y, x) << spec << " " << i;
            else if (std::abs (x) > threshold + tolerance)
                ASSERT_NEAR (y, std::copysign (threshold, x), tolerance) << spec << " " << i;
        }
    }
}

TEST (ReferenceResponse, CombEchoesFallSixtyDecibelsOverRt60)
{
    struct Case { const char* spec; double rt60; int delay; };
    const Case cases[] = { { "comb:1:241", 1.0, 241 }, { "comb:0.3:1", 0.3, 1 }, { "comb:2:1000", 2.0, 1000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spec);
        auto comb = makeReference (c.spec);
        comb->prepareToPlay (rate, 512);
        EXPECT_NEAR (comb->getTailLengthSeconds(), 1.5 * c.rt60, 1e-6);

        // Long enough to reach the first echo at or past -60 dB: for 1 s and a delay of 241 this
        // is 48242 samples, and the echo at 200 · 241 = 48200 lies at -60.25 dB.
        const auto length = static_cast<int> (c.rt60 * rate) + c.delay + 1;
        std::vector<float> impulse (static_cast<size_t> (length), 0.0f);
        impulse[0] = 1.0f;
        const auto output = render (*comb, impulse);

        // y[kD] = g^k with g = 10^(−3D / (rt60·rate)); silence in between.
        const auto g = std::pow (10.0, -3.0 * c.delay / (c.rt60 * rate));
        auto echo = 1.0;
        for (int n = 0; n < length; ++n)
        {
            if (n % c.delay != 0)
            {
                ASSERT_EQ (output[static_cast<size_t> (n)], 0.0f) << n;
                continue;
            }
            // The tolerance shrinks with the echo, so the late ones near 0.001 are checked as
            // strictly in proportion as the first.
            ASSERT_NEAR (output[static_cast<size_t> (n)], echo, 10.0 * parameterPrecision * echo) << n;
            ASSERT_NEAR (decibels (output[static_cast<size_t> (n)]), -60.0 * n / (c.rt60 * rate), 1e-4) << n;
            echo *= g;
        }
    }
}

TEST (ReferenceResponse, FilterPolyFilterIsItsQuadraticUntilPreparedThenTheCascade)
{
    auto hammer = makeReference ("hammer");
    const auto input = whiteNoise (1000);
    const auto output = render (*hammer, input);
    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto x = static_cast<double> (input[i]);
        // Equality holds only if the sum is formed in double and rounded to float once, as here;
        // rounding in between could change the last bit.
        ASSERT_EQ (output[i], static_cast<float> (x + 0.1 * x * x)) << i;
    }

    hammer->prepareToPlay (rate, 512);
    const auto bell = trelka::makePeakFilter (rate, 3000.0, 1.0, 12.0);
    const auto lowPass = trelka::makeLowPassFilter (rate, 8000.0, 0.7071);

    // At a low level the quadratic adds only DC and second harmonics: the fundamental sees the
    // two filters in a row.
    for (double frequency : { 500.0, 3000.0, 12000.0 })
    {
        const auto theory = bell.response (frequency, rate) * lowPass.response (frequency, rate);
        EXPECT_NEAR (decibels (std::abs (measuredResponse (*hammer, frequency, 1e-3))), decibels (std::abs (theory)), 1e-3)
            << frequency;
    }

    // The second harmonic of a sine A·sin(wt): 0.1·(|bell(f)|·A)²/2, then the low-pass at 2f.
    for (double frequency : { 1000.0, 3000.0 })
    {
        const auto amplitude = 0.1;
        const auto input = sine (amplitude, frequency, rate, 24000);
        const auto response = render (*hammer, input);
        const auto v = std::abs (bell.response (frequency, rate)) * amplitude;
        const auto theory = 0.1 * v * v / 2.0 * std::abs (lowPass.response (2.0 * frequency, rate));
        // The second harmonic lies at 2f, and with 10 Hz per cycle that is f / 5: 200 cycles for
        // 1000 Hz. At 3000 Hz the bell's 12 dB raise 0.1 to 0.398, so the quadratic yields about
        // 0.0079 before the low-pass.
        EXPECT_NEAR (decibels (std::abs (component (response, 4800, static_cast<int> (frequency / 5.0)))), decibels (theory), 1e-2)
            << frequency;
    }
}

TEST (ReferenceResponse, CompressorSettlesOnItsStaticCurve)
{
    // Above the threshold T the gain reduction is (1 − 1/R)·(L − T) for a sine of level L.
    struct Case { const char* spec; double levelDb, reductionDb; };
    // For -20 dB and 4:1, a level of 0 dB gives (1 - 1/4) · 20 = 15 dB of reduction. A level of
    // -40 dB is under the threshold, where the formula does not apply and the gain stays at one.
    const Case cases[] = { { "comp:-20:4:5:100", 0.0, 15.0 },
                           { "comp:-20:4:5:100", -10.0, 7.5 },
                           { "comp:-20:4:5:100", -40.0, 0.0 },
                           { "comp:-30:2:1:50", 0.0, 15.0 },
                           { "comp:-30:2:1:50", -20.0, 5.0 } };
    for (const auto& c : cases)
    {
        auto compressor = makeReference (c.spec);
        compressor->prepareToPlay (rate, 512);
        const auto gain = measuredResponse (*compressor, 1000.0, std::pow (10.0, c.levelDb / 20.0));
        EXPECT_NEAR (-decibels (std::abs (gain)), c.reductionDb, 0.05) << c.spec << " at " << c.levelDb;
    }
}

TEST (ReferenceResponse, ChannelsKeepTheirOwnStateAndFurtherChannelsPassUntouched)
{
    const auto noise = whiteNoise (1024);
    for (const auto& [spec, text] : trelka::builtinReferences())
    {
        auto reference = makeReference (spec);
        reference->prepareToPlay (rate, 512);

        // Silence between two noisy channels: any state shared with the first would be heard on
        // the second, and the third is compared with what went in. The block is also twice the 512
        // samples announced to prepareToPlay.
        juce::AudioBuffer<float> buffer (3, 1024);
        buffer.copyFrom (0, 0, noise.data(), 1024);
        buffer.clear (1, 0, 1024);
        buffer.copyFrom (2, 0, noise.data(), 1024);
        juce::MidiBuffer midi;
        reference->processBlock (buffer, midi);

        for (int i = 0; i < 1024; ++i)
        {
            ASSERT_EQ (buffer.getSample (1, i), 0.0f) << spec << " " << i;
            ASSERT_EQ (buffer.getSample (2, i), noise[static_cast<size_t> (i)]) << spec << " " << i;
        }
    }
}

TEST (ReferenceResponse, EveryReferenceStaysFiniteOnWhiteNoiseAtLowAndHighRates)
{
    // Frequencies at and above Nyquist at 8 kHz would make an unlimited RBJ design unstable.
    juce::StringArray specs { "peak:20000:10:24", "peak:6000:0.1:-24", "lowpass:20000:10", "lowpass:6000:0.7071",
                              "comb:10:1", "comp:-60:20:0.1:1", "fault:block", "fault:denormal", "fault:nan" };
    for (const auto& [spec, text] : trelka::builtinReferences())
        specs.add (spec);

    // Nyquist is 4 kHz at the lowest rate, below both the 6 and 20 kHz designs; at 22.05 kHz only
    // 20 kHz is above it, and at 192 kHz neither is.
    for (double sampleRate : { 8000.0, 22050.0, 192000.0 })
    {
        const auto input = whiteNoise (static_cast<int> (sampleRate / 4.0));
        for (const auto& spec : specs)
        {
            auto reference = makeReference (spec);
            reference->prepareToPlay (sampleRate, 512);
            const auto output = render (*reference, input);
            const auto finite = std::all_of (output.begin(), output.end(), [] (float y) { return std::isfinite (y); });
            EXPECT_TRUE (finite) << spec << " at " << sampleRate;
        }
    }
}
} // namespace

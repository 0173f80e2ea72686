#include "engine/StimulusRender.h"
#include "tests/CombTheory.h"
#include "tests/ReferenceTwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// The bench's own references and the project's test plug-ins measured as a twin measures them (a
// new device for every job, one instance for all of them), each refined measurement right after
// a refined LINEAR sweep at full scale: what it reads must be the plug-in's own answer, not what
// it still rang with, nor what it had not yet given.
namespace
{
using trelka::test::combGainDb;
using trelka::plugin::MeasurementKind;

using Reference = trelka::test::ReferenceTwin;

constexpr double rate = Reference::rate;

struct Case
{
    const char* spec;
    double gainDb; // at the test sine, 997 Hz
};

const Case references[] = {
    { "comb:1:241", combGainDb (997.0) },
    { "delay:256", 0.0 },
    { "gain:-6", -6.0 },
};

TEST (MeasuredFromRest, AliasingWorstLinesHoldNoRingOfTheSineBefore)
{
    for (const auto& c : references)
    {
        Reference reference (c.spec);
        const auto lines = reference.measureAfterALoudSweep (MeasurementKind::aliasingWorstLines, -6.0).aliasing;
        ASSERT_EQ (lines.lineHz.size(), 12u) << c.spec;
        for (size_t i = 0; i < lines.lineHz.size(); ++i)
        {
            EXPECT_LE (lines.lineWorstDb[i], -50.0)
                << c.spec << " at " << lines.lineHz[i] << " Hz: " << lines.lineWorstHz[i] << " Hz";
            // The comb's mode next to the sine before, where its ring would show.
            if (i > 0)
            {
                const auto mode = std::round (lines.lineHz[i - 1] * 241.0 / rate) * rate / 241.0;
                if (std::abs (lines.lineWorstHz[i] - mode) < 5.0)
                    EXPECT_LE (lines.lineWorstDb[i], -100.0) << c.spec << " at " << lines.lineHz[i] << " Hz";
            }
        }
    }
}

TEST (MeasuredFromRest, StaticCurveIsOneGainAndThdAgainstLevelIsFlat)
{
    for (const auto& c : references)
    {
        Reference reference (c.spec);
        const auto curve = reference.measureAfterALoudSweep (MeasurementKind::staticCurve, -18.0).staticCurve;
        ASSERT_EQ (curve.gainDb.size(), 61u) << c.spec;
        for (size_t i = 0; i < curve.gainDb.size(); ++i)
            EXPECT_NEAR (curve.gainDb[i], c.gainDb, 0.5) << c.spec << " at " << curve.inputDb[i] << " dBFS";

        // A linear reference adds no harmonics at any level: only the float noise of the render.
        const auto thd = reference.measureAfterALoudSweep (MeasurementKind::thdAgainstLevel, -18.0).thd;
        ASSERT_EQ (thd.thdDb.size(), 31u) << c.spec;
        for (size_t i = 0; i < thd.thdDb.size(); ++i)
            EXPECT_LE (thd.thdDb[i], -120.0) << c.spec << " at " << thd.x[i] << " dBFS";
    }
}
} // namespace

namespace
{
// Effect delays of 1 and 2 s without their dry signal and without a latency reported: the first
// sound comes a whole delay after the input, far later than a burst of noise lasts. They are
// linear processors of unity gain, and read as such with their delay shown.
TEST (MeasuredFromRest, ADelayWithoutItsDrySignalIsALinearProcessorWithItsDelayShown)
{
    struct Case
    {
        const char* plugin;
        int delaySamples;
    };
    const Case delays[] = { { "vst3:TrelkaTestDelay1s", 48000 }, { "vst3:TrelkaTestDelay2s", 96000 } };

    for (const auto& c : delays)
    {
        Reference delay (c.plugin);
        // LINEAR as LIVE shows it first (a quick sweep of 0.34 s) and then refined.
        for (const auto longJob : { false, true })
        {
            const auto linear = delay.measure (MeasurementKind::response, -18.0, longJob);
            EXPECT_EQ (linear.response.measuredLatency, c.delaySamples) << c.plugin << " long " << longJob;
            const auto [lowest, highest] = std::minmax_element (linear.response.magnitudeDb.begin(), linear.response.magnitudeDb.end());
            EXPECT_NEAR (*lowest, 0.0, 0.01) << c.plugin << " long " << longJob;
            EXPECT_NEAR (*highest, 0.0, 0.01) << c.plugin << " long " << longJob;
        }

        // The sine comes back whole: its level, and harmonics and noise at the float's rounding.
        const auto sine = delay.measure (MeasurementKind::sineSpectrum, -18.0);
        EXPECT_FALSE (trelka::plugin::noSignalCameOut (sine)) << c.plugin;
        EXPECT_NEAR (sine.sine.fundamentalDb, -18.0, 0.01) << c.plugin;
        EXPECT_LE (sine.sine.thdDb, -140.0) << c.plugin;
        EXPECT_LE (sine.sine.thdnDb, -140.0) << c.plugin;

        // One gain at every level: no compression, no make-up.
        const auto dynamics = delay.measureAfterALoudSweep (MeasurementKind::staticCurve, -18.0);
        ASSERT_EQ (dynamics.staticCurve.gainDb.size(), 61u) << c.plugin;
        for (size_t i = 0; i < dynamics.staticCurve.gainDb.size(); ++i)
            EXPECT_NEAR (dynamics.staticCurve.gainDb[i], 0.0, 0.01) << c.plugin << " at " << dynamics.staticCurve.inputDb[i];
        EXPECT_FALSE (dynamics.compression.found) << c.plugin;
        EXPECT_NEAR (dynamics.compression.makeupDb, 0.0, 0.01) << c.plugin;

        // The spectrogram holds the whole sweep, up to its top at 0.475 of the rate (faded out at
        // its end), though the sweep comes out a delay late.
        const auto spectrogram = delay.measure (MeasurementKind::aliasingSpectrogram, -6.0).aliasing;
        ASSERT_FALSE (spectrogram.frames.empty()) << c.plugin;
        const auto bins = spectrogram.frames.front().size();
        size_t highest = 0;
        for (const auto& frame : spectrogram.frames)
            for (size_t k = highest; k < bins; ++k)
                if (frame[k] > -40.0f)
                    highest = k;
        EXPECT_GE (static_cast<double> (highest) / static_cast<double> (bins - 1) * rate / 2.0, 0.45 * rate) << c.plugin;

        // No line that is not a harmonic: neither of the sine before nor of silence.
        const auto lines = delay.measureAfterALoudSweep (MeasurementKind::aliasingWorstLines, -6.0).aliasing;
        ASSERT_EQ (lines.lineHz.size(), 12u) << c.plugin;
        for (size_t i = 0; i < lines.lineHz.size(); ++i)
            EXPECT_LE (lines.lineWorstDb[i], -140.0) << c.plugin << " at " << lines.lineHz[i] << " Hz";
        EXPECT_TRUE (dynamics.memoryNotes.isEmpty()) << c.plugin;
    }
}

// The comb y[n] = x[n] + g·y[n - 241] with its 60 dB of decay in T seconds, read on TIME's
// DECAY: the energy of such a response falls 60/T dB a second from its first sample on, so both
// the T30 fit and the early decay time are T.
TEST (MeasuredFromRest, ACombsDecayIsReadWholeUpToTheLongestRing)
{
    for (const auto seconds : { 1.0, 4.0, 8.151, 10.0 })
    {
        Reference comb ("comb:" + juce::String (seconds) + ":241");
        const auto decay = comb.measureAfterALoudSweep (MeasurementKind::decay, -18.0).decay;
        EXPECT_EQ (decay.rt60Basis, "T30") << seconds;
        EXPECT_NEAR (decay.rt60, seconds, 0.03 * seconds) << seconds;
        EXPECT_NEAR (decay.edt, seconds, 0.03 * seconds) << seconds;
    }
}

// A reverb whose tail swells and ebbs every 4 s while it falls 7.5 dB a second, and keeps it
// through a reset: brought to rest after each render, never told it stays at a level, and no
// worst line left of the sine before.
TEST (MeasuredFromRest, AReverbWhoseTailSwellsAsItFallsIsRestedAndNeverCalledSilentForGood)
{
    Reference reverb ("vst3:TrelkaTestReverb");
    const auto linear = reverb.measure (MeasurementKind::response, 0.0);
    EXPECT_TRUE (linear.memoryNotes.isEmpty()) << linear.memoryNotes.joinIntoString ("; ");

    const auto worst = reverb.measure (MeasurementKind::aliasingWorstLines, -6.0);
    EXPECT_TRUE (worst.memoryNotes.isEmpty()) << worst.memoryNotes.joinIntoString ("; ");
    const auto& lines = worst.aliasing;
    ASSERT_EQ (lines.lineHz.size(), 12u);
    for (size_t i = 0; i < lines.lineHz.size(); ++i)
        EXPECT_LE (lines.lineWorstDb[i], -60.0) << lines.lineHz[i] << " Hz: " << lines.lineWorstHz[i] << " Hz";
}
} // namespace

namespace
{
// A compressor of 4:1 above -20 dBFS on a peak envelope that falls back by e in a second and is
// kept through every reset: silence shows nothing of it. Whatever the same instance played
// before, its gain is read as a fresh instance's: 0 dB up to -20 dBFS and three quarters of the
// level above it taken off, at every step of the static curve and on both sides of the steps.
TEST (MeasuredFromRest, ACompressorsEnvelopeKeptThroughResetHasRecoveredWhateverPlayedBefore)
{
    struct Case
    {
        const char* history;
        std::vector<MeasurementKind> before; // refined jobs at full scale on the same instance
    };
    const Case histories[] = {
        { "a fresh instance", {} },
        { "LINEAR at full scale", { MeasurementKind::response } },
        { "a sine at full scale", { MeasurementKind::sineSpectrum } },
        { "the scope, up to full scale", { MeasurementKind::scope } },
        { "a static curve, up to full scale", { MeasurementKind::staticCurve } },
    };
    auto compressorGainDb = [] (double levelDb) { return levelDb <= -20.0 ? 0.0 : -0.75 * (levelDb + 20.0); };

    for (const auto& c : histories)
    {
        Reference compressor ("vst3:TrelkaTestEnvelope");
        for (const auto kind : c.before)
            compressor.measure (kind, 0.0);
        const auto dynamics = compressor.measure (MeasurementKind::staticCurve, -18.0);
        const auto& curve = dynamics.staticCurve;
        ASSERT_EQ (curve.gainDb.size(), 61u) << c.history;
        for (size_t i = 0; i < curve.gainDb.size(); ++i)
            EXPECT_NEAR (curve.gainDb[i], compressorGainDb (curve.inputDb[i]), 0.05) << c.history << " at " << curve.inputDb[i];
        EXPECT_TRUE (dynamics.compression.found) << c.history;
        EXPECT_NEAR (dynamics.compression.thresholdDb, -20.0, 0.5) << c.history;
        EXPECT_NEAR (dynamics.compression.ratio, 4.0, 0.1) << c.history;

        // From -40 to -10 dBFS and back: a gain of 0, then -7.5 dB, then 0 again.
        for (const auto kind : c.before)
            compressor.measure (kind, 0.0);
        const auto steps = compressor.measure (MeasurementKind::attackRelease, -18.0).attackRelease;
        EXPECT_NEAR (steps.lowGainDb, 0.0, 0.05) << c.history;
        EXPECT_NEAR (steps.highGainDb, -7.5, 0.05) << c.history;
        EXPECT_NEAR (steps.finalGainDb, 0.0, 0.05) << c.history;
    }
}

struct LateDelay
{
    const char* plugin;
    int delaySamples;
};
const LateDelay lateDelays[] = { { "vst3:TrelkaTestDelay1s", 48000 }, { "vst3:TrelkaTestDelay2s", 96000 } };

// Read beside the input its answer lines up with, an effect delay without its dry signal is one
// gain at every moment: no step in its gain, so no attack or release, and the scope's output
// period is the input's own.
void expectOneGainOnDynamics (Reference& delay, const char* plugin)
{
    const auto steps = delay.measure (MeasurementKind::attackRelease, -18.0).attackRelease;
    EXPECT_NEAR (steps.lowGainDb, 0.0, 0.01) << plugin;
    EXPECT_NEAR (steps.highGainDb, 0.0, 0.01) << plugin;
    EXPECT_NEAR (steps.finalGainDb, 0.0, 0.01) << plugin;
    for (const auto ms : { steps.attack63Ms, steps.attack90Ms, steps.release63Ms, steps.release90Ms })
        EXPECT_EQ (ms, -1.0) << plugin;

    const auto scope = delay.measure (MeasurementKind::scope, -18.0).scope;
    ASSERT_EQ (scope.outputs.size(), 4u) << plugin;
    for (size_t e = 0; e < scope.outputs.size(); ++e)
        for (size_t i = 0; i < scope.outputs[e].size(); ++i)
            ASSERT_NEAR (scope.outputs[e][i], scope.inputs[e][i], 1.0e-6) << plugin << " level " << e << " sample " << i;
}

TEST (MeasuredFromRest, ADelaysDynamicsLineItsAnswerUpWithTheInput)
{
    for (const auto& c : lateDelays)
    {
        Reference delay (c.plugin);
        expectOneGainOnDynamics (delay, c.plugin);
    }
}

// A job cancelled half a second into its sine leaves the sine on its way through the delay line,
// behind the silence of the rest before it. The next job learns the delay from its own burst,
// not from that sine, and neither its sine at another frequency nor its dynamics show it.
TEST (MeasuredFromRest, WhatACancelledJobLeftInADelayLineReachesNoLaterMeasurement)
{
    for (const auto& c : lateDelays)
    {
        Reference delay (c.plugin);
        delay.measureCancelled (MeasurementKind::sineSpectrum, -6.0, 0.5);
        {
            trelka::plugin::InstanceDevice device (*delay.processor, delay.layout, rate, 512);
            EXPECT_EQ (juce::roundToInt (device.arrivalSeconds() * rate), c.delaySamples) << c.plugin;
        }

        delay.measureCancelled (MeasurementKind::sineSpectrum, -6.0, 0.5);
        const auto sine = delay.measure (MeasurementKind::sineSpectrum, -18.0, true, 1999.0).sine;
        EXPECT_NEAR (sine.fundamentalDb, -18.0, 0.01) << c.plugin;
        EXPECT_LE (sine.worstSpurDb, -140.0) << c.plugin << " at " << sine.worstSpurHz << " Hz";
        EXPECT_LE (sine.thdnDb, -140.0) << c.plugin;

        delay.measureCancelled (MeasurementKind::sineSpectrum, -6.0, 0.5);
        expectOneGainOnDynamics (delay, c.plugin);
    }
}
// A pure delay reported as latency rings neither before nor after its answer, however long the
// latency and whatever the rate: it is never called "still ringing" (at 10.4 s and 10.9 s of
// latency it was, its answer long over when the bound came).
TEST (MeasuredFromRest, ADelayReportedAsLatencyIsNeverStillRinging)
{
    struct Case
    {
        const char* spec;
        double rate;
    };
    const Case cases[] = {
        { "delay:500000", 48000.0 },   // 10.4 s
        { "delay:2097152", 192000.0 }, // 10.9 s
        { "delay:256", 192000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.spec) + " at " + juce::String (c.rate));
        Reference delay (c.spec, c.rate);
        ASSERT_NE (delay.processor, nullptr);
        const auto device = delay.device();
        EXPECT_LT (device->ringOutSeconds(), 0.02);
        EXPECT_FALSE (device->memory().ringsPastBound);
        EXPECT_TRUE (trelka::plugin::memoryNotes (device->memory()).isEmpty())
            << trelka::plugin::memoryNotes (device->memory()).joinIntoString ("; ");
    }
}
} // namespace

namespace
{
// The exact responses of the delay and the reverb heard with their dry sound, from the figures of
// their rows (as the plug-in holds them, in float) at 48 kHz.
std::complex<double> echoesResponse (double hz)
{
    // (1 - mix) + mix·z^-D / (1 - feedback·z^-D), D = 170 ms.
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * 8160.0 / rate);
    const double mix = 0.33f, feedback = 0.69f;
    return (1.0 - mix) + mix * z / (1.0 - feedback * z);
}

std::complex<double> reverbWithDryResponse (double hz)
{
    // 1 + 0.05·Σ z^-L / (1 - g·z^-L) over the four combs, each falling 60 dB in 3 s.
    std::complex<double> h (1.0, 0.0);
    for (const auto length : { 1557.0, 1617.0, 1491.0, 1422.0 })
    {
        const double g = static_cast<float> (std::pow (10.0, -3.0 * length / (3.0 * rate)));
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * length / rate);
        h += static_cast<double> (0.05f) * z / (1.0 - g * z);
    }
    return h;
}

// A delay heard with its dry sound (echoes 170 ms apart at 69 % feedback, a third of the mix) and
// the reverb with its dry sound and a tail 26 dB under it: linear processors whose sound stops,
// or falls far under the dry, and comes back. Read through their whole tail, every distortion
// figure is the float noise of their arithmetic (a linear plug-in in float reads about -145 dB),
// so no worst line stands at the test sine's own frequency; silence put in gives silence out
// after a sine; and their response is their exact one.
TEST (MeasuredFromRest, ADelayAndAReverbHeardWithTheirDrySoundAreSettledThroughTheirWholeTail)
{
    struct Case
    {
        const char* plugin;
        std::complex<double> (*response) (double hz);
    };
    const Case cases[] = {
        { "vst3:TrelkaTestEchoes", echoesResponse },
        { "vst3:TrelkaTestReverbDry", reverbWithDryResponse },
    };
    constexpr double floatNoiseAtMostDb = -130.0;

    for (const auto& c : cases)
    {
        Reference plugin (c.plugin);
        const auto sine = plugin.measure (MeasurementKind::sineSpectrum, -12.0);
        EXPECT_NEAR (sine.sine.gainDb, 20.0 * std::log10 (std::abs (c.response (trelka::testSineHz))), 0.01) << c.plugin;
        EXPECT_LE (sine.sine.thdnDb, floatNoiseAtMostDb) << c.plugin;
        EXPECT_LE (sine.sine.worstSpurDb, floatNoiseAtMostDb) << c.plugin << " at " << sine.sine.worstSpurHz << " Hz";

        const auto noise = plugin.measure (MeasurementKind::noise, -12.0).noise;
        EXPECT_TRUE (trelka::isNoLevel (noise.peakDb)) << c.plugin << ": " << noise.peakDb << " dBFS";

        const auto lines = plugin.measure (MeasurementKind::aliasingWorstLines, -6.0);
        ASSERT_EQ (lines.aliasing.lineHz.size(), 12u) << c.plugin;
        for (size_t i = 0; i < lines.aliasing.lineHz.size(); ++i)
            EXPECT_LE (lines.aliasing.lineWorstDb[i], floatNoiseAtMostDb)
                << c.plugin << " at " << lines.aliasing.lineHz[i] << " Hz: " << lines.aliasing.lineWorstHz[i] << " Hz";

        for (const auto kind : { MeasurementKind::imdSmpte, MeasurementKind::imdCcif, MeasurementKind::imdDfd })
            EXPECT_LE (plugin.measure (kind, -6.0, true, 12000.0).imd.imdDb, floatNoiseAtMostDb) << c.plugin << " IMD " << static_cast<int> (kind);
        const auto multitone = plugin.measure (MeasurementKind::multitone, -6.0);
        EXPECT_LE (multitone.multitone.tdnDb, floatNoiseAtMostDb) << c.plugin;

        // Every bin, from which the charts, the pointer and the report's table read it, and the
        // grid of results.json at its median point (the grid interpolates between bins 0.18 Hz
        // apart, across resonances only 0.6 Hz wide).
        const auto linear = plugin.measure (MeasurementKind::response, -18.0).response;
        ASSERT_NE (linear.bins, nullptr) << c.plugin;
        const auto errorDb = [&c] (double hz, double db) { return std::abs (db - 20.0 * std::log10 (std::abs (c.response (hz)))); };
        const auto& bins = *linear.bins;
        auto worstDb = 0.0, worstHz = 0.0;
        for (size_t b = 0; b < bins.magnitudeDb.size(); ++b)
            if (const auto hz = bins.firstHz + static_cast<double> (b) * bins.binHz; hz >= 20.0 && hz <= 20000.0)
                if (const auto error = errorDb (hz, bins.magnitudeDb[b]); error > worstDb)
                    std::tie (worstDb, worstHz) = std::pair (error, hz);
        EXPECT_LE (worstDb, 0.1) << c.plugin << " at " << worstHz << " Hz";
        std::vector<double> gridErrors;
        for (size_t j = 0; j < linear.freq.size(); ++j)
            gridErrors.push_back (errorDb (linear.freq[j], linear.magnitudeDb[j]));
        ASSERT_FALSE (gridErrors.empty()) << c.plugin;
        std::nth_element (gridErrors.begin(), gridErrors.begin() + (long) gridErrors.size() / 2, gridErrors.end());
        EXPECT_LE (gridErrors[gridErrors.size() / 2], 0.1) << c.plugin;

        for (const auto* notes : { &sine.memoryNotes, &lines.memoryNotes, &multitone.memoryNotes })
            EXPECT_TRUE (notes->isEmpty()) << c.plugin << ": " << notes->joinIntoString ("; ");
    }
}
} // namespace

namespace
{
// A render played on from the last one (the settles of a steady sine read one after another)
// is the render of both parts from rest, bit for bit, for a plug-in with memory; a plug-in with a
// latency to take off is never played on.
TEST (MeasuredFromRest, ARenderPlayedOnIsTheWholeRenderedFromRest)
{
    struct Case
    {
        const char* spec;
        bool playsOn;
    };
    for (const auto& c : { Case { "comb:1:241", true }, Case { "gain:-6", true }, Case { "delay:64", false } })
    {
        SCOPED_TRACE (c.spec);
        Reference reference (c.spec);
        auto device = reference.device();
        ASSERT_EQ (device->rendersOn(), c.playsOn);
        if (! c.playsOn)
            continue;

        // A sine whose parts end inside a block, so the second part begins mid-block of a render
        // from rest.
        std::vector<double> sine (30011);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.5 * std::sin (0.05 * static_cast<double> (i));
        const auto whole = trelka::renderStimulus (*device, sine);
        const auto first = trelka::renderStimulus (*device, std::vector<double> (sine.begin(), sine.begin() + 10007));
        const auto rest = trelka::renderStimulusOn (*device, sine, 10007);
        ASSERT_EQ (first.getNumSamples() + rest.getNumSamples(), whole.getNumSamples());
        for (int ch = 0; ch < whole.getNumChannels(); ++ch)
            for (int i = 0; i < whole.getNumSamples(); ++i)
            {
                const auto part = i < first.getNumSamples() ? first.getSample (ch, i) : rest.getSample (ch, i - first.getNumSamples());
                ASSERT_EQ (part, whole.getSample (ch, i)) << ch << " " << i;
            }
    }
}
} // namespace

/*
 * Runs the measuring functions on reference processors whose right answers can be worked out on
 * paper, and turns each error into a passed or failed line with its figure. verifyAnalyser names
 * the references; verifyReference builds one, wraps it in a device and hands it to its check,
 * which measures, compares and appends to the shared vector. The expected values live in the
 * checks and constants here, apart from the spec strings that set up the references. Each check
 * gets a freshly prepared reference, so nothing carries over from the one before.
 */
#include "jobs/AnalyserVerification.h"

#include "engine/Decay.h"
#include "engine/Levels.h"
#include "engine/Noise.h"
#include "engine/SineAnalysis.h"
#include "engine/StaticCurve.h"
#include "jobs/InstanceDevice.h"
#include "platform/CountText.h"
#include "hosting/BusLayoutChoice.h"
#include "references/BiquadDesign.h"
#include "references/ReferenceSpec.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
// Callers state what must hold for a pass, never what would make it fail: an error of NaN makes
// "error < 0.2" false and so fails the line, while a negated test would let it through.
CheckStatus passedIf (bool condition)
{
    return condition ? CheckStatus::passed : CheckStatus::failed; // NaN comparisons land here
}

// Rounded to the nearest integer, halves to even.
juce::String roundedText (double value)
{
    return juce::String (static_cast<int> (std::nearbyint (value)));
}

// Only the comb check passes a non-zero impulseSeconds, as it alone reads the decay from the
// response.
trelka::SweepSettings sweep (double seconds, double levelDb, int harmonics, double tailSeconds, double impulseSeconds)
{
    trelka::SweepSettings settings; // 10 Hz up, pre-ringing kept, 0.25 s of silence first
    settings.seconds = seconds;
    settings.levelDb = levelDb;
    settings.harmonics = harmonics;
    settings.tailSeconds = tailSeconds;
    settings.impulseSeconds = impulseSeconds;
    return settings;
}

// The polynomial and clip checks share these settings, so their noise figures can be compared. A
// Kaiser window with a beta this high keeps side lobes very low; leakage from the fundamental
// would otherwise count as noise and spoil the -110 dBc limit.
trelka::SineAnalysis sine (trelka::Device& device, double hz, double levelDb)
{
    trelka::SineSettings settings;
    settings.freqHz = hz;
    settings.levelDb = levelDb;
    settings.settleSeconds = 0.5;
    settings.fftSize = 65536;
    settings.maxHarmonic = 400;
    settings.kaiserBeta = 20.0;
    return trelka::measureSine (device, settings, 0);
}

// About -6.02 dB, an amplitude of 0.5. The harmonic levels below hold only at this drive, because
// the second harmonic grows with the square of the amplitude and the third with its cube; changing
// one means working out the others again.
const double halfScaleDb = 20.0 * std::log10 (0.5);
// x + 0.1x² + 0.05x³ driven by a sine of amplitude 0.5: fundamental 0.5046875, second harmonic
// 0.0125, third 0.0015625.
const double h2TheoryDb = 20.0 * std::log10 (0.024767801857585144);
// Relative to the fundamental, the second harmonic is at about -32.12 dB and the third at about
// -50.18 dB.
const double h3TheoryDb = 20.0 * std::log10 (0.003095975232198143);
} // namespace

// Distance is a ratio, not a difference: for 1000 Hz, a grid of 500 and 1900 Hz gives 1900, since
// ln 1.9 = 0.64 is less than ln 2 = 0.69. Only indices that both arrays have are searched.
double valueAtFrequency (const trelka::FrequencyResponse& response, const std::vector<double>& curve, double hz)
{
    const auto count = juce::jmin (curve.size(), response.freq.size());
    if (count == 0)
        return 0.0;
    size_t best = 0;
    // A grid point at 0 Hz lies infinitely far away in log terms and is never less than this
    // start, so it cannot displace a real frequency.
    auto bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < count; ++i)
    {
        const auto distance = std::abs (std::log (response.freq[i] / hz));
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return curve[best];
}

void verifyReference (const juce::String& spec, const ReferenceCheck& check,
                      const VerificationContext& context, std::vector<CheckLine>& lines)
{
    juce::String error;
    auto reference = trelka::parseReferenceSpec (spec, error);
    if (reference == nullptr)
        return;

    // The channel counts, rate and block size are set before prepareToPlay, and the layout is
    // chosen on the prepared instance. The device uses the same rate and block size; the three
    // places have to agree.
    reference->setPlayConfigDetails (2, 2, context.sampleRate, 512);
    reference->prepareToPlay (context.sampleRate, 512);
    const auto layout = trelka::chooseBusLayout (*reference, 2);
    InstanceDevice device (*reference, layout, context.sampleRate, 512);
    // The job travels with the device, which is how a cancel reaches the measurements. The
    // exception then passes through here, and verifyAnalyser's local lines are lost with it.
    device.job = context.job;
    check (device, *reference, context, lines);
}

void verifyBell (trelka::Device& device, juce::AudioPluginInstance&, const VerificationContext& context, std::vector<CheckLine>& lines)
{
    // The comparison sits in addBellLines, so it can also be run on a response that did not come
    // from this sweep.
    addBellLines (trelka::measureFrequencyResponse (device, sweep (2.0, -18.0, 1, 0.5, 0.0), 0), context.sampleRate, lines);
}

void addBellLines (const trelka::FrequencyResponse& response, double sampleRate, std::vector<CheckLine>& lines)
{
    const auto theory = trelka::makePeakFilter (sampleRate, 1000.0, 1.0, 6.0);

    // Both errors start at 0, which would pass the limits by itself; the counts tell a perfect
    // match from no comparison at all. Magnitude and phase are counted apart because either array
    // may be shorter than the grid.
    auto magnitudeError = 0.0, phaseError = 0.0;
    auto magnitudesCompared = 0, phasesCompared = 0;
    for (size_t i = 0; i < response.freq.size(); ++i)
    {
        const auto f = response.freq[i];
        if (f < 30.0 || f > 18000.0)
            continue;
        const auto h = theory.response (f, sampleRate);
        if (i < response.magnitudeDb.size())
        {
            const auto error = std::abs (response.magnitudeDb[i] - trelka::amplitudeToDb (std::abs (h)));
            if (std::isfinite (error))
            {
                magnitudeError = juce::jmax (magnitudeError, error);
                ++magnitudesCompared;
            }
        }
        if (i < response.phaseDeg.size())
        {
            // The phases are subtracted without unwrapping: a 6 dB bell turns the phase by less
            // than 20 degrees, far from the ±180 where std::arg jumps.
            const auto error = std::abs (response.phaseDeg[i] - std::arg (h) * 180.0 / juce::MathConstants<double>::pi);
            if (std::isfinite (error))
            {
                phaseError = juce::jmax (phaseError, error);
                ++phasesCompared;
            }
        }
    }

    // An analyser that measured nothing comparable has not shown that it is right.
    const juce::String nothing ("no finite point between 30 Hz and 18 kHz to compare");
    lines.push_back ({ passedIf (magnitudesCompared > 0 && magnitudeError < 0.05), "Response of a bell",
                       magnitudesCompared > 0 ? juce::String (magnitudeError, 4) + " dB from the theory" : nothing });
    lines.push_back ({ passedIf (phasesCompared > 0 && phaseError < 0.5), "Phase of a bell",
                       phasesCompared > 0 ? juce::String (phaseError, 3) + " degrees from the theory" : nothing });
}

// The latency is a whole number of samples, so it must match exactly, with no tolerance.
void verifyDelay (trelka::Device& device, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>& lines)
{
    const auto response = trelka::measureFrequencyResponse (device, sweep (1.0, -18.0, 1, 0.5, 0.0), 0);
    lines.push_back ({ passedIf (response.measuredLatency == 256), "Latency of a delay",
                       countText (response.measuredLatency, "sample for 256", "samples for 256") });
}

void verifyPolynomial (trelka::Device& device, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>& lines)
{
    const auto response = trelka::measureFrequencyResponse (device, sweep (4.0, halfScaleDb, 5, 0.5, 0.0), 0);
    const std::vector<double> none;
    // A harmonic the response lacks is read from the empty curve as 0 dB, some 32 or 50 dB from
    // the theory, so the line fails instead of indexing past the end.
    const auto& h2Curve = response.harmonicDbc.size() > 0 ? response.harmonicDbc[0] : none;
    const auto& h3Curve = response.harmonicDbc.size() > 1 ? response.harmonicDbc[1] : none;
    const auto h2Error = std::abs (valueAtFrequency (response, h2Curve, 1000.0) - h2TheoryDb);
    const auto h3Error = std::abs (valueAtFrequency (response, h3Curve, 1000.0) - h3TheoryDb);
    lines.push_back ({ passedIf (h2Error < 0.2 && h3Error < 0.2), "Harmonics of a polynomial (sweep)",
                       "H2 " + juce::String (h2Error, 3) + " dB, H3 " + juce::String (h3Error, 3) + " dB from the theory" });

    // Harmonics add as powers, not as decibels: -32.12 and -50.18 dB together make about -32.05
    // dB.
    const auto thdTheoryDb = trelka::powerToDb (std::pow (10.0, h2TheoryDb / 10.0) + std::pow (10.0, h3TheoryDb / 10.0));
    const auto thdError = std::abs (sine (device, trelka::testSineHz, halfScaleDb).thdDb - thdTheoryDb);
    lines.push_back ({ passedIf (thdError < 0.1), "THD of a polynomial (sine)",
                       juce::String (thdError, 3) + " dB from the theory" });

    // A cubic makes nothing above the third harmonic, here 21003 Hz. That is under half of 44.1
    // kHz, so at that rate or higher nothing can fold back and what remains is the analyser's own
    // floor.
    const auto noiseDb = sine (device, 7001.0, halfScaleDb).noiseDb;
    lines.push_back ({ passedIf (noiseDb < -110.0), "No aliasing found where there is none",
                       roundedText (noiseDb) + " dBc for a polynomial at 7 kHz" });
}

// The counterpart of the last polynomial line, passing when the noise is high. At -3 dB the sine
// peaks near 0.708 and is cut at 0.5, which makes harmonics without end; at 48 kHz the fifth,
// 35005 Hz, folds to 12995 Hz, which is no multiple of 7001.
void verifyClipAliasing (trelka::Device& device, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>& lines)
{
    const auto noiseDb = sine (device, 7001.0, -3.0).noiseDb;
    lines.push_back ({ passedIf (noiseDb > -70.0), "Aliasing found where there is some",
                       roundedText (noiseDb) + " dBc for a hard clip at 7 kHz" });
}

void verifyCompressor (trelka::Device& device, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>& lines)
{
    const auto fit = trelka::fitCompression (trelka::measureStaticCurve (device, trelka::testSineHz, -60.0, 0.0, 1.0, 0.3, 0));
    // Adding 20 gives the distance from the -20 dB threshold: a fit of -20.4 is 0.4 off and
    // passes.
    lines.push_back ({ passedIf (std::abs (fit.thresholdDb + 20.0) < 1.0 && std::abs (fit.ratio - 4.0) < 0.2),
                       "Threshold and ratio of a compressor",
                       juce::String (fit.thresholdDb, 2) + " dBFS, " + juce::String (fit.ratio, 3) + ":1 for -20 and 4:1" });
}

void verifyComb (trelka::Device& device, juce::AudioPluginInstance&, const VerificationContext& context, std::vector<CheckLine>& lines)
{
    // The tail and impulse last three times the expected RT60, so the decay is some 180 dB down
    // before the recording ends and its slope is not cut short.
    const auto response = trelka::measureFrequencyResponse (device, sweep (4.0, -18.0, 1, 3.0, 3.0), 0);
    const auto decay = trelka::analyseDecay (response.decayResponse, response.decayPeak, context.sampleRate, nullptr, 0);
    lines.push_back ({ passedIf (std::abs (decay.rt60 - 1.0) < 0.05), "RT60 of a comb",
                       juce::String (decay.rt60, 3) + " s for 1 s" });
}

void verifySilence (trelka::Device& device, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>& lines)
{
    const auto rmsDb = trelka::measureNoise (device, 0.5, 0).rmsDb;
    const auto silent = trelka::isNoLevel (rmsDb);
    lines.push_back ({ passedIf (silent), "Silence measured as silence",
                       silent ? juce::String ("digital silence") : juce::String (rmsDb, 1) + " dBFS" });
}

std::vector<CheckLine> verifyAnalyser (double sampleRate, const trelka::JobControl* job)
{
    const VerificationContext context { sampleRate, job };
    std::vector<CheckLine> lines;
    // Each spec's figures are repeated in its check or in the constants above, such as 256 in
    // verifyDelay and -20 and 4 in verifyCompressor. Change both together, or a correct analyser
    // fails.
    verifyReference ("peak:1000:1:6", verifyBell, context, lines);
    verifyReference ("delay:256", verifyDelay, context, lines);
    verifyReference ("poly:0.1:0.05", verifyPolynomial, context, lines);
    verifyReference ("clip:0.5", verifyClipAliasing, context, lines);
    verifyReference ("comp:-20:4:5:100", verifyCompressor, context, lines);
    verifyReference ("comb:1:241", verifyComb, context, lines);
    verifyReference ("gain:0", verifySilence, context, lines);
    return lines;
}
} // namespace trelka::plugin

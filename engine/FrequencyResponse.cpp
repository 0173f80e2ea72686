#include "engine/FrequencyResponse.h"

#include "engine/EssPlan.h"
#include "engine/FloatNoise.h"
#include "engine/FoldedProducts.h"
#include "engine/Levels.h"
#include "engine/LinearLeak.h"
#include "engine/LinearReading.h"
#include "engine/OrdersBeyond.h"
#include "engine/RestNoise.h"
#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>

namespace trelka
{
namespace
{
using Complex = std::complex<double>;
using Spectrum = std::vector<Complex>;

constexpr int gridPoints = 600;
// The longest tail a refined response is measured with to hold what the device rings, s.
constexpr double longestTailSeconds = 16.0;
// A folded product with this share of a harmonic's power (-34 dB) moves its reading by 0.2 dB.
constexpr double foldedReachShare = 0.0004;
// Of a device with memory, what folds is foretold only roughly (a filter after its curve) and the
// take bounds it from above: only what may reach 20 dB of a reading leaves it out.
constexpr double foldedReachShareWithMemory = 0.01;
// A reading whose window holds this share of its power in noise (-20 dB) scatters by 0.1 dB and more.
constexpr double noiseShare = 0.01;
// Read over its arrival alone, a harmonic holds nothing of what lies beside the arrival (what the
// padding of the arithmetic's noise also covers: an odd curve's neighbours leaking into its H2's
// window 9 dB over their foretold leakage), and only the noise in the arrival scatters it: one
// rounding of each sample recorded, with this share of its power (-36 dB), by up to 0.2 dB. A
// delayed curve's H9 of -132.9 dBc, read so at 255 fundamentals from 256 Hz to 1.24 kHz, lies
// within 0.20 dB of a plain transform at each.
constexpr double arrivalNoiseShare = 0.00025;
// What the noise may move a reading by: three times its rms, which the floor holds.
constexpr double noiseReach = 3.0;
// A harmonic of a device with a short ring is shown as read over its arrival alone from this
// frequency up, where the arrival's reference lies within this share of the whole window's
// (0.1 dB).
constexpr double arrivalReadFromHz = 2000.0;
constexpr double arrivalHoldsShare = 0.0116;
// A neighbour's ring adds to a reading as it stands, in phase or against it, and the ideal
// device's ring foretells it only roughly at the bottom of the band, where the sweep starts: there
// the real one was up to three times as loud (a polynomial's H2 of -118.4 dBc read 2.7 dB low at
// 28.6 Hz beside a ring foretold 18 dB under it). Three times a ring 48 dB under a reading moves it
// by 0.1 dB: one of -100 dBc, 46 dB over the ring foretold, was 0.12 dB off at 35.6 Hz.
constexpr double ringShare = 1.6e-5;
constexpr double ringUnderstated = 3.0;
// What the orders left out of THD may hold against those kept: 4.7 % of its power moves it 0.2 dB.
constexpr double thdLeftOutShare = 0.0471;
// A Hammerstein branch that what it rests on may move by the same share of its power may be
// 0.2 dB off.
constexpr double branchReachShare = foldedReachShare;
constexpr double twoPi = 2.0 * std::numbers::pi;

// A harmonic's response at f Hz, interpolated linearly between its bins.
Complex valueAt (const Spectrum& response, double f, double binsPerHz)
{
    const auto t = f * binsPerHz;
    if (t <= 0.0)
        return response.front();
    const auto i = static_cast<size_t> (std::floor (t));
    if (i + 1 >= response.size())
        return response.back();
    const auto u = t - static_cast<double> (i);
    return (1.0 - u) * response[i] + u * response[i + 1];
}

// How far the largest magnitude within the searched range must stand above the RMS of the whole
// deconvolved response to count as an arrival. Noise alone peaks about sqrt(2 ln N) times its RMS
// over N samples: 13 dB for the 24000 samples of a half-second search. A real response, even a
// wet reverb without a direct sound, stands 25 dB and more above it; a response that arrives
// after the searched range puts its energy into the RMS and so sinks below it.
constexpr double clearPeakRatio = 10.0; // 20 dB

// The delay of the linear response: the first sample within the searched range that reaches
// half of the range's largest magnitude, or −1 when nothing stands clear of the response's
// noise there. A sweep that ends well below Nyquist widens a single impulse over its neighbours
// (the first zeros lie fs / (2 · endHz) samples away), so at high rates the sample before a pure
// delay's peak already reaches half of it. Within that main lobe the peak itself marks the delay;
// at 44.1 and 48 kHz the lobe is one sample wide and the half-peak rule stands alone.
int findDelay (const std::vector<double>& h, int search, double fs, double endHz)
{
    double peak = 0.0;
    int peakIndex = 0;
    for (int i = 0; i < search; ++i)
    {
        if (std::abs (h[(size_t) i]) > peak)
        {
            peak = std::abs (h[(size_t) i]);
            peakIndex = i;
        }
    }

    double energy = 0.0;
    for (const auto value : h)
        energy += value * value;
    const auto rms = std::sqrt (energy / static_cast<double> (std::max<size_t> (1, h.size())));
    if (! (peak > 0.0) || peak < clearPeakRatio * rms)
        return -1;

    const auto mainLobe = static_cast<int> (std::floor (fs / (2.0 * endHz)));
    for (int i = 0; i < search; ++i)
        if (std::abs (h[(size_t) i]) >= peak / 2.0)
            return peakIndex - i < mainLobe ? peakIndex : i;
    return 0;
}

// A reverb's phase turns tens of thousands of times over its bins: each bin's whole turns are
// taken off at once, not one at a time (which took half a second for a second's ring).
void unwrapPhase (std::vector<double>& phase)
{
    for (size_t j = 1; j < phase.size(); ++j)
        phase[j] -= twoPi * std::round ((phase[j] - phase[j - 1]) / twoPi);
}

// The linear response's bins from the one at or below fromHz to the one at or above toHz: magnitude
// in dB, phase in degrees and group delay in ms (from `delaySeconds`, per bin), the delay
// `excessSeconds` put back into the phase and the group delay.
//
// The phase is unwrapped from bin to bin with that delay left out, where no step comes near half
// a turn unless the response itself jumps, and the delay goes back in after, exactly: a delay of a
// second turns the phase by most of a turn between bins 0.7 Hz apart, where no unwrapping could
// follow it. Whole turns are then taken off so that the phase with the delay left out lies within
// ±180° at anchorHz (none when it is 0): a delay's phase counts its turns from 0 Hz.
std::shared_ptr<const ResponseBins> linearBins (const Spectrum& linear, const std::vector<double>& delaySeconds, double binHz,
                                                double fromHz, double toHz, double excessSeconds, double anchorHz)
{
    auto bins = std::make_shared<ResponseBins>();
    bins->binHz = binHz;
    const auto last = static_cast<long> (linear.size()) - 1;
    if (last < 1)
        return bins;
    const auto first = std::clamp (static_cast<long> (std::floor (fromHz / binHz)), 1L, last);
    const auto end = std::clamp (static_cast<long> (std::ceil (toHz / binHz)), first, last);
    bins->firstHz = static_cast<double> (first) * binHz;

    std::vector<double> phase;
    for (auto b = first; b <= end; ++b)
    {
        const auto h = linear[(size_t) b];
        bins->magnitudeDb.push_back (amplitudeToDb (std::abs (h)));
        phase.push_back (std::arg (h));
        bins->groupDelayMs.push_back ((delaySeconds[(size_t) b] + excessSeconds) * 1000.0);
    }
    unwrapPhase (phase);
    for (size_t i = 0; i < phase.size(); ++i)
    {
        const auto hz = bins->firstHz + static_cast<double> (i) * binHz;
        bins->phaseDeg.push_back ((phase[i] - twoPi * hz * excessSeconds) * 180.0 / std::numbers::pi);
    }

    if (anchorHz > 0.0)
    {
        const auto withoutDelay = bins->valueAt (ResponseValue::phase, anchorHz) + 360.0 * anchorHz * excessSeconds;
        const auto turns = 360.0 * std::round (withoutDelay / 360.0);
        for (auto& degrees : bins->phaseDeg)
            degrees -= turns;
    }
    return bins;
}

// One render of the sweep, deconvolved, with its delay and its linear response over the window of
// its tail.
struct Take
{
    std::shared_ptr<const detail::EssPlan> plan;
    std::vector<double> recording, h;
    int found = -1, D = 0;
    detail::LinearReading reading;
};
} // namespace

// The take read, and what the measurement knew of the device and the sweep when it was taken.
struct RecordedResponse
{
    SweepSettings settings, settled;
    double fs = 0.0, startHz = 0.0, endHz = 0.0;
    int H = 1, latency = 0, preRinging = 0, channels = 0;
    bool rings = false; // the device has memory: its own linear ring may reach the harmonics' windows
    double ringOutSeconds = 0.0;
    bool moves = false; // the device moves by itself (an LFO): the motion's sidebands lie in every window
    std::vector<double> freq;
    Take take;
};

std::shared_ptr<const RecordedResponse> recordFrequencyResponse (Device& device, const SweepSettings& settings, int channel)
{
    const auto fs = device.sampleRate();
    auto endHz = settings.endHz > 0.0 ? settings.endHz : std::min (22000.0, 0.475 * fs);
    endHz = std::min (endHz, 0.49 * fs);
    const auto startHz = settings.startHz < 1.0 ? 1.0 : std::min (settings.startHz, endHz * 0.125);
    const auto H = std::clamp (settings.harmonics, 1, 9);
    // A negative report counts as none, as in renderAligned: it would otherwise shrink the
    // deconvolution below the stimulus.
    const auto latency = std::max (0, device.latencySamples());
    const auto channels = device.numChannels();

    auto settled = settings;
    settled.startHz = startHz;
    settled.endHz = endHz;
    // The recording goes on until the device's response has died away: a tail cut short would
    // come back from the deconvolution as a click, and its low end as harmonics that are not there.
    settled.tailSeconds = device.settleAtLeast (settings.tailSeconds);
    const auto freq = logSpaced (20.0, std::min ({ 20000.0, 0.98 * fs / 2.0, 0.97 * endHz }), gridPoints);
    // Only a linear-phase filter rings before its peak, and as long as it rings after it: of a
    // reported latency, no more than the device's ring-out can be pre-ringing. A delay reported
    // as latency, whose answer stops with its input, keeps none, however long it is: the sweep
    // is not stretched to hold seconds of a pre-ringing that is not there.
    const auto ringOutSeconds = device.ringOutSeconds();
    const auto preRinging = std::min (latency, static_cast<int> (std::ceil (ringOutSeconds * fs)));
    const auto rings = ringOutSeconds > 0.0;

    const auto take = [&]
    {
        Take t;
        // A take that may be played again longer needs order 1 alone until it is the one read.
        const auto mayBeReplayed = settings.windowFollowsRing && settled.tailSeconds < longestTailSeconds;
        t.plan = detail::essPlanFor (fs, settled, H, latency, preRinging, channels, ! mayBeReplayed);
        juce::AudioBuffer<float> input (std::max (1, channels), t.plan->totalSamples);
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int i = 0; i < t.plan->totalSamples; ++i)
                input.setSample (c, i, static_cast<float> (t.plan->stimulus[(size_t) i]));

        const auto output = device.render (input, latency);
        if (output.getNumChannels() > 0)
        {
            const auto* samples = output.getReadPointer (std::clamp (channel, 0, output.getNumChannels() - 1));
            t.recording.assign (samples, samples + output.getNumSamples());
        }

        t.h = t.plan->deconvolve (t.recording);
        const auto search = static_cast<int> (std::min (settled.tailSeconds * fs + latency, static_cast<double> (t.plan->fftSize / 2)));
        // Without a clear arrival the latency stays unmeasured, and the response is read where the
        // device says its output begins.
        t.found = findDelay (t.h, search, fs, endHz);
        t.D = t.found >= 0 ? t.found : latency;
        // A take played again for a longer tail has no bins worth refining.
        const auto replayBeyond = settled.tailSeconds < longestTailSeconds ? settled.tailSeconds : std::numeric_limits<double>::infinity();
        t.reading = detail::readLinearResponse (*t.plan, t.h, t.D, t.recording, freq.front(), freq.back(), settings.windowFollowsRing,
                                                replayBeyond, rings);
        return t;
    };

    // The refined response keeps, after the linear response's peak, as long as the device rings
    // at every frequency: where its reading shows a longer ring than the tail the sweep recorded,
    // the sweep is played again with a tail that long, up to 16 s. (Over the sweep's own tail the
    // recording holds every frequency's ring; beyond it the highest frequencies are cut off.)
    auto t = take();
    while (settings.windowFollowsRing && t.reading.wantedSeconds > settled.tailSeconds && settled.tailSeconds < longestTailSeconds)
    {
        settled.tailSeconds = std::min (longestTailSeconds, std::max (t.reading.wantedSeconds, 2.0 * settled.tailSeconds));
        t = take();
    }
    if (t.reading.wantedSeconds > settled.tailSeconds)
        t.reading.stillChanging = true;

    auto recorded = std::make_shared<RecordedResponse>();
    recorded->settings = settings;
    recorded->settled = settled;
    recorded->fs = fs;
    recorded->startHz = startHz;
    recorded->endHz = endHz;
    recorded->H = H;
    recorded->latency = latency;
    recorded->preRinging = preRinging;
    recorded->channels = channels;
    recorded->rings = rings;
    recorded->ringOutSeconds = ringOutSeconds;
    recorded->moves = device.movesOverTime();
    recorded->freq = freq;
    recorded->take = std::move (t);
    return recorded;
}

FrequencyResponse readFrequencyResponse (const RecordedResponse& recorded, const JobControl* job)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto checkCancelled = [job]
    {
        if (job != nullptr && job->isCancelled())
            throw Cancelled();
    };
    const auto& settings = recorded.settings;
    const auto fs = recorded.fs;
    const auto startHz = recorded.startHz, endHz = recorded.endHz;
    const auto H = recorded.H;
    const auto latency = recorded.latency;
    const auto& freq = recorded.freq;
    const auto& t = recorded.take;
    const auto& reading = t.reading;

    // The delay beyond the reported latency goes back into the group delay, and into the phase
    // at the bins.
    const auto excess = static_cast<double> (t.D - latency);
    // The phase's whole turns are chosen at the first grid point from 1 kHz; for a delay beyond the
    // reported latency of more than 0.1 ms, lower, where that delay turns the phase by a tenth of a
    // turn (but not below the grid): a filter whose impulse rises slowly, its half-peak rise taken
    // for a delay, then moves the phase there by no more than 36°, and its own phase decides.
    const auto oneKilohertz = std::find_if (freq.begin(), freq.end(), [] (double f) { return f >= 1000.0; });
    auto anchorHz = oneKilohertz == freq.end() ? 0.0 : *oneKilohertz;
    if (anchorHz > 0.0 && excess != 0.0)
        anchorHz = std::clamp (0.1 * fs / std::abs (excess), freq.front(), anchorHz);

    // Three parts that need nothing of each other are read side by side: the linear response's
    // bins, what a linear device with this one's response would leave in the harmonics' windows
    // (only a device with memory can ring into them; order 1's part of the plan is all it needs),
    // and here the plan's higher orders and the harmonics.
    // The bins reach below the grid, down to where the sweep's band is whole (1.2 times its start):
    // a pointer just under the grid's first frequency reads the response there.
    const auto lowestBinHz = std::min (freq.front(), 1.2 * startHz);
    auto bins = std::async (std::launch::async, [&]
    {
        return linearBins (reading.response, reading.delaySeconds, reading.binHz, lowestBinHz, freq.back(), excess / fs, anchorHz);
    });
    auto ownRing = std::async (std::launch::async, [&]
    {
        return H > 1 && recorded.rings ? detail::linearDeviceResponse (*t.plan, t.h, t.D, t.recording.size(), recorded.ringOutSeconds) : std::vector<double>();
    });

    // Orders above the first are built for the take read, where it was one that might have been
    // played again.
    const auto plan = t.plan->ordersBuilt ? t.plan
                                          : detail::essPlanFor (fs, recorded.settled, H, latency, recorded.preRinging, recorded.channels, true, job);
    checkCancelled();

    const auto& recording = t.recording;
    const auto& h = t.h;
    const auto D = t.D;
    const auto fftSize = plan->fftSize;

    FrequencyResponse result;
    result.levelDb = settings.levelDb;
    result.sweepRate = plan->sweepRate;
    result.sweepSeconds = plan->sweepSeconds;
    result.startHz = startHz;
    result.endHz = endHz;
    result.harmonics = H;
    result.reportedLatency = latency;
    result.note = plan->note;
    result.measuredLatency = t.found;
    if (t.found < 0)
        result.note += (result.note.isEmpty() ? "" : "; ") + juce::String (noClearArrivalNote);

    // Each order's response relative to the input, at the harmonic's own frequency. The linear
    // response rings at the deconvolution's lower edge for longer than a short sweep leaves
    // between it and the harmonics' windows: what it leaves there is taken out before they are
    // read, or a plain gain would show harmonics at the bottom of the band.
    std::vector<Spectrum> responses ((size_t) H + 1), shownResponses ((size_t) H + 1);
    std::vector<std::vector<bool>> readAtArrival ((size_t) H + 1);
    std::vector<double> harmonicsOnly;
    if (H > 1)
    {
        harmonicsOnly = plan->linearPart (h, D);
        for (size_t i = 0; i < harmonicsOnly.size(); ++i)
            harmonicsOnly[i] = h[i] - harmonicsOnly[i];
    }
    // The linear order's is the reading's at the plan's bins.
    responses[1] = std::move (t.reading.atPlanBins);
    for (int k = 2; k <= H; ++k)
    {
        auto spectrum = plan->harmonicSpectrum (harmonicsOnly, k, D + plan->harmonicStart (k));
        const auto& reference = plan->references[(size_t) k];
        const auto threshold = plan->thresholds[(size_t) k];
        for (size_t b = 0; b < spectrum.size(); ++b)
            spectrum[b] = std::abs (reference[b]) > threshold ? spectrum[b] / reference[b] : Complex();
        // Of a device that rings no longer than the harmonic's arrival lasts, the harmonic is
        // shown as read over its arrival alone, where that holds all of an ideal device's: the
        // products folded back across the rest of the window stay out of it. A delayed curve's H4
        // of -50.33 dBc at 5 kHz (48 kHz) read 0.21 dB low over the whole window, which the folded
        // H5 crosses 0.1 s from the arrival, 32 dB under it; over the arrival it reads -50.33.
        // Below arrivalReadFromHz the arrival's slopes pass the neighbouring orders' spread (a band
        // split's even orders of nothing read -89 to -113 dBc at 220-480 Hz). What the harmonics are
        // judged by (the folds foretold, the floors) is still read over the whole window.
        const auto& arrivalReference = plan->arrivalReferences[(size_t) k];
        if (recorded.rings && ! recorded.moves && recorded.ringOutSeconds <= plan->arrivalHoldsSeconds (k) && ! arrivalReference.empty())
        {
            const auto arrival = plan->harmonicArrivalSpectrum (harmonicsOnly, k, D + plan->harmonicStart (k));
            auto shown = spectrum;
            std::vector<bool> atArrival (shown.size(), false);
            for (auto b = static_cast<size_t> (std::ceil (arrivalReadFromHz * static_cast<double> (plan->harmonicFftSize) / fs));
                 b < std::min (shown.size(), arrivalReference.size()); ++b)
                if (std::abs (reference[b]) > threshold
                    && std::abs (std::abs (arrivalReference[b]) / std::abs (reference[b]) - 1.0) < arrivalHoldsShare)
                {
                    shown[b] = arrival[b] / arrivalReference[b];
                    atArrival[b] = true;
                }
            shownResponses[(size_t) k] = std::move (shown);
            readAtArrival[(size_t) k] = std::move (atArrival);
        }
        responses[(size_t) k] = std::move (spectrum);
    }
    const auto binsPerHz = static_cast<double> (plan->harmonicFftSize) / fs;
    const auto at = [&] (int k, double f) { return valueAt (responses[(size_t) k], f, binsPerHz); };
    // What is shown of order k at f.
    const auto shownAt = [&] (int k, double f)
    { return valueAt (shownResponses[(size_t) k].empty() ? responses[(size_t) k] : shownResponses[(size_t) k], f, binsPerHz); };

    result.freq = freq;

    // The linear response over a window as long as the device rings, at bins as fine as its
    // narrowest feature: the grid, the bins and every reading of them come from it.
    result.windowSeconds = reading.windowSeconds;
    result.stillChanging = reading.stillChanging;
    result.bins = bins.get();
    if (reading.stillChanging)
        result.note += (result.note.isEmpty() ? "" : "; ") + stillChangingNote (result);
    // The grid is read from the bins, as the pointer and the charts read them: one figure at one
    // frequency. Stepping 1.2 % at a time, the grid could not follow the phase of a filter whose
    // impulse rises slowly, once that rise is taken out as a delay; and a notch 2 Hz wide delays
    // by far more at its bottom than the slope of the phase over neighbouring bins says.
    result.magnitudeDb.resize (gridPoints);
    result.phaseDeg.resize (gridPoints);
    result.groupDelayMs.resize (gridPoints);
    for (size_t j = 0; j < (size_t) gridPoints; ++j)
    {
        result.magnitudeDb[j] = result.bins->valueAt (ResponseValue::magnitude, freq[j]);
        result.phaseDeg[j] = result.bins->valueAt (ResponseValue::phase, freq[j]);
        result.groupDelayMs[j] = result.bins->valueAt (ResponseValue::groupDelay, freq[j]);
    }
    if (! reading.foldedNear.empty())
    {
        // Within 40 dB of the response, what lies there moves it by 0.1 dB or more.
        result.foldedDb.assign (gridPoints, nan);
        for (size_t j = 0; j < (size_t) gridPoints; ++j)
        {
            const auto b = std::min (reading.foldedNear.size() - 1, static_cast<size_t> (std::llround (freq[j] / reading.binHz)));
            const auto under = amplitudeToDb (reading.foldedNear[b]) - result.magnitudeDb[j];
            if (reading.foldedNear[b] > 0.0 && under >= -40.0)
                result.foldedDb[j] = under;
        }
    }

    // Harmonic distortion, on freq read as the fundamental's frequency. A reading is the device's
    // only where nothing of the measurement's own making can reach it: one that folded products in
    // its window could make is left out (aliased), and one that its neighbours' ringing, the
    // device's own linear response (a long ring cut at the end of the recording) or what its
    // window holds unexplained beside it leaves as much of lies under that floor. THD is left out
    // where what the orders left out could hold would move it by 0.2 dB, and is a bound where
    // those under the floor could.
    result.harmonicDbc.assign ((size_t) H - 1, std::vector<double> (gridPoints, nan));
    result.foldedDbc.assign ((size_t) H - 1, std::vector<double> (gridPoints, nan));
    result.floorDbc.assign ((size_t) H - 1, std::vector<double> (gridPoints, nan));
    result.thdDbc.assign (gridPoints, nan);
    result.thdFloorDb.assign (gridPoints, nan);
    const auto lim = highestHarmonicHz (endHz, fs);

    // What a linear device with this one's response would read in each order's window, at its
    // highest within a few bins: only a device with memory can ring into them.
    std::vector<double> linearOnly;
    std::vector<std::vector<double>> linearLeak ((size_t) H + 1);
    checkCancelled();
    if (H > 1 && recorded.rings)
    {
        linearOnly = ownRing.get();
        auto linearOnlyHarmonics = plan->linearPart (linearOnly, D);
        for (size_t i = 0; i < linearOnlyHarmonics.size(); ++i)
            linearOnlyHarmonics[i] = linearOnly[i] - linearOnlyHarmonics[i];
        for (int k = 2; k <= H; ++k)
        {
            const auto spectrum = plan->harmonicSpectrum (linearOnlyHarmonics, k, D + plan->harmonicStart (k));
            const auto& reference = plan->references[(size_t) k];
            std::vector<double> level (spectrum.size(), 0.0);
            for (size_t b = 0; b < spectrum.size(); ++b)
                if (std::abs (reference[b]) > plan->thresholds[(size_t) k])
                    level[b] = std::abs (spectrum[b] / reference[b]);
            // Over four times the bins the window resolves.
            const auto span = 4 * plan->harmonicFftSize / (size_t) std::max (1, plan->preWindow[(size_t) k] + plan->postWindow[(size_t) k]);
            linearLeak[(size_t) k] = spanMaxima (level, span);
        }
    }
    const auto linearLeakAt = [&] (int m, double hz)
    {
        const auto& leak = linearLeak[(size_t) m];
        const auto b = static_cast<size_t> (std::llround (hz * binsPerHz));
        return b < leak.size() ? leak[b] : 0.0;
    };

    checkCancelled();
    const auto unexplained = detail::foldedLevels (*plan, h, D, responses, recording, lim, linearOnly, ! recorded.rings && ! recorded.moves);
    // The most order m's away window holds unexplained from hz / spread to hz · spread.
    const auto unexplainedWithin = [&] (int m, double hz, double spread)
    {
        const auto& levels = unexplained[(size_t) m];
        if (levels.empty())
            return 0.0;
        const auto last = levels.size() - 1;
        const auto lo = std::min (last, static_cast<size_t> (std::floor (hz / spread * binsPerHz)));
        const auto hi = std::min (last, static_cast<size_t> (std::ceil (hz * spread * binsPerHz)));
        return *std::max_element (levels.begin() + static_cast<std::ptrdiff_t> (lo), levels.begin() + static_cast<std::ptrdiff_t> (hi) + 1);
    };
    // The span, as a ratio either side of a frequency, over which what crosses order m's own
    // arrival is hidden from it.
    const auto holeSpread = [&] (int m) { return std::exp (plan->awayHoleSeconds (m) / plan->sweepRate); };
    const auto unexplainedNear = [&] (int m, double hz) { return unexplainedWithin (m, hz, holeSpread (m)); };
    // Whether a read order's harmonic can fold into order m's window anywhere in the span that
    // unexplainedNear reads at hz: one folding just outside the window's own fundamentals still
    // leaves its skirt beside the arrival (a delayed curve's H3 beside its H2 at 9.8-10.6 kHz at
    // 44.1 kHz, 8 dB over the line).
    const auto aReadOrderFoldsNear = [&] (int m, double hz)
    {
        const auto spread = holeSpread (m);
        for (int order = 2; order <= H; ++order)
            for (const auto near : { hz / spread, hz, hz * spread })
                if (plan->foldedHarmonicReaches (m, near, order))
                    return true;
        return false;
    };
    // Within half an octave on either side, where the device moves by itself: its motion's
    // sidebands spread smoothly over the windows, stronger here and weaker there, and one that
    // lands on the harmonic's arrival is no harmonic either. The neighbouring orders' windows hold
    // them at the same frequency as well: in order m's own, all of them may pass for the leakage
    // of its neighbours' readings, which are the motion too.
    const auto motionNear = [&] (int m, double hz)
    {
        auto most = unexplainedWithin (m, hz, std::numbers::sqrt2);
        for (const auto beside : { m - 1, m + 1 })
            if (beside >= 2 && beside <= H)
                most = std::max (most, unexplainedWithin (beside, hz, std::numbers::sqrt2));
        return most;
    };
    // How loud the device's answer is, against the sweep played, over order m's window as the
    // sweep passes a fundamental of hz: the level its float arithmetic works at there. A device
    // that rings answers louder than its response at hz says: a comb still rings with every
    // resonance of the last second.
    std::vector<double> recordedEnergy (recording.size() + 1, 0.0), playedEnergy (plan->stimulus.size() + 1, 0.0);
    for (size_t i = 0; i < recording.size(); ++i)
        recordedEnergy[i + 1] = recordedEnergy[i] + recording[i] * recording[i];
    for (size_t i = 0; i < plan->stimulus.size(); ++i)
        playedEnergy[i + 1] = playedEnergy[i] + plan->stimulus[i] * plan->stimulus[i];
    const auto answerLevel = [&] (int m, double hz)
    {
        const auto passes = static_cast<double> (plan->preSamples) + std::log (hz / plan->startHz) * plan->sweepRate * fs;
        const auto between = [] (const std::vector<double>& energy, double from, double to)
        {
            const auto last = static_cast<double> (energy.size() - 1);
            const auto a = static_cast<size_t> (std::clamp (from, 0.0, last)), b = static_cast<size_t> (std::clamp (to, 0.0, last));
            return energy[b] - energy[a];
        };
        const auto from = passes - plan->preWindow[(size_t) m], to = passes + plan->postWindow[(size_t) m];
        const auto played = between (playedEnergy, from, to);
        return played > 0.0 ? std::sqrt (between (recordedEnergy, from + D, to + D) / played) : 0.0;
    };
    const auto floatNoiseAt = [&] (int m, double hz)
    { return floatNoiseShare * std::max ({ 1.0, std::abs (at (1, hz)), answerLevel (m, hz) }); };
    // What a float's arithmetic makes of any device there (140 dB under the tone).
    const auto arithmeticAt = [&] (int m, double hz) { return arithmeticShare / floatNoiseShare * floatNoiseAt (m, hz); };
    // Each order at its loudest in the top octave of the band, where it stands clear of what the
    // device's own linear response leaves in its window: what folds back is what the device makes
    // above Nyquist. What lies in the float noise folds no louder than it; of a device that moves
    // by itself, what the top octave holds may be its motion's sidebands, and no fold is foretold
    // from them. The octave ends at 0.94 of the sweep's top, a little under the readings' own: the
    // readings above it put the folds foretold for a band split's H9 at 1 kHz (48 kHz) at 19.4 dB
    // under it, where its window holds none.
    const auto topOfTheOctave = std::min (0.94 * endHz, lim);
    // A product folds where the curve makes it, and a filter after the curve passes it where it
    // lands: each order is taken against the device's linear response at its own frequency, and
    // what folds into a window against that response there (of a device without memory, the
    // fundamental's). An overdrive's low-pass takes 25-36 dB off its top octave; taken against
    // the fundamental, its corner's 300th orders, folding across its even windows at 105-147 Hz
    // (44.1 kHz) at -118 to -134 dBc, were foretold 35 dB under that and read as H4, H6 and H8.
    const auto landingAt = [&] (int m, double f) { return std::abs (at (1, recorded.rings ? m * f : f)); };
    struct TopOctaveReading
    {
        int order;
        double f, ratio; // its fundamental, and its level against what passes it where it lands
    };
    std::vector<TopOctaveReading> topOctave;
    std::vector<double> everyReading ((size_t) H + 1, 0.0);
    for (const auto f : freq)
    {
        if (recorded.moves || f < 1.2 * startHz || f > endHz || ! (std::abs (at (1, f)) > 0.0))
            continue;
        for (int m = 2; m <= H && m * f <= topOfTheOctave; ++m)
            if (const auto level = std::abs (at (m, m * f)), landing = landingAt (m, f);
                m * f >= 0.5 * topOfTheOctave && level > floatNoiseAt (m, f) && level > 10.0 * linearLeakAt (m, m * f) && landing > 0.0)
            {
                topOctave.push_back ({ m, f, level / landing });
                everyReading[(size_t) m] = std::max (everyReading[(size_t) m], level / landing);
            }
    }
    // A reading that a read order as loud folds into is that order's product, not its own order's
    // (an odd curve's H3 folding into its H2's window read as an H2 as loud), and one that its own
    // order's folded harmonic crosses is both.
    std::vector<double> loudest ((size_t) H + 1, 0.0);
    for (const auto& [m, f, ratio] : topOctave)
    {
        auto anotherFolds = false;
        for (int order = 2; order <= H && ! anotherFolds; ++order)
            anotherFolds = plan->foldedHarmonicReaches (m, m * f, order) && (order == m || everyReading[(size_t) order] >= ratio);
        if (! anotherFolds)
            loudest[(size_t) m] = std::max (loudest[(size_t) m], ratio);
    }
    const detail::OrdersBeyond beyond (*plan, loudest);
    // The device's noise and the errors of its float arithmetic as order m's window passes them,
    // at its frequency hz, against the input as its response is.
    const detail::RestNoise noise (recording, plan->preSamples, fs);
    // The power the deconvolution passes a noise at hz with.
    const auto inversePower = [&] (double hz)
    { return std::norm (plan->inverse[std::min (plan->inverse.size() - 1, (size_t) std::llround (hz * static_cast<double> (fftSize) / fs))]); };
    const auto noiseIn = [&] (int m, double hz)
    {
        const auto& reference = plan->references[(size_t) m];
        const auto b = static_cast<size_t> (std::llround (hz * binsPerHz));
        if (b >= reference.size() || ! (std::abs (reference[b]) > 0.0))
            return 0.0;
        return std::sqrt (plan->awayEnergy[(size_t) m] * inversePower (hz) * noise.at (hz)) / std::abs (reference[b]);
    };
    // Where order m is shown as read over its arrival at hz (and at the bins on either side, which
    // the reading interpolates between): the noise in the arrival alone; otherwise -1.
    const auto arrivalNoiseIn = [&] (int m, double hz)
    {
        const auto& atArrival = readAtArrival[(size_t) m];
        const auto b = static_cast<size_t> (std::llround (hz * binsPerHz));
        if (b >= atArrival.size() || ! atArrival[b] || b + 1 >= atArrival.size() || ! atArrival[b + 1] || b == 0 || ! atArrival[b - 1])
            return -1.0;
        return std::sqrt (plan->arrivalEnergy[(size_t) m] * inversePower (hz) * noise.scatterAt (hz))
               / std::abs (plan->arrivalReferences[(size_t) m][b]);
    };
    // What the orders beside order m, and those two away, leave in its window at its frequency
    // hz: their responses there through the ring of an ideal device's. A polynomial's H3 of
    // -48 dBc, two windows on, read as an H5 of -139.5 dBc at 20 Hz.
    const auto neighbourRing = [&] (int m, double hz)
    {
        const auto& leaks = plan->windowLeaks[(size_t) m];
        const auto b = static_cast<size_t> (std::llround (hz * binsPerHz));
        double power = 0.0;
        for (const auto& [order, leak] : { std::pair { m - 1, &leaks.below }, std::pair { m + 1, &leaks.above },
                                           std::pair { m - 2, &leaks.twoBelow }, std::pair { m + 2, &leaks.twoAbove } })
            if (b < leak->size())
                power += std::norm (at (order, hz)) * (*leak)[b] * (*leak)[b];
        return std::sqrt (power);
    };
    // How far off each reading left out or under the floor may be, by order and fundamental (0
    // where it is shown): anything from nothing to its floor, or to what folded. The Hammerstein
    // branches rest on them.
    std::vector<std::vector<double>> leftOutBy ((size_t) H + 1, std::vector<double> (gridPoints, 0.0));
    // Of a device with memory or motion, what folds is foretold only roughly.
    const auto foldsForetoldRoughly = recorded.rings || recorded.moves;
    const auto reachShare = foldsForetoldRoughly ? foldedReachShareWithMemory : foldedReachShare;
    for (size_t j = 0; j < (size_t) gridPoints; ++j)
    {
        const auto f = freq[j];
        if (f < 1.2 * startHz || f > endHz)
            continue;
        const auto fundamental = std::abs (at (1, f));
        if (fundamental == 0.0)
            continue;

        double kept = 0.0, leftOut = 0.0, under = 0.0;
        bool measured = false;
        for (int m = 2; m <= H && m * f <= lim; ++m)
        {
            const auto level = std::abs (shownAt (m, m * f));
            const auto dbc = amplitudeToDb (level / fundamental);
            measured = true;
            // The float noise is judged against the level the arithmetic works at: the louder of
            // the sweep played (1, relative to the input) and its answer.
            const auto floatNoise = floatNoiseAt (m, f);
            if (! (level > floatNoise))
            {
                // The float noise of the arithmetic: no line, and none a product could make.
                result.harmonicDbc[(size_t) m - 2][j] = isFloatNoise (dbc) ? dbc : noLevelDb;
                continue;
            }
            // Any order's folded harmonic that can lie in the window (known from the frequency, the
            // orders and the rate; its own order's too, folded from near the top of the band: a
            // polynomial's H2 of -104 dBc stood under floors of up to -95 dBc at 8.8-10.1 kHz at
            // 44.1 kHz, where its own fold crosses it), as loud as that order reads in the top
            // octave or, past the orders read, as loud as they say it can be, makes the reading
            // within 34 dB of it: a product crossing the harmonic's own arrival moves it by 0.2 dB
            // there (within 20 dB for a device with memory or motion, whose folds are foretold only
            // roughly). Of a device with memory or motion, where the reading stands 20 dB over what
            // could fold there, the take has its say (a filter after its curve may take more off
            // above Nyquist than in the top octave): a product leaves beside the arrival at least a
            // ninth of the power it leaves at it (as measured on hard curves), so one that leaves
            // less there is no louder than three times that. Nearer than that, the reading itself
            // may be what folded.
            const auto landing = landingAt (m, f);
            auto predicted = beyond.reaching (m, m * f) * landing;
            for (int order = 2; order <= H; ++order)
                if (plan->foldedHarmonicReaches (m, m * f, order))
                    predicted = std::max (predicted, loudest[(size_t) order] * landing);
            auto foldedLevel = predicted;
            // What the window holds beside the arrival is a product only where one can be there: a
            // read order folding into it, or the orders beyond foretold within 40 dB of it. Beside
            // an overdrive's H2 at 31-100 Hz its window held -60 to -82 dBc, where only its 290th
            // orders and up land, foretold at -122 to -145 dBc.
            const auto productBeside = [&] (double beside)
            { return predicted > floatNoise && (beside <= 100.0 * predicted || aReadOrderFoldsNear (m, m * f)); };
            // A device without memory rings into no window and has no filter after its curve: what
            // its top octave makes is what folds, and where any order can fold into this window,
            // what the window holds unexplained beside the arrival is folded too, and may be three
            // times as loud at it. A hard clip's products, falling only as 1/order, reach further
            // than the orders read say: they once moved its odd lines by up to 0.7 dB, and at
            // 96 kHz its 1400th orders, crossing H2's arrival with nothing beside it that its own
            // leakage did not explain, read as H2 at -73 dBc.
            if (foldsForetoldRoughly)
            {
                const auto beside = unexplainedNear (m, m * f);
                if (level > 10.0 * foldedLevel)
                    foldedLevel = std::min (foldedLevel, 3.0 * beside);
                // Where a product can fold into the window, what the window holds unexplained
                // beside the arrival is that product, however far under it the orders read
                // foretold it (a delayed curve's H5, folding into its H4 at 5 kHz at 44.1 kHz, lay
                // 8 dB over what its top octave foretold): the reading is aliased by it, not under
                // a floor. A device that moves holds its motion there.
                if (! recorded.moves && productBeside (beside))
                    foldedLevel = std::max (foldedLevel, beside);
            }
            else if (const auto beside = unexplainedNear (m, m * f); productBeside (beside))
                foldedLevel = std::max (foldedLevel, 3.0 * beside);
            // A fold no louder than what the arithmetic makes cannot be told from it on a reading
            // no louder either: tanh:20 at -12 dBFS read H2 "aliased" at 65-90 Hz, folds foretold
            // at -137 to -130 dBc where only its 240th orders land. Of a device whose folds are
            // foretold only roughly, one foretold that low is told from no line at all: a band
            // split's H9 of -123 to -134 dBc at 170-215 Hz (48 kHz), under folds foretold at -143
            // to -138 dBc, reads within 0.14 dB of a plain transform. Without memory a hard curve's
            // products reach further than foretold: a clip's 1400th orders, foretold at -99 dBc,
            // read -77 dBc as its H2 at 57 Hz (96 kHz).
            const auto arithmetic = arithmeticAt (m, f);
            if (! (foldedLevel > floatNoise && foldedLevel * foldedLevel >= reachShare * level * level)
                || (foldedLevel <= arithmetic && (foldsForetoldRoughly || level <= arithmetic)))
                foldedLevel = 0.0;

            // What the window holds beside the harmonic that neither noise nor the sweep's own
            // leakage explains: the ring of a neighbour with memory, say. What lies beside the
            // harmonic's arrival lies at it too.
            // The noise scatters a reading within 20 dB of it by 0.1 dB and more.
            const auto arrivalNoise = arrivalNoiseIn (m, m * f);
            const auto noiseFloor = noiseIn (m, m * f);
            const auto noisy = arrivalNoise >= 0.0 ? arrivalNoise * arrivalNoise >= arrivalNoiseShare * level * level
                                                   : noiseFloor * noiseFloor >= noiseShare * level * level;
            auto leak = std::max ({ linearLeakAt (m, m * f), recorded.moves ? motionNear (m, m * f) : unexplainedNear (m, m * f),
                                    arrivalNoise >= 0.0 ? noiseReach * arrivalNoise : (noisy ? noiseFloor : 0.0) });
            auto underIt = noisy || leak * leak >= 0.01 * level * level;
            // The neighbours' ring, foretold only roughly.
            if (const auto ringing = neighbourRing (m, m * f); ringing * ringing >= ringShare * level * level)
            {
                underIt = true;
                leak = std::max (leak, ringUnderstated * ringing);
            }
            // A reading no louder than what a float's arithmetic makes of any device (140 dB under
            // the tone) lies under that, whatever else puts it under a floor too: a hammer's H4 of
            // nothing read -142 dBc at 20 Hz at 96 and 192 kHz, and a polynomial's H2 of -138.4 dBc,
            // under its neighbour's ring, read -142.3 dBc at 47.5 Hz, its floor 1.2 dB under it.
            if (level <= arithmetic)
            {
                underIt = true;
                leak = std::max (leak, arithmetic);
            }
            // A gap says what leaves it out: a fold foretold under the floor its window holds is
            // not it (tanh:20's H2 at 66-106 Hz, at -12 dBFS, where its window held -63 to -75 dBc
            // beside the arrival, was "aliased" by its 240th orders, foretold at -137 to -125 dBc).
            if (foldedLevel > 0.0 && ! (underIt && leak > foldedLevel))
            {
                result.foldedDbc[(size_t) m - 2][j] = amplitudeToDb (foldedLevel / fundamental);
                leftOut += level * level + foldedLevel * foldedLevel;
                leftOutBy[(size_t) m][j] = std::max (level, foldedLevel);
            }
            else if (underIt)
            {
                // The device's own linear response, its neighbours' ringing, what the window holds
                // beside it or the arithmetic leaves as much in the window: the harmonic can be no
                // louder than the two together.
                result.floorDbc[(size_t) m - 2][j] = amplitudeToDb ((level + leak) / fundamental);
                under += (level + leak) * (level + leak);
                leftOutBy[(size_t) m][j] = std::max (level, leak);
            }
            else
            {
                result.harmonicDbc[(size_t) m - 2][j] = dbc;
                kept += level * level;
            }
        }
        if (! measured || leftOut > thdLeftOutShare * kept)
            continue;
        // Of the float noise alone, the THD is the float noise too.
        if (under > 0.01 * kept)
            result.thdFloorDb[j] = amplitudeToDb (std::sqrt (kept + under) / fundamental);
        else
            result.thdDbc[j] = amplitudeToDb (std::sqrt (kept) / fundamental);
    }

    // How far off the harmonics left order m's reading beside a fundamental of hz: at the grid
    // points on either side of it, where their curve has a gap (0 where it has none).
    const auto leftOutBeside = [&] (int m, double hz)
    {
        const auto above = static_cast<size_t> (std::upper_bound (freq.begin(), freq.end(), hz) - freq.begin());
        const auto& row = leftOutBy[(size_t) m];
        return std::max (above < row.size() ? row[above] : 0.0, above > 0 && above - 1 < row.size() ? row[above - 1] : 0.0);
    };
    // Whether order m reads the float noise at the grid points on either side of a fundamental of
    // hz: between two readings of nothing, what its response holds is no line either (tanh:20 at
    // -6 dBFS showed a branch 8 of -139.6 dB at 4.17 kHz, its H8 of 521 Hz read between two of
    // nothing, with folds of -64 dBc a grid point further on).
    const auto nothingBeside = [&] (int m, double hz)
    {
        const auto above = static_cast<size_t> (std::upper_bound (freq.begin(), freq.end(), hz) - freq.begin());
        const auto& row = result.harmonicDbc[(size_t) m - 2];
        return above > 0 && above < row.size() && isFloatNoise (row[above]) && isFloatNoise (row[above - 1]);
    };

    // How far off order m's response at hz may be (0 where it is known): anything from nothing to
    // what may lie in its window where the device's own linear response (a long ring cut at the
    // end of the recording) leaves within 20 dB as much there, or a float's arithmetic makes as
    // much of any device (a reading in the float noise is none, and adds nothing); below the grid,
    // where no harmonic is read, where its neighbours' ringing (foretold roughly) or what its
    // window holds beside the arrival (which may be three times as loud at it) comes within 20 dB,
    // as a harmonic's reading on the grid (x + 1e-4x² + x³ at -12 dBFS showed branches 6 to 9,
    // which it has none of, at -115 to -139 dB at 110-118 Hz, its H7 to H9 of 12-16 Hz beside
    // 20-40 dB more than they read); on the grid, as far as the harmonics left it out beside. Of
    // a device that moves by itself, a reading below the grid is never known to be no motion: the
    // sweep's start leaves its windows there nothing to tell it by (a slow tremolo's branch 9
    // stood at -131 dB at 109 Hz).
    const auto readingOff = [&] (int m, double hz)
    {
        if (m < 2)
            return 0.0;
        const auto level = std::abs (at (m, hz));
        const auto fundamentalHz = hz / m;
        const auto heard = level > floatNoiseAt (m, fundamentalHz);
        double most = 0.0;
        if (const auto leak = linearLeakAt (m, hz); leak * leak > 0.01 * level * level)
            most = leak;
        if (const auto arithmetic = arithmeticAt (m, fundamentalHz); heard && level <= arithmetic)
            most = std::max (most, arithmetic);
        if (fundamentalHz < freq.front())
        {
            if (recorded.moves)
                return std::numeric_limits<double>::infinity();
            if (const auto ringing = neighbourRing (m, hz); ringing * ringing > 0.01 * level * level)
                most = std::max (most, ringUnderstated * ringing);
            if (const auto beside = unexplainedNear (m, hz); heard && beside * beside >= 0.01 * level * level)
                most = std::max (most, 3.0 * beside);
        }
        else
        {
            most = std::max (most, leftOutBeside (m, fundamentalHz));
        }
        return most > 0.0 ? std::max (most, level) : 0.0;
    };

    // Hammerstein kernels, on freq read as the output frequency: solve the triangular system of
    // how each power of the input feeds each harmonic, from the top order down. Kernel n is made
    // of the readings of orders n, n + 2 ... at f, each the harmonic of a fundamental of f / order,
    // and may be as far off as they may be, each through what its kernel adds to order n: a
    // branch is left out where that could move it 0.2 dB, not wherever a reading it rests on is
    // (the delayed asymmetric curve's branches 2 and 4, as flat at 131-297 Hz as at 1 kHz, were
    // left out there wherever one of its higher readings was).
    result.hammersteinDb.assign ((size_t) H, std::vector<double> (gridPoints, nan));
    const auto A = plan->gain;
    for (size_t j = 0; j < (size_t) gridPoints; ++j)
    {
        const auto f = freq[j];
        if (f < H * 1.2 * startHz || f > lim)
            continue;

        // A harmonic in the float noise is no line: it adds nothing to a kernel (the higher
        // kernels' readings would otherwise come back many times over in the lower ones).
        const auto line = [&] (int n)
        {
            const auto value = shownAt (n, f);
            return n == 1 || (std::abs (value) > floatNoiseAt (n, f / n) && ! nothingBeside (n, f / n)) ? value : Complex();
        };
        std::vector<Complex> kernels ((size_t) H + 1);
        std::vector<double> kernelsOff ((size_t) H + 1, 0.0);
        // The linear reading has no bound of its own: where what leaves a harmonic's reading out
        // is folded products, they reach the linear window as well (the delayed asymmetric
        // curve's linear response scatters by 1 dB at 14 kHz), so the linear branch is left out
        // wherever an odd order's reading it rests on is.
        bool linearRestsOnAGap = false;
        for (int n = H; n >= 1; --n)
        {
            auto remainder = line (n);
            auto off = readingOff (n, f);
            linearRestsOnAGap = linearRestsOnAGap || (n % 2 == 1 && off > 0.0);
            for (int p = n + 2; p <= H; p += 2)
            {
                const auto feed = harmonicFromPower (n, p, A);
                remainder -= feed * kernels[(size_t) p];
                off += std::abs (feed) * kernelsOff[(size_t) p];
            }
            kernels[(size_t) n] = remainder / harmonicFromPower (n, n, A);
            kernelsOff[(size_t) n] = off / std::abs (harmonicFromPower (n, n, A));
        }
        for (int n = linearRestsOnAGap ? 2 : 1; n <= H; ++n)
        {
            const auto own = std::abs (harmonicFromPower (n, n, A));
            const auto branch = own * std::abs (kernels[(size_t) n]), off = own * kernelsOff[(size_t) n];
            if (! (off > 0.0 && off * off >= branchReachShare * branch * branch))
                result.hammersteinDb[(size_t) n - 1][j] = amplitudeToDb (branch);
        }
    }

    const auto twoMilliseconds = static_cast<int> (0.002 * fs);
    const auto halfFft = static_cast<int> (fftSize / 2);
    if (settings.impulseSeconds > 0.0)
    {
        // Always 2 ms before the delay, taken round the end of the circular response where the
        // delay is shorter: a band-limited impulse spreads either side of its peak, and a decay
        // measured against half of it would read its echoes louder than they are.
        const auto s = D - twoMilliseconds;
        const auto e = std::min (D + static_cast<int> (settings.impulseSeconds * fs), halfFft);
        for (auto i = s; i < e; ++i)
            result.decayResponse.push_back (h[(size_t) ((i + static_cast<int> (fftSize)) % static_cast<int> (fftSize))]);
        result.decayPeak = D - s;
    }

    const auto s = std::max (0, D - twoMilliseconds);
    const auto e = std::min (D + static_cast<int> (0.02 * fs), halfFft);
    for (int i = s; i < e; ++i)
    {
        result.impulseMs.push_back (i * 1000.0 / fs);
        result.impulse.push_back (h[(size_t) i]);
    }

    return result;
}

FrequencyResponse measureFrequencyResponse (Device& device, const SweepSettings& settings, int channel)
{
    return readFrequencyResponse (*recordFrequencyResponse (device, settings, channel));
}

double highestHarmonicHz (double endHz, double sampleRate)
{
    // The sweep plays at its full level up to endHz, and a stepped sine reads a line that close
    // to it: a 48 kHz sweep's H4 of 5.3 kHz (21.2 kHz, under its top of 22 kHz) is read.
    return std::min (0.97 * endHz, 0.92 * sampleRate / 2.0);
}

const std::vector<double>& gridValues (const FrequencyResponse& response, ResponseValue which)
{
    if (which == ResponseValue::phase)
        return response.phaseDeg;
    if (which == ResponseValue::groupDelay)
        return response.groupDelayMs;
    return response.magnitudeDb;
}

void drawnResponse (const FrequencyResponse& response, ResponseValue which, std::vector<double>& hz,
                    std::vector<double>& values)
{
    if (response.bins != nullptr)
    {
        response.bins->drawn (which, 20.0, 20000.0, drawnColumns, hz, values);
        return;
    }
    const auto& grid = gridValues (response, which);
    const auto n = std::min (response.freq.size(), grid.size());
    hz.assign (response.freq.begin(), response.freq.begin() + static_cast<std::ptrdiff_t> (n));
    values.assign (grid.begin(), grid.begin() + static_cast<std::ptrdiff_t> (n));
}

juce::String stillChangingNote (const FrequencyResponse& response)
{
    const auto binHz = response.bins != nullptr ? response.bins->binHz : 0.0;
    return "still changing when read over " + juce::String (response.windowSeconds, 1) + " s in bins of "
           + juce::String (binHz, binHz < 0.1 ? 3 : 2) + " Hz, the most the bench reads: what rings longer or is narrower reads shallower";
}

juce::String aliasedReadings (const std::vector<std::vector<double>>& foldedDbc, bool thdLeftOut)
{
    juce::StringArray readings;
    for (size_t k = 0; k < foldedDbc.size(); ++k)
        if (std::any_of (foldedDbc[k].begin(), foldedDbc[k].end(), [] (double v) { return std::isfinite (v); }))
            readings.add ("H" + juce::String (static_cast<int> (k) + 2));
    if (thdLeftOut)
        readings.add ("THD");
    if (readings.isEmpty())
        return {};

    auto list = readings[0];
    for (int i = 1; i < readings.size(); ++i)
        list << (i + 1 == readings.size() ? " and " : ", ") << readings[i];
    return list;
}

juce::String aliasingNote (const FrequencyResponse& response)
{
    // THD is left out for aliasing where some order's reading was, and it is not there.
    auto thdLeftOut = false;
    for (size_t j = 0; j < response.thdDbc.size() && ! thdLeftOut; ++j)
        for (const auto& folded : response.foldedDbc)
            if (j < folded.size() && std::isfinite (folded[j]) && std::isnan (response.thdDbc[j]))
                thdLeftOut = true;

    const auto readings = aliasedReadings (response.foldedDbc, thdLeftOut);
    if (readings.isEmpty())
        return {};
    return readings + " left out where aliasing falls in " + (readings.contains (" ") ? "their windows" : "its window");
}

juce::String underFloorNote (const juce::String& readings)
{
    if (readings.isEmpty())
        return {};
    return readings + " under the floor where " + (readings.contains (" ") ? "they have gaps" : "it has gaps");
}

juce::String underFloorNote (const FrequencyResponse& response)
{
    const auto thdUnder = std::any_of (response.thdFloorDb.begin(), response.thdFloorDb.end(), [] (double db) { return std::isfinite (db); });
    return underFloorNote (aliasedReadings (response.floorDbc, thdUnder));
}

juce::String branchesUnderFloorNote (const FrequencyResponse& response)
{
    return underFloorNote (response).isEmpty() ? juce::String()
                                               : "Branches left out where the harmonics they rest on lie under the floor";
}

juce::String thdName (int highestOrder)
{
    if (highestOrder < 2)
        return "THD";
    return highestOrder == 2 ? juce::String ("THD H2") : "THD H2-H" + juce::String (highestOrder);
}

juce::String thdName (const FrequencyResponse& response)
{
    return thdName (static_cast<int> (response.harmonicDbc.size()) + 1);
}

std::vector<std::vector<double>> distortionBranches (const FrequencyResponse& response)
{
    if (response.hammersteinDb.empty())
        return {};
    return { response.hammersteinDb.begin() + 1, response.hammersteinDb.end() };
}

juce::String branchesAliasingNote (const FrequencyResponse& response)
{
    return aliasingNote (response).isEmpty() ? juce::String()
                                              : "Branches left out where aliasing falls in the windows of the harmonics they rest on";
}

namespace
{
// Whether some reading was left out for what lies above the float noise: aliasing or a floor.
bool leftOutAboveFloatNoise (const FrequencyResponse& response)
{
    const auto finite = [] (const std::vector<std::vector<double>>& rows)
    {
        return std::any_of (rows.begin(), rows.end(),
                            [] (const auto& row) { return std::any_of (row.begin(), row.end(), [] (double v) { return std::isfinite (v); }); });
    };
    return finite (response.foldedDbc) || finite (response.floorDbc);
}
} // namespace

juce::String harmonicsFloatNoiseText (const FrequencyResponse& response)
{
    return leftOutAboveFloatNoise (response) ? juce::String() : floatNoiseText ("Harmonics", response.harmonicDbc, "dBc", "frequency");
}

juce::String branchesFloatNoiseText (const FrequencyResponse& response)
{
    return leftOutAboveFloatNoise (response) ? juce::String() : floatNoiseText ("Branches", distortionBranches (response), "dBc", "frequency");
}
} // namespace trelka

#include "engine/EssPlan.h"

#include "engine/Fft.h"
#include "engine/PowerOfTwo.h"
#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <numbers>

namespace trelka
{
double sweepBandWeight (double f, double startHz, double endHz, double limit)
{
    const auto lo = startHz / 1.5;
    const auto hi = std::min (1.05 * endHz, limit);
    if (f <= lo || f >= hi)
        return 0.0;
    if (f < startHz)
        return 0.5 - 0.5 * std::cos (std::numbers::pi * std::log (f / lo) / std::log (startHz / lo));
    if (f > endHz)
        return 0.5 + 0.5 * std::cos (std::numbers::pi * (f - endHz) / (hi - endHz));
    return 1.0;
}

std::complex<double> harmonicFromPower (int k, int n, double amplitude)
{
    if (n < k || (n - k) % 2 != 0)
        return 0.0;

    const auto upper = (n + k) / 2;
    double binomial = 1.0;
    for (int j = 1; j <= upper; ++j)
        binomial *= static_cast<double> (n - upper + j) / j;

    // (1/(2i))^n by repeated multiplication: exact where a complex pow would round.
    const std::complex<double> oneOverTwoI (0.0, -0.5);
    std::complex<double> power = 1.0;
    for (int j = 0; j < n; ++j)
        power *= oneOverTwoI;

    const auto sign = ((n - k) / 2) % 2 == 0 ? 1.0 : -1.0;
    return std::complex<double> (0.0, 2.0) * power * binomial * sign * std::pow (amplitude, n - 1);
}

namespace detail
{
namespace
{
std::mutex planCacheLock;

size_t wrap (long index, size_t size)
{
    const auto n = static_cast<long> (size);
    return static_cast<size_t> (((index % n) + n) % n);
}

bool sameKeys (const EssPlan& plan, double sampleRate, const SweepSettings& settings,
               int harmonics, int latency, int preRinging, int channels)
{
    // Compared as doubles on purpose: a NaN never matches, so it never reuses a plan.
    return plan.sampleRate == sampleRate
        && plan.startHz == settings.startHz
        && plan.endHz == settings.endHz
        && plan.seconds == settings.seconds
        && plan.levelDb == settings.levelDb
        && plan.preSilenceSeconds == settings.preSilenceSeconds
        && plan.tailSeconds == settings.tailSeconds
        && plan.minWindowSeconds == settings.minWindowSeconds
        && plan.harmonics == harmonics
        && plan.latency == latency
        && plan.preRinging == preRinging
        && plan.channels == channels
        && plan.keepPreRinging == settings.keepPreRinging;
}

// The sweep rate the harmonics' windows and the pre-ringing need, with the reason it is needed.
std::pair<double, juce::String> shortestSweepRate (double sampleRate, const SweepSettings& settings,
                                                   int harmonics, int preRinging)
{
    double rate = 0.0;
    juce::String reason;
    if (harmonics >= 2)
    {
        rate = settings.minWindowSeconds / (0.6 * std::log (harmonics / (harmonics - 1.0)));
        reason = "each harmonic's response fits its window";
    }
    if (settings.keepPreRinging && preRinging > 0)
    {
        const auto preRingingRate = (preRinging / sampleRate + 0.002) / (0.4 * std::log (2.0));
        if (preRingingRate > rate)
        {
            rate = preRingingRate;
            reason = "the response keeps its pre-ringing";
        }
    }
    return { rate, reason };
}

// The harmonic's own response, as the away window leaves it out: 2 ms before its peak for an
// oversampling filter's pre-ringing, 20 ms after it for an equaliser's or a cabinet's ring, with
// slopes of 5 ms on either side.
constexpr double holeBeforeSeconds = 0.002;
constexpr double holeAfterSeconds = 0.02;
constexpr double holeSlopeSeconds = 0.005;

struct Hole
{
    int before, after, slope; // samples
};

Hole holeOf (const EssPlan& plan, int k)
{
    const auto fs = plan.sampleRate;
    return { std::min (plan.preWindow[(size_t) k] / 2, static_cast<int> (holeBeforeSeconds * fs)),
             std::min (plan.postWindow[(size_t) k] / 2, static_cast<int> (holeAfterSeconds * fs)),
             std::max (1, static_cast<int> (holeSlopeSeconds * fs)) };
}

// A raised-cosine bump at sample i from the peak: 1 over the hole, falling to 0 over its slopes.
double holeBump (const Hole& hole, int i)
{
    // Distance beyond the hole, in samples: 0 inside it.
    const auto beyond = i < -hole.before ? -hole.before - i : (i > hole.after ? i - hole.after : 0);
    return beyond >= hole.slope ? 0.0 : 0.5 + 0.5 * std::cos (std::numbers::pi * beyond / hole.slope);
}

// Order k's window at sample i from its peak (i from -preWindow to postWindow - 1): a raised cosine
// over the pre-window, flat, and a falling raised cosine over the last 30 % (at least 16 samples).
// With a hole, 1 minus a raised-cosine bump that is 1 over the hole and falls to 0 over the slopes
// (the bump itself, `within` the hole). Its rise over `pre` samples instead of the pre-window
// where that is given.
double windowWeight (const EssPlan& plan, int k, int i, const Hole* hole, int pre = 0, bool within = false)
{
    const auto c = pre > 0 ? pre : plan.preWindow[(size_t) k];
    const auto p = plan.postWindow[(size_t) k];
    const auto taper = std::max (16, static_cast<int> (0.3 * p));
    double g = 1.0;
    if (i < 0)
        g = 0.5 - 0.5 * std::cos (std::numbers::pi * (i + c) / c);
    else if (i >= p - taper)
        g = 0.5 + 0.5 * std::cos (std::numbers::pi * (i - (p - taper)) / taper);
    if (hole == nullptr)
        return g;

    return g * (within ? holeBump (*hole, i) : 1.0 - holeBump (*hole, i));
}

// In harmonicFftSize points, or n when that is given.
std::vector<std::complex<double>> windowedSpectrum (const EssPlan& plan, const std::vector<double>& response, int k,
                                                    long peak, const Hole* hole, bool timeWeighted = false, size_t n = 0, int pre = 0,
                                                    bool withinHole = false)
{
    if (n == 0)
        n = plan.harmonicFftSize;
    std::vector<double> buffer (n, 0.0);
    for (int i = pre > 0 ? -pre : -plan.preWindow[(size_t) k]; i < plan.postWindow[(size_t) k]; ++i)
        buffer[wrap (i, n)] = windowWeight (plan, k, i, hole, pre, withinHole) * response[wrap (peak + i, plan.fftSize)] * (timeWeighted ? i : 1);
    return forwardRealFft (buffer, n);
}

// |spectrum| / |reference| per bin, 0 where the reference lies under its threshold.
std::vector<float> relativeToReference (const std::vector<std::complex<double>>& spectrum,
                                        const std::vector<std::complex<double>>& reference, double threshold)
{
    std::vector<float> relative (spectrum.size(), 0.0f);
    for (size_t b = 0; b < spectrum.size() && b < reference.size(); ++b)
        if (std::abs (reference[b]) > threshold)
            relative[b] = static_cast<float> (std::abs (spectrum[b]) / std::abs (reference[b]));
    return relative;
}

// Order 1's window of a deconvolved response, left where it lies in the fftSize samples.
std::vector<double> linearWindow (const EssPlan& plan, const std::vector<double>& response, long peak)
{
    std::vector<double> windowed (plan.fftSize, 0.0);
    for (int i = -plan.preWindow[1]; i < plan.postWindow[1]; ++i)
    {
        const auto at = wrap (peak + i, plan.fftSize);
        windowed[at] = windowWeight (plan, 1, i, nullptr) * response[at];
    }
    return windowed;
}

// What the deconvolution passes over what order 1's window holds of it, for the ideal device: 0
// where the window holds under 0.001 of its largest, as the references' thresholds have it.
std::vector<std::complex<double>> linearRestoreOf (const EssPlan& plan, const std::vector<std::complex<double>>& stimulusSpectrum,
                                                   const std::vector<double>& deconvolvedStimulus)
{
    const auto windowed = forwardRealFft (linearWindow (plan, deconvolvedStimulus, 0), plan.fftSize);
    double largest = 0.0;
    for (const auto& bin : windowed)
        largest = std::max (largest, std::abs (bin));
    std::vector<std::complex<double>> restore (windowed.size());
    for (size_t b = 0; b < windowed.size(); ++b)
        if (std::abs (windowed[b]) > 0.001 * largest)
            restore[b] = std::real (stimulusSpectrum[b] * plan.inverse[b]) / windowed[b];
    return restore;
}

// Two decimals, halves rounded away from zero.
juce::String twoDecimals (double value)
{
    return juce::String (std::round (value * 100.0) / 100.0, 2);
}
} // namespace

std::vector<double> EssPlan::deconvolve (const std::vector<double>& recording) const
{
    auto spectrum = forwardRealFft (recording, fftSize);
    for (size_t b = 0; b < spectrum.size(); ++b)
        spectrum[b] *= inverse[b];
    std::vector<double> response (fftSize);
    realFftFor (fftSize).inverse (spectrum.data(), response.data());
    return response;
}

std::vector<double> EssPlan::linearPart (const std::vector<double>& response, long peak) const
{
    auto spectrum = forwardRealFft (linearWindow (*this, response, peak), fftSize);
    for (size_t b = 0; b < spectrum.size(); ++b)
        spectrum[b] *= linearRestore[b];
    std::vector<double> part (fftSize);
    realFftFor (fftSize).inverse (spectrum.data(), part.data());
    return part;
}

std::vector<double> EssPlan::deconvolvedResponseOf (const std::vector<double>& impulse) const
{
    auto spectrum = forwardRealFft (impulse, fftSize);
    const auto own = forwardRealFft (ownResponse, fftSize);
    for (size_t b = 0; b < spectrum.size(); ++b)
        spectrum[b] *= own[b];
    std::vector<double> response (fftSize);
    realFftFor (fftSize).inverse (spectrum.data(), response.data());
    return response;
}

std::vector<std::complex<double>> EssPlan::harmonicSpectrum (const std::vector<double>& response, int k, long peak) const
{
    return windowedSpectrum (*this, response, k, peak, nullptr);
}

std::vector<std::complex<double>> EssPlan::linearSpectrum (const std::vector<double>& response, long peak, size_t n, bool timeWeighted,
                                                           int pre) const
{
    return windowedSpectrum (*this, response, 1, peak, nullptr, timeWeighted, n, pre);
}

std::vector<std::complex<double>> EssPlan::awaySpectrum (const std::vector<double>& response, int k, long peak) const
{
    const auto hole = holeOf (*this, k);
    return windowedSpectrum (*this, response, k, peak, &hole);
}

std::vector<std::complex<double>> EssPlan::arrivalSpectrum (const std::vector<double>& response, long peak, size_t n, bool timeWeighted,
                                                            double* afterSeconds, bool around) const
{
    const auto hole = holeOf (*this, 1);
    const auto span = hole.after + hole.slope;
    const Hole wide { hole.before + span, hole.after + span, hole.slope };
    const auto& outer = around ? wide : hole;
    if (afterSeconds != nullptr)
        *afterSeconds = std::min (postWindow[1], span) / sampleRate;
    std::vector<double> buffer (n, 0.0);
    for (int i = std::max (-preWindow[1], -outer.before - outer.slope); i < std::min (postWindow[1], outer.after + outer.slope); ++i)
    {
        const auto weight = around ? holeBump (wide, i) - holeBump (hole, i) : holeBump (hole, i);
        buffer[wrap (i, n)] = windowWeight (*this, 1, i, nullptr) * weight * response[wrap (peak + i, fftSize)] * (timeWeighted ? i : 1);
    }
    return forwardRealFft (buffer, n);
}

std::vector<std::complex<double>> EssPlan::harmonicArrivalSpectrum (const std::vector<double>& response, int k, long peak) const
{
    const auto hole = holeOf (*this, k);
    return windowedSpectrum (*this, response, k, peak, &hole, false, 0, 0, true);
}

double EssPlan::arrivalHoldsSeconds (int k) const
{
    return holeOf (*this, k).after / sampleRate;
}

double EssPlan::awayHoleSeconds (int k) const
{
    const auto hole = holeOf (*this, k);
    return (hole.before + hole.after + 2 * hole.slope) / sampleRate;
}

std::pair<double, double> EssPlan::windowFundamentals (int k, double hz) const
{
    // Order k's window around its arrival, -ln(k)·L, in seconds.
    const auto arrival = -std::log (static_cast<double> (k)) * sweepRate;
    const auto from = arrival - preWindow[(size_t) k] / sampleRate;
    const auto to = arrival + postWindow[(size_t) k] / sampleRate;
    return { std::max (startHz, hz * std::exp (from / sweepRate)), std::min (endHz, hz * std::exp (to / sweepRate)) };
}

bool EssPlan::foldedHarmonicReaches (int k, double hz, int j) const
{
    if (! (hz > 0.0))
        return false;
    const auto [lowest, highest] = windowFundamentals (k, hz);
    for (const auto wrap : { 1.0, 2.0 })
        for (const auto sign : { 1.0, -1.0 })
        {
            const auto f = (wrap * sampleRate + sign * hz) / j;
            if (f >= lowest && f <= highest && j * f > sampleRate / 2.0)
                return true;
        }
    return false;
}

long EssPlan::harmonicStart (int k) const
{
    if (k == 1)
        return 0;
    return std::lround (static_cast<double> (fftSize) - std::log (k) * sweepRate * sampleRate);
}

namespace
{
// The sweep played: lengthened where the harmonics' windows or the pre-ringing need it, with the
// plan's note saying why.
ExpSweep plannedSweep (EssPlan& plan, const SweepSettings& settings)
{
    const auto range = std::log (settings.endHz / settings.startHz);
    auto seconds = settings.seconds;
    const auto [shortestRate, reason] = shortestSweepRate (plan.sampleRate, settings, plan.harmonics, plan.preRinging);
    if (shortestRate > seconds / range)
    {
        seconds = range * shortestRate * 1.05;
        plan.note = "sweep lengthened to " + twoDecimals (seconds) + " s so " + reason;
    }
    return makeExpSweep (settings.startHz, settings.endHz, seconds, plan.sampleRate, 1.0 / settings.startHz, 0.002);
}

// Order k's reference and its threshold, from the deconvolved stimulus that makes exactly it.
void setReference (EssPlan& plan, int k, const std::vector<double>& deconvolved)
{
    auto& reference = plan.references[(size_t) k];
    reference = plan.harmonicSpectrum (deconvolved, k, plan.harmonicStart (k));
    double largest = 0.0;
    for (const auto& bin : reference)
        largest = std::max (largest, std::abs (bin));
    plan.thresholds[(size_t) k] = 0.001 * largest;
}

// Everything of order 1: the stimulus, its inverse, the windows, and order 1's reference.
std::shared_ptr<EssPlan> buildLinearPlan (double fs, const SweepSettings& settings,
                                          int harmonics, int latency, int preRinging, int channels)
{
    auto plan = std::make_shared<EssPlan>();
    plan->sampleRate = fs;
    plan->startHz = settings.startHz;
    plan->endHz = settings.endHz;
    plan->seconds = settings.seconds;
    plan->levelDb = settings.levelDb;
    plan->preSilenceSeconds = settings.preSilenceSeconds;
    plan->tailSeconds = settings.tailSeconds;
    plan->minWindowSeconds = settings.minWindowSeconds;
    plan->harmonics = harmonics;
    plan->latency = latency;
    plan->preRinging = preRinging;
    plan->channels = channels;
    plan->keepPreRinging = settings.keepPreRinging;

    const auto sweep = plannedSweep (*plan, settings);
    const auto L = sweep.sweepRate;
    const auto sweepLength = static_cast<int> (sweep.samples.size());
    plan->sweepRate = L;
    plan->sweepSeconds = sweep.seconds;

    plan->gain = std::pow (10.0, settings.levelDb / 20.0);
    plan->preSamples = static_cast<int> (std::round (fs * settings.preSilenceSeconds));
    plan->totalSamples = static_cast<int> (std::round ((settings.tailSeconds + 0.05) * fs)) + sweepLength + plan->preSamples;
    // The delay is searched for in the first half of the deconvolved response, over the tail and
    // the reported latency: a short sweep that waits out a long delay needs the room for it.
    const auto searched = settings.tailSeconds * fs + latency;
    plan->fftSize = (size_t) powerOfTwoAtLeast (std::max (static_cast<double> (plan->totalSamples) + latency, 2.0 * searched));

    // The stimulus as the device receives it: in single precision.
    plan->stimulus.assign ((size_t) plan->totalSamples, 0.0);
    for (int i = 0; i < sweepLength; ++i)
        plan->stimulus[(size_t) (plan->preSamples + i)] = static_cast<float> (sweep.samples[(size_t) i] * plan->gain);

    const auto spectrum = forwardRealFft (plan->stimulus, plan->fftSize);
    double peakPower = 0.0;
    for (const auto& bin : spectrum)
        peakPower = std::max (peakPower, std::norm (bin));

    plan->inverse.resize (spectrum.size());
    for (size_t b = 0; b < spectrum.size(); ++b)
    {
        const auto f = static_cast<double> (b) * fs / static_cast<double> (plan->fftSize);
        const auto w = sweepBandWeight (f, settings.startHz, settings.endHz, fs / 2.0);
        plan->inverse[b] = std::conj (spectrum[b]) / (std::norm (spectrum[b]) + ((1.0 - w) * 0.01 + 1e-12) * peakPower);
    }

    plan->preWindow.assign ((size_t) harmonics + 1, 0);
    plan->postWindow.assign ((size_t) harmonics + 1, 0);
    size_t longestWindow = 0;
    for (int k = 1; k <= harmonics; ++k)
    {
        plan->preWindow[(size_t) k] = std::max (16, static_cast<int> (std::floor (std::log ((k + 1.0) / k) * L * 0.4 * fs)));
        plan->postWindow[(size_t) k] = k == 1 ? static_cast<int> (std::round (fs * settings.tailSeconds))
                                              : static_cast<int> (std::floor (std::log (k / (k - 1.0)) * L * 0.6 * fs));
        longestWindow = std::max (longestWindow, (size_t) (plan->preWindow[(size_t) k] + plan->postWindow[(size_t) k]));
    }
    plan->harmonicFftSize = (size_t) powerOfTwoAtLeast (static_cast<double> (std::max<size_t> (16384, longestWindow)));

    plan->references.assign ((size_t) harmonics + 1, {});
    plan->arrivalReferences.assign ((size_t) harmonics + 1, {});
    plan->thresholds.assign ((size_t) harmonics + 1, 0.0);
    plan->awayLeaks.assign ((size_t) harmonics + 1, {});
    plan->awayLeaksOfPowers.assign ((size_t) harmonics + 1, {});
    plan->windowLeaks.assign ((size_t) harmonics + 1, {});
    plan->awayEnergy.assign ((size_t) harmonics + 1, 0.0);
    plan->arrivalEnergy.assign ((size_t) harmonics + 1, 0.0);
    plan->awayLength.assign ((size_t) harmonics + 1, 0);

    plan->ownResponse = plan->deconvolve (plan->stimulus);
    setReference (*plan, 1, plan->ownResponse);
    for (int i = -plan->preWindow[1]; i < plan->postWindow[1]; ++i)
        plan->linearEnergy += std::pow (windowWeight (*plan, 1, i, nullptr), 2.0);
    plan->linearRestore = linearRestoreOf (*plan, spectrum, plan->ownResponse);
    const auto timed = plan->linearSpectrum (plan->ownResponse, 0, plan->harmonicFftSize, true);
    const auto& reference = plan->references[1];
    plan->linearReferenceDelay.assign (reference.size(), 0.0);
    for (size_t b = 0; b < reference.size(); ++b)
        if (std::abs (reference[b]) > plan->thresholds[1])
            plan->linearReferenceDelay[b] = std::real (timed[b] / reference[b]);
    plan->ordersBuilt = harmonics < 2;
    return plan;
}

// Orders 2 and up: each one's reference (what a device producing exactly that harmonic yields
// through the same chain, cut where the harmonic would pass 95 % of Nyquist) and what its
// windows hold of its neighbours.
void addHarmonics (EssPlan& plan, const JobControl* job)
{
    const auto fs = plan.sampleRate;
    const auto harmonics = plan.harmonics;
    SweepSettings settings;
    settings.startHz = plan.startHz;
    settings.endHz = plan.endHz;
    settings.seconds = plan.seconds;
    settings.minWindowSeconds = plan.minWindowSeconds;
    settings.keepPreRinging = plan.keepPreRinging;
    const auto sweep = plannedSweep (plan, settings);
    const auto L = plan.sweepRate;
    const auto sweepLength = static_cast<long> (sweep.samples.size());

    // Each order's deconvolved reference, and then what its windows hold of its neighbours', on
    // threads of their own: each writes its own order's fields alone.
    std::vector<std::vector<double>> deconvolved ((size_t) harmonics + 1);
    const auto order = [&] (int j) -> const std::vector<double>& { return j == 1 ? plan.ownResponse : deconvolved[(size_t) j]; };
    // Order k of the sweep, its fade-in raised to the power `rise`.
    const auto orderOf = [&] (int k, int rise)
    {
        std::vector<double> x ((size_t) plan.totalSamples, 0.0);
        const auto audible = static_cast<long> (std::floor (std::log (0.95 * (fs / 2.0) / (k * plan.startHz)) * L * fs));
        const auto m = std::min (audible, sweepLength);
        const auto d = static_cast<long> (fs * 0.01);
        for (long i = 0; i < m; ++i)
        {
            const auto g = i > m - d ? 0.5 + 0.5 * std::cos (std::numbers::pi * static_cast<double> (i - (m - d)) / static_cast<double> (d))
                                     : 1.0;
            x[(size_t) (plan.preSamples + i)] = std::sin (k * sweep.phase[(size_t) i]) * g * plan.gain * std::pow (sweep.envelope[(size_t) i], rise);
        }
        return plan.deconvolve (x);
    };
    const auto readsArrivals = plan.postWindow[1] <= static_cast<int> (fs);
    const auto reference = [&] (int k)
    {
        deconvolved[(size_t) k] = orderOf (k, 1);
        setReference (plan, k, deconvolved[(size_t) k]);
        if (readsArrivals)
            plan.arrivalReferences[(size_t) k] = plan.harmonicArrivalSpectrum (deconvolved[(size_t) k], k, plan.harmonicStart (k));
    };
    const auto fillAway = [&] (int k)
    {
        auto& leaks = plan.awayLeaks[(size_t) k];
        const auto& ownReference = plan.references[(size_t) k];
        const auto threshold = plan.thresholds[(size_t) k];
        const auto leak = [&] (int j)
        {
            return relativeToReference (plan.awaySpectrum (order (j), k, plan.harmonicStart (k)), ownReference, threshold);
        };
        leaks.linear = leak (1);
        if (k - 1 > 1)
            leaks.below = leak (k - 1);
        leaks.own = leak (k);
        if (k + 1 <= harmonics)
            leaks.above = leak (k + 1);

        auto& inWindow = plan.windowLeaks[(size_t) k];
        const auto windowLeak = [&] (int j)
        {
            return relativeToReference (plan.harmonicSpectrum (order (j), k, plan.harmonicStart (k)), ownReference, threshold);
        };
        if (k - 1 > 1)
            inWindow.below = windowLeak (k - 1);
        if (k + 1 <= harmonics)
            inWindow.above = windowLeak (k + 1);
        if (k - 2 > 1)
            inWindow.twoBelow = windowLeak (k - 2);
        if (k + 2 <= harmonics)
            inWindow.twoAbove = windowLeak (k + 2);

        const auto hole = holeOf (plan, k);
        for (int i = -plan.preWindow[(size_t) k]; i < plan.postWindow[(size_t) k]; ++i)
        {
            const auto w = windowWeight (plan, k, i, &hole);
            plan.awayEnergy[(size_t) k] += w * w;
            plan.awayLength[(size_t) k] += w >= 0.5 ? 1 : 0;
            plan.arrivalEnergy[(size_t) k] += std::pow (windowWeight (plan, k, i, &hole, 0, true), 2.0);
        }
    };
    const auto eachOrder = [harmonics] (const std::function<void (int)>& work)
    {
        std::vector<std::future<void>> running;
        for (int k = 2; k <= harmonics; ++k)
            running.push_back (std::async (std::launch::async, work, k));
        for (auto& done : running)
            done.get();
    };
    // Order j rising as its own power of the input, into the away windows of j and its two
    // neighbours: each writes its own field of each, after the references' responses are gone, so
    // that no more of them are held at once.
    const auto fillAwayOfPowers = [&] (int j)
    {
        const auto rising = orderOf (j, j);
        const auto leakInto = [&] (int k)
        {
            return relativeToReference (plan.awaySpectrum (rising, k, plan.harmonicStart (k)), plan.references[(size_t) k], plan.thresholds[(size_t) k]);
        };
        if (j - 1 > 1)
            plan.awayLeaksOfPowers[(size_t) j - 1].above = leakInto (j - 1);
        plan.awayLeaksOfPowers[(size_t) j].own = leakInto (j);
        if (j + 1 <= harmonics)
            plan.awayLeaksOfPowers[(size_t) j + 1].below = leakInto (j + 1);
    };
    // A worker being stopped waits for no more than the step under way: one that outlasts its
    // stop time-out is abandoned with its finished helpers unjoined.
    const auto checkCancelled = [job]
    {
        if (job != nullptr && job->isCancelled())
            throw Cancelled();
    };
    eachOrder (reference);
    checkCancelled();
    eachOrder (fillAway);
    deconvolved = {};
    checkCancelled();
    eachOrder (fillAwayOfPowers);
    plan.ordersBuilt = true;
}
} // namespace

std::shared_ptr<const EssPlan> buildEssPlan (double fs, const SweepSettings& settings,
                                             int harmonics, int latency, int preRinging, int channels)
{
    auto plan = buildLinearPlan (fs, settings, harmonics, latency, preRinging, channels);
    if (! plan->ordersBuilt)
        addHarmonics (*plan, nullptr);
    return plan;
}

std::shared_ptr<const EssPlan> essPlanFor (double fs, const SweepSettings& settings,
                                           int harmonics, int latency, int preRinging, int channels, bool allOrders,
                                           const JobControl* job)
{
    // Oldest first. Never destroyed: a worker abandoned in a long computation may still use it
    // while the process exits.
    static auto& cache = *new std::vector<std::shared_ptr<const EssPlan>>;
    constexpr size_t capacity = 4;

    std::shared_ptr<const EssPlan> found;
    {
        const std::scoped_lock lock (planCacheLock);
        for (auto entry = cache.begin(); entry != cache.end(); ++entry)
        {
            if (sameKeys (**entry, fs, settings, harmonics, latency, preRinging, channels))
            {
                found = *entry;
                cache.erase (entry);
                cache.push_back (found);
                if (found->ordersBuilt || ! allOrders)
                    return found;
                break;
            }
        }
    }

    // Built outside the lock so that a large plan never holds up another thread's cache hit. A
    // plan of order 1 alone is completed on a copy: another measurement may be reading it.
    std::shared_ptr<EssPlan> plan = found != nullptr ? std::make_shared<EssPlan> (*found)
                                                     : buildLinearPlan (fs, settings, harmonics, latency, preRinging, channels);
    if (allOrders && ! plan->ordersBuilt)
        addHarmonics (*plan, job);

    const std::scoped_lock lock (planCacheLock);
    if (const auto entry = std::find (cache.begin(), cache.end(), found); found != nullptr && entry != cache.end())
        cache.erase (entry);
    cache.push_back (plan);
    if (cache.size() > capacity)
        cache.erase (cache.begin());
    return plan;
}
} // namespace detail
} // namespace trelka

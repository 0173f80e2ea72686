#include "engine/LinearReading.h"

#include "engine/Fft.h"
#include "engine/Levels.h"
#include "engine/PowerOfTwo.h"
#include "engine/RestNoise.h"
#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace trelka::detail
{
namespace
{
// What the response read between wider bins may differ by from the finer ones.
constexpr double agreedDb = 0.02;
constexpr double agreedDegrees = 1.0;
constexpr double agreedDelayShare = 0.02;
constexpr double agreedDelaySeconds = 0.001;
// How many of its delays a window covers at a resonance, and how much a resonance stands above the
// bins its width away (3 dB, in power).
constexpr double coveredDelays = 8.0;
constexpr double resonanceRise = 2.0;
// Bins compared: within 60 dB of the response's top (deep stop bands read as noise), and 40 dB
// above what the device's noise and the smear of its folded products make of them (what lies
// 40 dB under moves a level by 0.09 dB and a delay by 1 % of the window).
constexpr double comparedRangeDb = 60.0;
constexpr double aboveNoise = 100.0;
// The finest bins: a mode of a comb ringing 1 s is 0.22 Hz wide.
constexpr double finestBinsPerHz = 40.0;
// A window of T s blurs a response over about 1/T Hz: below this many cycles over the arrival's
// window, its reading holds the sweep's faded start, where a curve is driven softer.
constexpr double blurredCycles = 4.0;

struct Reading
{
    LinearReading linear;
    std::vector<double> noise; // per bin: the RMS of what the device's noise at rest makes of the response
    std::vector<double> ownLevel; // per bin: the ideal device's magnitude, which the response is relative to
    double windowEnergy = 0.0;
};

// The response over order 1's window, or over its arrival alone (see EssPlan::arrivalSpectrum).
Reading readOver (const EssPlan& plan, const std::vector<double>& h, long peak, const RestNoise& rest, size_t n, bool atArrival = false)
{
    Reading reading;
    auto& linear = reading.linear;
    linear.binHz = plan.sampleRate / static_cast<double> (n);
    linear.windowSeconds = plan.postWindow[1] / plan.sampleRate;
    reading.windowEnergy = plan.linearEnergy;
    const auto spectrum = [&] (const std::vector<double>& response, long at, bool timed)
    {
        return atArrival ? plan.arrivalSpectrum (response, at, n, timed, &linear.windowSeconds) : plan.linearSpectrum (response, at, n, timed);
    };

    const auto plain = spectrum (h, peak, false);
    const auto timed = spectrum (h, peak, true);
    // The ideal device's over the plan's own bins is the plan's reference.
    const auto ownBins = n == plan.harmonicFftSize && ! atArrival;
    const auto ownPlain = ownBins ? plan.references[1] : spectrum (plan.ownResponse, 0, false);
    std::vector<double> ownDelay;
    if (ownBins)
    {
        ownDelay = plan.linearReferenceDelay;
    }
    else
    {
        const auto ownTimed = spectrum (plan.ownResponse, 0, true);
        ownDelay.assign (ownPlain.size(), 0.0);
        for (size_t b = 0; b < ownPlain.size(); ++b)
            if (std::norm (ownPlain[b]) > 0.0)
                ownDelay[b] = std::real (ownTimed[b] / ownPlain[b]);
    }

    // Magnitudes as the root of the norm: std::abs's care against overflow costs more than the
    // rest of a memoryless device's reading.
    double largest = 0.0;
    for (const auto& bin : ownPlain)
        largest = std::max (largest, std::norm (bin));
    const auto threshold = 0.001 * std::sqrt (largest);

    linear.response.assign (plain.size(), {});
    linear.delaySeconds.assign (plain.size(), 0.0);
    reading.noise.assign (plain.size(), 0.0);
    reading.ownLevel.assign (plain.size(), 0.0);
    for (size_t b = 0; b < plain.size(); ++b)
    {
        const auto ownPower = std::norm (ownPlain[b]);
        const auto own = std::sqrt (ownPower);
        if (! (own > threshold))
            continue;
        // Divided as products with the conjugate: the library's complex division, careful of
        // overflow no bin comes near, costs as much as the rest of the bin.
        linear.response[b] = plain[b] * std::conj (ownPlain[b]) / ownPower;
        if (const auto power = std::norm (plain[b]); power > 0.0)
            linear.delaySeconds[b] = (std::real (timed[b] * std::conj (plain[b])) / power - ownDelay[b]) / plan.sampleRate;
        // The noise through the deconvolution and the window, as the response reads it.
        const auto f = static_cast<double> (b) * linear.binHz;
        const auto i = std::min (plan.inverse.size() - 1, (size_t) std::llround (f / plan.sampleRate * static_cast<double> (plan.fftSize)));
        reading.noise[b] = std::sqrt (std::norm (plan.inverse[i]) * rest.at (f)) / own;
        reading.ownLevel[b] = own;
    }
    return reading;
}

// What the deconvolved response holds that a linear device would not put there: the smear of
// products folded back from above Nyquist, which a distorting device's sweep spreads over the
// whole response, its linear window too. Read where nothing of a causal device's response lies:
// before its arrival (up to 2 ms before it, within the window's rise), per sample and per unit of
// bandwidth as the noise at rest is read. Not below four times startHz, where the sweep's own
// lower edge rings there as much as after the arrival.
class Smear
{
public:
    // Read up to `gapSeconds` before the arrival.
    Smear (const EssPlan& plan, const std::vector<double>& h, long peak, double gapSeconds = 0.002)
        : rate (plan.sampleRate), lowest (4.0 * plan.startHz)
    {
        const auto length = plan.preWindow[1] - static_cast<int> (gapSeconds * rate);
        if (length < 256)
            return;
        const auto window = hannWindow ((size_t) length);
        std::vector<double> stretch ((size_t) length);
        double windowPower = 0.0;
        const auto circle = static_cast<long> (plan.fftSize);
        for (int i = 0; i < length; ++i)
        {
            const auto at = peak + static_cast<long> (i - plan.preWindow[1]);
            stretch[(size_t) i] = window[(size_t) i] * h[(size_t) ((at % circle + circle) % circle)];
            windowPower += window[(size_t) i] * window[(size_t) i];
        }
        transform = (size_t) powerOfTwoAtLeast (static_cast<double> (length));
        const auto bins = forwardRealFft (stretch, transform);
        // Over nine neighbouring bins, as the noise at rest.
        std::vector<double> power (bins.size());
        for (size_t b = 0; b < bins.size(); ++b)
            power[b] = std::norm (bins[b]);
        density = overNineBins (power, 1.0 / windowPower);
    }

    double at (double hz) const
    {
        if (density.empty() || hz < lowest)
            return 0.0;
        return density[std::min (density.size() - 1, (size_t) std::llround (hz / rate * static_cast<double> (transform)))];
    }

private:
    double rate, lowest;
    size_t transform = 1;
    std::vector<double> density;
};

// What stands in the way of reading bin b: the noise at rest and the smear, as the response reads them.
double noiseAt (const Reading& reading, const Smear& smear, size_t b)
{
    const auto own = reading.ownLevel[b];
    const auto smeared = own > 0.0 ? smear.at (static_cast<double> (b) * reading.linear.binHz) / (own * own) : 0.0;
    return std::sqrt (reading.noise[b] * reading.noise[b] + smeared);
}

double wrapRadians (double x)
{
    return x - 2.0 * std::numbers::pi * std::round (x / (2.0 * std::numbers::pi));
}

// The lowest magnitude a bin must have to be compared: within 60 dB of the response's top.
double rangeFloor (const LinearReading& reading)
{
    double top = 0.0;
    for (const auto& bin : reading.response)
        top = std::max (top, std::norm (bin));
    return std::sqrt (top) * std::pow (10.0, -comparedRangeDb / 20.0);
}

// Whether bin b is compared: above `floor` (see rangeFloor) and 40 dB above what the device's
// noise and the smear make of it.
bool compared (const Reading& reading, const Smear& smear, double floor, size_t b)
{
    const auto level = std::sqrt (std::norm (reading.linear.response[b]));
    return level > floor && level > aboveNoise * std::sqrt (reading.windowEnergy) * noiseAt (reading, smear, b);
}

// Whether what stands in the window beside the response (the device's noise at rest and the smear
// of its folded products) could move its reading somewhere within 60 dB of its top by more than
// the bins may differ by: more than 40 dB under it, it moves a level by under 0.09 dB.
// Judged where the ideal device's own response before its arrival (the ring of the sweep's lower
// edge) stands as far under it: elsewhere a linear device's smear is that ring.
bool disturbed (const EssPlan& plan, const Reading& reading, const std::vector<double>& h, long peak, double gap, double fromHz,
                double toHz)
{
    const auto& linear = reading.linear;
    const Smear smear (plan, h, peak, gap), ownSmear (plan, plan.ownResponse, 0, gap);
    const auto floor = rangeFloor (linear);
    const auto top = floor * std::pow (10.0, comparedRangeDb / 20.0);
    const auto first = static_cast<size_t> (std::max (1.0, std::floor (fromHz / linear.binHz)));
    const auto last = std::min (linear.response.size() - 1, static_cast<size_t> (std::ceil (toHz / linear.binHz)));
    for (auto b = first; b <= last; ++b)
    {
        const auto own = reading.ownLevel[b];
        const auto level = std::abs (linear.response[b]);
        const auto ownRing = own > 0.0 ? std::sqrt (ownSmear.at (static_cast<double> (b) * linear.binHz)) / own * top : 0.0;
        if (level > floor && aboveNoise * std::sqrt (reading.windowEnergy) * ownRing < level && ! compared (reading, smear, floor, b))
            return true;
    }
    return false;
}

// What the products folded back from above Nyquist may add to the arrival's reading, per bin
// (see LinearReading::foldedNear); 0 below `fromHz`, where the whole window is read. A product
// crossing the arrival at some frequency lies beside it a little below and above that frequency:
// within the span its crossing of what lies beside the arrival takes, as the sweep moves.
std::vector<double> foldedBeside (const EssPlan& plan, const std::vector<double>& h, long peak, size_t n, const LinearReading& arrival,
                                  double fromHz)
{
    // Beside the arrival the device's response holds the ideal one's there, its lower edge's
    // ring, as much as the arrival reads: what is left is folded.
    const auto beside = plan.arrivalSpectrum (h, peak, n, false, nullptr, true);
    const auto ownBeside = plan.arrivalSpectrum (plan.ownResponse, 0, n, false, nullptr, true);
    const auto own = plan.arrivalSpectrum (plan.ownResponse, 0, n, false);
    std::vector<double> level (beside.size(), 0.0);
    for (size_t b = 0; b < beside.size(); ++b)
        if (std::abs (arrival.response[b]) > 0.0)
            level[b] = std::abs (beside[b] - arrival.response[b] * ownBeside[b]) / std::abs (own[b]);
    const auto spread = std::exp (2.0 * arrival.windowSeconds / plan.sweepRate);
    const auto first = static_cast<size_t> (std::ceil (fromHz / arrival.binHz));
    std::vector<double> near (level.size(), 0.0);
    for (auto b = std::max<size_t> (1, first); b < level.size(); ++b)
    {
        const auto lo = std::max (first, static_cast<size_t> (std::floor (static_cast<double> (b) / spread)));
        const auto hi = std::min (level.size() - 1, static_cast<size_t> (std::ceil (static_cast<double> (b) * spread)));
        if (lo <= hi)
            near[b] = *std::max_element (level.begin() + static_cast<std::ptrdiff_t> (lo), level.begin() + static_cast<std::ptrdiff_t> (hi) + 1);
    }
    return near;
}

// How many seconds after the peak the window must keep to cover what the response rings: eight
// times its delay at every compared bin that holds a resonance, where its ring (decaying by e over
// its delay at its peak) has fallen 70 dB, before the last 30 % where the window tapers. A
// resonance that delays by d stands 3 dB above the bins 1/(π d) Hz either side (its width, to
// which a window of T s adds 2/T); a
// delay without such a peak says nothing of a ring: in a dip between two modes, or at a notch, it
// says where a zero lies, and in a distorting device's response it is the smear of its folded
// products.
double coveredPost (const Reading& reading, const Smear& smear, double fromHz, double toHz)
{
    const auto& linear = reading.linear;
    const auto floor = rangeFloor (linear);
    const auto bins = linear.response.size();
    const auto first = static_cast<size_t> (std::max (1.0, std::floor (fromHz / linear.binHz)));
    const auto last = std::min (bins - 1, static_cast<size_t> (std::ceil (toHz / linear.binHz)));
    double longest = 0.0;
    for (auto b = first; b <= last; ++b)
    {
        const auto level = std::norm (linear.response[b]);
        const auto delay = linear.delaySeconds[b];
        if (! (delay > longest) || ! compared (reading, smear, floor, b))
            continue;
        // A window cuts a ring short, and its own width adds to the resonance's.
        const auto widthHz = 1.0 / (std::numbers::pi * delay) + 2.0 / linear.windowSeconds;
        const auto width = std::max<size_t> (1, (size_t) std::llround (widthHz / linear.binHz));
        if (width > b || b + width >= bins)
            continue;
        if (level >= resonanceRise * std::norm (linear.response[b - width]) && level >= resonanceRise * std::norm (linear.response[b + width]))
            longest = delay;
    }
    return coveredDelays * longest / 0.7;
}

// Whether straight lines between the bins (level in dB, phase and delay) stand within what the bins
// may differ by from anything between them: a curve whose second difference over three bins is Δ
// lies within Δ / 8 of the line half-way between two of them. Only compared bins count.
bool straightBetweenBins (const Reading& reading, const Smear& smear, double fromHz, double toHz)
{
    const auto& linear = reading.linear;
    const auto floor = rangeFloor (linear);
    const auto first = static_cast<size_t> (std::max (2.0, std::floor (fromHz / linear.binHz)));
    const auto last = std::min (linear.response.size() - 2, static_cast<size_t> (std::ceil (toHz / linear.binHz)));
    if (first > last)
        return true;

    // Each bin's level and phase once, for the three second differences it is part of; NaN where
    // it is not compared.
    const auto count = last - first + 3;
    std::vector<double> db (count), phase (count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto b = first - 1 + i;
        db[i] = compared (reading, smear, floor, b) ? amplitudeToDb (std::sqrt (std::norm (linear.response[b])))
                                                    : std::numeric_limits<double>::quiet_NaN();
        phase[i] = std::arg (linear.response[b]);
    }
    for (size_t i = 1; i + 1 < count; ++i)
    {
        if (std::isnan (db[i - 1]) || std::isnan (db[i]) || std::isnan (db[i + 1]))
            continue;
        const auto b = first - 1 + i;
        const auto& delay = linear.delaySeconds;
        const auto delays = delay[b - 1] - 2.0 * delay[b] + delay[b + 1];
        const auto largestDelay = std::max ({ std::abs (delay[b - 1]), std::abs (delay[b]), std::abs (delay[b + 1]) });
        const auto bend = wrapRadians (phase[i + 1] - phase[i]) - wrapRadians (phase[i] - phase[i - 1]);
        if (std::abs (db[i - 1] - 2.0 * db[i] + db[i + 1]) / 8.0 > agreedDb
            || std::abs (bend) * 180.0 / std::numbers::pi / 8.0 > agreedDegrees
            || std::abs (delays) / 8.0 > agreedDelaySeconds + agreedDelayShare * largestDelay)
            return false;
    }
    return true;
}

// Whether the coarse reading, read at each bin of the fine one between its own two bins as the
// bins are read everywhere (level in dB, phase and delay each straight between them), agrees
// with the fine one. The fine bins lie on the coarse ones and half-way between them.
bool agree (const Reading& coarseReading, const Reading& fineReading, const Smear& smear, double fromHz, double toHz)
{
    const auto& coarse = coarseReading.linear;
    const auto& fine = fineReading.linear;
    const auto ratio = static_cast<size_t> (std::llround (coarse.binHz / fine.binHz));
    if (ratio < 1)
        return false;

    const auto floor = rangeFloor (fine);
    const auto first = static_cast<size_t> (std::max (1.0, std::floor (fromHz / coarse.binHz)));
    const auto last = std::min (coarse.response.size() - 1, static_cast<size_t> (std::ceil (toHz / coarse.binHz)));
    for (auto c = first; c < last; ++c)
    {
        const auto& a = coarse.response[c];
        const auto& b = coarse.response[c + 1];
        if (! compared (coarseReading, smear, floor, c) || ! compared (coarseReading, smear, floor, c + 1))
            continue;
        // The phase between the two coarse bins, unwrapped from the first.
        const auto phaseA = std::arg (a);
        const auto phaseB = phaseA + wrapRadians (std::arg (b) - phaseA);
        for (size_t step = 0; step < ratio; ++step)
        {
            const auto u = static_cast<double> (step) / static_cast<double> (ratio);
            const auto f = c * ratio + step;
            if (f >= fine.response.size() || ! compared (fineReading, smear, floor, f))
                continue;
            const auto level = amplitudeToDb (std::abs (a)) + u * (amplitudeToDb (std::abs (b)) - amplitudeToDb (std::abs (a)));
            const auto phase = phaseA + u * (phaseB - phaseA);
            const auto delay = coarse.delaySeconds[c] + u * (coarse.delaySeconds[c + 1] - coarse.delaySeconds[c]);
            const auto fineDelay = fine.delaySeconds[f];
            if (std::abs (level - amplitudeToDb (std::abs (fine.response[f]))) > agreedDb
                || std::abs (wrapRadians (std::arg (fine.response[f]) - phase)) * 180.0 / std::numbers::pi > agreedDegrees
                || std::abs (delay - fineDelay) > agreedDelaySeconds + agreedDelayShare * std::max (std::abs (delay), std::abs (fineDelay)))
                return false;
        }
    }
    return true;
}

// The window's rise before the peak cuts what the sweep's lower edge rings there, and a narrow
// feature's share of that ring with it: a notch 2 Hz wide at 20 Hz, 10 Hz above the edge, read
// 0.13 dB and 0.9 degrees off over a 4 s sweep, a quarter of that over an 8 s one. A device whose
// response is the reading itself reads as far off, to the first order, through the same window
// against one that rises over all the bins leave room for: the difference is taken off the reading
// at each bin, and off its delay the same. What the window's end cuts of a long ring is left as it
// is read (see wantedSeconds).
void takeOffTheRisesCut (const EssPlan& plan, LinearReading& linear, size_t n)
{
    // Outside the sweep's band, where nothing was read, the device is taken to go on as it reads at
    // the band's ends: cut off there, it would ring at the cut.
    auto whole = linear.response;
    const auto read = [] (const std::complex<double>& bin) { return std::norm (bin) > 0.0; };
    const auto lowest = std::find_if (whole.begin(), whole.end(), read);
    if (lowest == whole.end())
        return;
    const auto highest = std::find_if (whole.rbegin(), whole.rend(), read);
    std::fill (whole.begin(), lowest, *lowest);
    std::fill (whole.rbegin(), highest, *highest);
    std::vector<double> impulse (n);
    realFftFor (n).inverse (whole.data(), impulse.data());

    // Times before the peak lie at the end of the n samples, from half-way between the window's
    // end and its start on.
    const auto post = plan.postWindow[1];
    const auto split = static_cast<long> (post) + (static_cast<long> (n) - post - plan.preWindow[1]) / 2;
    const auto circle = static_cast<long> (plan.fftSize);
    std::vector<double> placed (plan.fftSize, 0.0);
    for (long i = 0; i < static_cast<long> (n); ++i)
    {
        const auto t = i < split ? i : i - static_cast<long> (n);
        placed[(size_t) (((t % circle) + circle) % circle)] += impulse[(size_t) i];
    }
    const auto response = plan.deconvolvedResponseOf (placed);

    // Its response and delay through order 1's window rising over `pre` samples, relative to the
    // ideal device's through the same.
    struct Through
    {
        std::vector<std::complex<double>> response;
        std::vector<double> delay; // samples
    };
    const auto through = [&] (int pre)
    {
        const auto plain = plan.linearSpectrum (response, 0, n, false, pre);
        const auto timed = plan.linearSpectrum (response, 0, n, true, pre);
        const auto ownPlain = plan.linearSpectrum (plan.ownResponse, 0, n, false, pre);
        const auto ownTimed = plan.linearSpectrum (plan.ownResponse, 0, n, true, pre);
        Through result { std::vector<std::complex<double>> (plain.size()), std::vector<double> (plain.size(), 0.0) };
        for (size_t b = 0; b < plain.size(); ++b)
            if (std::norm (plain[b]) > 0.0 && std::norm (ownPlain[b]) > 0.0)
            {
                result.response[b] = plain[b] / ownPlain[b];
                result.delay[b] = std::real (timed[b] / plain[b]) - std::real (ownTimed[b] / ownPlain[b]);
            }
        return result;
    };
    const auto cut = through (plan.preWindow[1]);
    const auto uncut = through (static_cast<int> (std::min (n, plan.fftSize)) - post);

    for (size_t b = 0; b < linear.response.size(); ++b)
    {
        if (! read (linear.response[b]) || ! read (cut.response[b]) || ! read (uncut.response[b]))
            continue;
        linear.response[b] += uncut.response[b] - cut.response[b];
        linear.delaySeconds[b] += (uncut.delay[b] - cut.delay[b]) / plan.sampleRate;
    }
}
} // namespace

LinearReading readLinearResponse (const EssPlan& plan, const std::vector<double>& h, long peak, const std::vector<double>& recording,
                                  double fromHz, double toHz, bool refined, double replayBeyondSeconds, bool deviceRings)
{
    const RestNoise rest (recording, refined ? plan.preSamples : 0, plan.sampleRate);
    auto n = plan.harmonicFftSize;
    auto reading = readOver (plan, h, peak, rest, n);
    auto planBins = reading.linear.response;
    const Smear smear (plan, h, peak);
    // A device that does not ring, where its noise or the smear of its folded products could move
    // the reading, is read at its arrival: what else the window holds is theirs. Only the lowest
    // bins, which a window as short as that blurs with the sweep's faded start, are read over the
    // whole window, where nothing folded reaches them.
    auto arrival = deviceRings ? LinearReading() : readOver (plan, h, peak, rest, n, true).linear;
    const auto blurredBelow = deviceRings ? 0.0 : blurredCycles / arrival.windowSeconds;
    if (! deviceRings && disturbed (plan, reading, h, peak, arrival.windowSeconds, std::max (fromHz, blurredBelow), toHz))
    {
        for (size_t b = 0; b < arrival.response.size() && static_cast<double> (b) * arrival.binHz < blurredBelow; ++b)
        {
            arrival.response[b] = reading.linear.response[b];
            arrival.delaySeconds[b] = reading.linear.delaySeconds[b];
        }
        arrival.atPlanBins = arrival.response;
        arrival.foldedNear = foldedBeside (plan, h, peak, n, arrival, blurredBelow);
        return arrival;
    }
    if (! refined)
    {
        reading.linear.atPlanBins = std::move (planBins);
        return std::move (reading.linear);
    }

    reading.linear.wantedSeconds = coveredPost (reading, smear, fromHz, toHz);
    if (reading.linear.wantedSeconds > replayBeyondSeconds)
    {
        reading.linear.atPlanBins = std::move (planBins);
        return std::move (reading.linear);
    }

    // The bins: halved while the response read between the wider ones differs from the finer. A
    // response that bends so little from bin to bin that straight lines between them cannot be
    // that far off is read in them as it is.
    const auto finest = std::max (plan.harmonicFftSize, (size_t) powerOfTwoAtLeast (finestBinsPerHz * plan.sampleRate));
    for (; ! straightBetweenBins (reading, smear, fromHz, toHz); n *= 2)
    {
        if (2 * n > finest)
        {
            reading.linear.stillChanging = true;
            break;
        }
        auto finer = readOver (plan, h, peak, rest, 2 * n);
        if (agree (reading, finer, smear, fromHz, toHz))
            break;
        finer.linear.wantedSeconds = reading.linear.wantedSeconds;
        reading = std::move (finer);
    }
    takeOffTheRisesCut (plan, reading.linear, n);
    // Read at the plan's own bins, the harmonics are read against the same figures.
    reading.linear.atPlanBins = n == plan.harmonicFftSize ? reading.linear.response : std::move (planBins);
    return std::move (reading.linear);
}
} // namespace trelka::detail

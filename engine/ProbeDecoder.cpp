#include "engine/ProbeDecoder.h"

#include "engine/FractionalDelay.h"
#include "engine/NonFinite.h"
#include "engine/Fft.h"
#include "engine/PowerOfTwo.h"
#include "engine/RateText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace trelka
{
namespace
{
// Why the sequence is not in what was decoded. A file rendered elsewhere has no routing to
// check: what goes wrong there is its rate, where it starts and how loud it is.
struct NotFoundTexts
{
    juce::String shorter, silent, notFound, memory, endsEarly, holds;
};

NotFoundTexts notFoundTexts (ProbeSource source, double rate)
{
    if (source == ProbeSource::file)
        return { "the file is shorter than the sequence: render all of it, from its first sample",
                 "the file is silent",
                 "check its rate (save the sequence at " + rateText (rate) + ", the file's rate, and render it without "
                 "conversion), its start (begin the render before the sequence) and its level (not far below the sequence's)",
                 "not enough memory to search the file",
                 "the file ends before the sequence does: render all of it, to its last sample",
                 "the file holds " };
    return { "the capture is shorter than the sequence",
             "nothing came back",
             "play it from a Trelka in SEND, and check the routing",
             "not enough memory to search the capture",
             "the capture ends before the sequence does",
             "the capture holds " };
}

// What the chirps cannot tell apart from a drift: parts of other lengths, which move the closing
// chirp as a drift does but leave the parts before the change where they were.
const char* const anotherVersion = "the sequence was made by another version of the Trelka";

// The drift the probe corrects, and how much further a closing chirp is looked for to say that
// a drift is beyond it rather than that nothing was found.
constexpr double correctedDrift = 0.001;
constexpr double toldDrift = 0.02;

// Answers each render of the measurement list with the matching part of the aligned capture, so
// the analysers see the device under test's responses as if they had rendered through it.
class ReplayDevice : public Device
{
public:
    ReplayDevice (const ProbeSequence& sequenceToUse, const juce::AudioBuffer<float>& alignedToUse)
        : sequence (sequenceToUse), aligned (alignedToUse)
    {
    }

    double sampleRate() const override { return sequence.sampleRate; }
    int blockSize() const override { return 512; }
    int numChannels() const override { return 2; }
    int latencySamples() const override { return 0; }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        if (next >= sequence.parts.size())
            throw std::runtime_error ("the sequence has fewer parts than this version of the Trelka plays");

        const auto part = sequence.parts[next++];
        if (part.length != input.getNumSamples() + juce::jmax (0, extraTail))
            throw std::runtime_error (anotherVersion);

        juce::AudioBuffer<float> output (2, part.length);
        output.clear();

        // Parts of a built sequence lie inside the aligned capture; a sequence edited by hand is
        // only read where it overlaps it.
        const auto from = juce::jmax (0, part.start);
        const auto to = juce::jmin (aligned.getNumSamples(), part.start + part.length);
        if (to > from && ! aligned.hasBeenCleared())
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, from - part.start, aligned, juce::jmin (c, aligned.getNumChannels() - 1), from, to - from);

        return output;
    }

private:
    const ProbeSequence& sequence;
    const juce::AudioBuffer<float>& aligned;
    size_t next = 0;
};

// The correlation of channel 0 with the chirp at every lag where the whole chirp lies inside the
// capture, unscaled, through one FFT of the next power of two above capture plus chirp.
std::vector<double> correlateWithChirp (const juce::AudioBuffer<float>& capture, const std::vector<double>& chirp)
{
    const auto N = static_cast<size_t> (capture.getNumSamples());
    const auto n = chirp.size();
    // In size_t, not powerOfTwoAtLeast: a capture of hours passes the int range of block lengths.
    size_t M = 1;
    while (M < N + n)
        M *= 2;

    const auto& fft = realFftFor (M);
    const auto chirpBins = forwardRealFft (chirp, M);

    // One buffer holds the capture and, once transformed, the correlation: long captures need
    // every byte.
    std::vector<double> values (M);
    const auto* samples = capture.getReadPointer (0);
    std::copy (samples, samples + N, values.begin());

    std::vector<std::complex<double>> bins (M / 2 + 1);
    fft.forward (values.data(), N, bins.data());
    for (size_t b = 0; b < bins.size(); ++b)
        bins[b] *= std::conj (chirpBins[b]);
    fft.inverse (bins.data(), values.data());

    values.resize (N >= n ? N - n + 1 : 1);
    return values;
}

// The largest |values| over first .. last (inclusive); the earliest wins a tie.
int largestIn (const std::vector<double>& values, int first, int last)
{
    auto best = first;
    for (int j = first + 1; j <= last; ++j)
        if (std::abs (values[(size_t) j]) > std::abs (values[(size_t) best]))
            best = j;
    return best;
}

// The correlation at one lag against the chirp's own energy: about 1 for a capture at unity gain.
double chirpMatchAt (const juce::AudioBuffer<float>& capture, const std::vector<double>& chirp, int lag)
{
    const auto* samples = capture.getReadPointer (0);
    const auto available = capture.getNumSamples() - lag;
    double product = 0.0, energy = 0.0;
    for (size_t k = 0; k < chirp.size(); ++k)
    {
        energy += chirp[k] * chirp[k];
        if ((long long) k < available)
            product += chirp[k] * samples[lag + (int) k];
    }
    return energy > 0.0 ? std::abs (product) / energy : 0.0;
}

// Where, relative to `anchor`, the template best matches channel 0 of the capture, to a small
// fraction of a sample. The correlation is read between samples from its spectrum, exact for
// band-limited signals and the same at every sub-sample offset (a parabola's error depends on the
// offset), so two chirps that arrived alike read alike, and their distance is the drift's alone.
// A template stretched otherwise than the capture's chirps matches them late or early by about
// 0.72 of its length times the difference (9 samples at 48 kHz for 0.1 %): the peak is looked
// for within 64 samples and 0.2 % of that length of the anchor.
double refinedOffset (const juce::AudioBuffer<float>& capture, const std::vector<double>& chirp, int anchor)
{
    const auto n = static_cast<int> (chirp.size());
    const auto reach = 64 + n / 500;
    const auto margin = 2 * reach;
    const auto length = n + 2 * margin;
    const auto M = (size_t) powerOfTwoAtLeast (length + n);

    std::vector<double> segment ((size_t) length);
    const auto* samples = capture.getReadPointer (0);
    for (int t = 0; t < length; ++t)
        if (const auto m = (long long) anchor - margin + t; m >= 0 && m < capture.getNumSamples())
            segment[(size_t) t] = samples[m];

    auto bins = forwardRealFft (segment, M);
    const auto chirpBins = forwardRealFft (chirp, M);
    for (size_t b = 0; b < bins.size(); ++b)
        bins[b] *= std::conj (chirpBins[b]);

    // The whole-sample peak first, then Newton's steps on r(τ) = Σ Re(Z_b e^(iω_b τ)), whose
    // derivatives the spectrum gives exactly; the Nyquist bin holds nothing of the chirp.
    const auto whole = inverseRealFft (bins, M);
    auto best = margin - reach;
    for (int lag = margin - reach; lag <= margin + reach; ++lag)
        if (std::abs (whole[(size_t) lag]) > std::abs (whole[(size_t) best]))
            best = lag;
    const auto start = parabolicPeak (whole, best);
    auto tau = start;
    const auto step = 2.0 * std::numbers::pi / static_cast<double> (M);
    for (int iteration = 0; iteration < 30; ++iteration)
    {
        double slope = 0.0, curvature = 0.0;
        for (size_t b = 1; b + 1 < bins.size(); ++b)
        {
            const auto omega = step * static_cast<double> (b);
            const auto y = bins[b] * std::polar (1.0, omega * tau);
            slope -= omega * y.imag();
            curvature -= omega * omega * y.real();
        }
        if (! (std::abs (curvature) > 0.0))
            break;
        const auto move = slope / curvature;
        tau -= move;
        if (std::abs (move) < 1e-12)
            break;
    }
    // A capture too far from a chirp for the steps to settle keeps the parabola's reading.
    if (! (std::abs (tau - start) < 1.0))
        tau = start;
    return tau - margin;
}

// The drift and the sync chirp's start from the chirps found at whole lags `sync` and
// `closing`. Any drift left in moves the multitone's lines off their bins: 1.9 ppm leaks at
// −30 dB, and under −140 dB needs the drift to within 3e-12. Both chirps stretched alike match the
// sequence's chirp equally late, so their distance gives the drift exactly; a template stretched
// by that drift then matches the sync chirp at its own start. With no drift at all the start is
// whole.
std::pair<double, double> chirpTiming (const juce::AudioBuffer<float>& capture, const ProbeSequence& sequence, int sync, int closing)
{
    const auto D = sequence.closingStart - sequence.syncStart;
    auto offsetP = refinedOffset (capture, sequence.chirp, sync);
    auto offsetQ = refinedOffset (capture, sequence.chirp, closing);
    auto drift = ((closing - sync) + (offsetQ - offsetP)) / D - 1.0;
    if (drift != 0.0)
    {
        const auto stretchedChirp = makeSyncChirp (sequence.sampleRate, 1.0 + drift);
        offsetP = refinedOffset (capture, stretchedChirp, sync);
        offsetQ = refinedOffset (capture, stretchedChirp, closing);
        drift = ((closing - sync) + (offsetQ - offsetP)) / D - 1.0;
    }
    return { drift, drift == 0.0 ? std::round (sync + offsetP) : sync + offsetP };
}

// The capture over the sequence's length, on the sequence's clock: aligned sample l is the
// capture's at (l − syncStart + wholeStart) · (1 + drift), with wholeStart the sync chirp's whole
// sample on that clock; with no drift at all it is shifted by whole samples instead of resampled.
juce::AudioBuffer<float> alignCapture (const ProbeSequence& sequence, const juce::AudioBuffer<float>& capture,
                                       int wholeStart, double drift)
{
    const auto length = sequence.audio.getNumSamples();
    const auto N = capture.getNumSamples();
    juce::AudioBuffer<float> aligned (2, length);
    aligned.clear();

    for (int c = 0; c < 2; ++c)
    {
        const auto* source = capture.getReadPointer (juce::jmin (c, capture.getNumChannels() - 1));
        auto* destination = aligned.getWritePointer (c);
        if (drift == 0.0)
        {
            const auto offset = static_cast<long long> (wholeStart) - sequence.syncStart;
            for (int l = 0; l < length; ++l)
                if (const auto m = offset + l; m >= 0 && m < N)
                    destination[l] = source[m];
        }
        else
        {
            for (int l = 0; l < length; ++l)
                destination[l] = readFractional (source, N, (l - sequence.syncStart + wholeStart) * (1.0 + drift));
        }
    }
    return aligned;
}

// The RMS of channel 0 over from .. from + length, where it lies in the buffer, its mean left
// out: a constant carries nothing of a stimulus.
double acLevel (const juce::AudioBuffer<float>& audio, int from, int length)
{
    const auto first = juce::jmax (0, from);
    const auto last = juce::jmin (audio.getNumSamples(), from + length);
    if (last <= first)
        return 0.0;
    const auto* samples = audio.getReadPointer (0);
    double sum = 0.0, squares = 0.0;
    for (int i = first; i < last; ++i)
    {
        sum += samples[i];
        squares += (double) samples[i] * samples[i];
    }
    const auto count = static_cast<double> (last - first);
    const auto mean = sum / count;
    return std::sqrt (juce::jmax (0.0, squares / count - mean * mean));
}

// How each part came back. A part is missing when what came back of it, against what was sent,
// lies 60 dB or more under the chirps' gain. The gaps after the parts are silence in the
// sequence: where the last 0.1 s of the gap before a part holds more than 80 dB under the part
// and four times the quietest gap's level (what the capture holds when nothing plays), the
// device rings longer than a gap, and so its earlier parts may sound in this part and every later
// one, also where an echo leaps a gap.
std::vector<PartArrival> partArrivals (const ProbeSequence& sequence, const juce::AudioBuffer<float>& aligned, double chirpGain)
{
    const auto quiet = static_cast<int> (std::round (0.1 * sequence.sampleRate));
    std::vector<double> gaps, levels;
    for (const auto& part : sequence.parts)
    {
        gaps.push_back (acLevel (aligned, part.start - quiet, quiet));
        levels.push_back (acLevel (aligned, part.start, part.length));
    }
    const auto quietest = gaps.empty() ? 0.0 : *std::min_element (gaps.begin(), gaps.end());

    std::vector<PartArrival> arrivals;
    auto ringing = false;
    for (size_t p = 0; p < sequence.parts.size(); ++p)
    {
        const auto sent = acLevel (sequence.audio, sequence.parts[p].start, sequence.parts[p].length);
        ringing = ringing || (gaps[p] > 1e-4 * levels[p] && gaps[p] > 4.0 * quietest);
        if (! (levels[p] > 0.001 * chirpGain * sent))
            arrivals.push_back (PartArrival::missing);
        else
            arrivals.push_back (ringing ? PartArrival::echo : PartArrival::received);
    }
    return arrivals;
}

// How many samples later than the sequence plays it a part lies in the aligned capture: the peak
// of their correlation within `reach` either way.
int partLag (const ProbeSequence& sequence, const juce::AudioBuffer<float>& aligned, const ProbeSequence::Part& part, int reach)
{
    std::vector<double> sent ((size_t) part.length), received ((size_t) (part.length + 2 * reach));
    const auto* played = sequence.audio.getReadPointer (0);
    const auto* captured = aligned.getReadPointer (0);
    for (int k = 0; k < part.length; ++k)
        sent[(size_t) k] = played[part.start + k];
    for (int k = 0; k < (int) received.size(); ++k)
        if (const auto m = part.start - reach + k; m >= 0 && m < aligned.getNumSamples())
            received[(size_t) k] = captured[m];

    const auto M = (size_t) powerOfTwoAtLeast ((int) (received.size() + sent.size()));
    auto bins = forwardRealFft (received, M);
    const auto sentBins = forwardRealFft (sent, M);
    for (size_t b = 0; b < bins.size(); ++b)
        bins[b] *= std::conj (sentBins[b]);
    const auto correlation = inverseRealFft (bins, M);
    return largestIn (correlation, 0, 2 * reach) - reach;
}

// Whether the first and the last part that came back lie where the chirps put them. A part of
// another length in another version moves the closing chirp as a drift would, but the parts
// before the change stay where they were, so the drift read from the chirps misplaces some part
// by a tenth of the change or more; a filter moves the chirps and the parts alike.
bool partsWhereTheChirpsPutThem (const ProbeSequence& sequence, const juce::AudioBuffer<float>& aligned,
                                 const std::vector<PartArrival>& arrivals)
{
    const auto tolerance = juce::jmax (4, static_cast<int> (std::round (0.001 * sequence.sampleRate)));
    const auto reach = static_cast<int> (std::ceil (1.5 * correctedDrift * (sequence.closingStart - sequence.syncStart))) + tolerance;
    std::vector<size_t> checked;
    for (size_t p = 0; p < arrivals.size(); ++p)
        if (arrivals[p] != PartArrival::missing)
        {
            if (checked.size() < 2)
                checked.push_back (p);
            else
                checked.back() = p;
        }
    for (const auto p : checked)
        if (std::abs (partLag (sequence, aligned, sequence.parts[p], reach)) > tolerance)
            return false;
    return true;
}
} // namespace

double parabolicPeak (const std::vector<double>& values, int index)
{
    if (index <= 0 || (size_t) index + 1 >= values.size())
        return index;

    const auto a = std::abs (values[(size_t) index - 1]);
    const auto b = std::abs (values[(size_t) index]);
    const auto d = std::abs (values[(size_t) index + 1]);
    const auto s = a - 2.0 * b + d;
    return std::abs (s) > 1e-30 ? index + 0.5 * (a - d) / s : index;
}

ProbeResult decodeProbeCapture (const ProbeSequence& sequence, const juce::AudioBuffer<float>& capture, ProbeSource source)
{
    const auto texts = notFoundTexts (source, sequence.sampleRate);
    ProbeResult result;
    const auto N = capture.getNumSamples();
    if (capture.getNumChannels() < 1 || N < sequence.audio.getNumSamples() - sequence.syncStart)
    {
        result.message = texts.shorter;
        return result;
    }

    // One NaN or infinity turns the whole correlation into NaN: the sequence could never be
    // found, and nothing decoded around it would be a figure.
    if (const auto bad = firstNonFinite (capture); bad.found)
    {
        result.message = texts.holds + nonFiniteText (bad, sequence.sampleRate);
        return result;
    }

    try
    {
        const auto q = correlateWithChirp (capture, sequence.chirp);
        const auto lags = static_cast<int> (q.size());
        const auto n = static_cast<int> (sequence.chirp.size());

        const auto strongest = std::abs (q[(size_t) largestIn (q, 0, lags - 1)]);
        if (! (strongest > 0.0))
        {
            result.message = texts.silent;
            return result;
        }

        // The sync chirp is the first peak that comes near the strongest, not the strongest
        // itself: a loud closing chirp must not pass for the first.
        auto I = 0;
        while (std::abs (q[(size_t) I]) < 0.5 * strongest)
            ++I;
        I = largestIn (q, I, juce::jmin (I + n, lags) - 1);

        const auto D = sequence.closingStart - sequence.syncStart;
        const auto window = [&] (double drift)
        {
            return std::pair { juce::jmax (0, I + static_cast<int> (std::floor ((1.0 - drift) * D)) - 4),
                               juce::jmin (I + static_cast<int> (std::ceil ((1.0 + drift) * D)) + 4, lags - 1) };
        };
        const auto [first, last] = window (correctedDrift);
        const auto hasSecond = first <= last;
        const auto J = hasSecond ? largestIn (q, first, last) : 0;

        result.chirpMatch = chirpMatchAt (capture, sequence.chirp, I);

        if (! hasSecond || result.chirpMatch < 0.01 || std::abs (q[(size_t) J]) < 0.3 * std::abs (q[(size_t) I]))
        {
            result.message = texts.notFound;
            if (result.chirpMatch < 0.01)
                return result;
            // The sync chirp is there: the capture may end before its closing chirp could, or the
            // closing chirp may lie beyond the drift corrected.
            if (I + D + n > N)
            {
                result.message = texts.endsEarly;
                return result;
            }
            const auto [from, to] = window (toldDrift);
            if (from <= to)
                if (const auto K = largestIn (q, from, to); std::abs (q[(size_t) K]) >= 0.3 * std::abs (q[(size_t) I]))
                {
                    const auto ppm = chirpTiming (capture, sequence, I, K).first * 1000000.0;
                    result.message = "the drift, " + juce::String (ppm >= 0.0 ? "+" : "") + juce::String (std::round (ppm))
                                   + " ppm, is beyond the 0.1 % the probe corrects";
                }
            return result;
        }

        const auto [drift, start] = chirpTiming (capture, sequence, I, J);
        result.driftPpm = drift * 1000000.0;
        result.startSample = start;

        // One convention with and without drift: the capture's first sample is taken to lie on
        // the sequence's clock, the latency counts the whole samples of that clock up to the
        // found start, and a device's fraction of a sample stays in the phase it reads.
        result.wholeStart = static_cast<int> (std::round (result.startSample / (1.0 + drift)));
        const auto aligned = alignCapture (sequence, capture, result.wholeStart, drift);
        auto arrivals = partArrivals (sequence, aligned, result.chirpMatch);
        if (! partsWhereTheChirpsPutThem (sequence, aligned, arrivals))
        {
            result.message = anotherVersion;
            return result;
        }
        ReplayDevice replay (sequence, aligned);
        runProbeMeasurements (replay, result);
        for (size_t p = 0; p < arrivals.size(); ++p)
            if (arrivals[p] == PartArrival::missing)
                clearProbeReading (result, p);
        result.arrivals = std::move (arrivals);
        result.found = true;
    }
    // A capture of minutes needs an FFT larger than itself: running out of memory is a capture
    // we cannot search, not a failure of the program.
    catch (const std::bad_alloc&)
    {
        result.message = texts.memory;
    }
    catch (const std::length_error&)
    {
        result.message = texts.memory;
    }
    // A part that does not match, or any analyser's failure: the fields filled so far stay.
    catch (const std::exception& e)
    {
        result.message = e.what();
    }
    return result;
}
} // namespace trelka

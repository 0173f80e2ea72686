#include "engine/ProbeDecoder.h"

#include "engine/FractionalDelay.h"
#include "engine/NonFinite.h"
#include "engine/Fft.h"
#include "engine/PowerOfTwo.h"
#include "engine/RateText.h"

#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <stdexcept>

namespace trelka
{
namespace
{
// Why the sequence is not in what was decoded. A file rendered elsewhere has no routing to
// check: what goes wrong there is its rate, where it starts and how loud it is.
struct NotFoundTexts
{
    juce::String shorter, silent, notFound, memory, holds;
};

NotFoundTexts notFoundTexts (ProbeSource source, double rate)
{
    if (source == ProbeSource::file)
        return { "the file is shorter than the sequence: render all of it, from its first sample",
                 "the file is silent",
                 "check its rate (save the sequence at " + rateText (rate) + ", the file's rate, and render it without "
                 "conversion), its start (begin the render before the sequence) and its level (not far below the sequence's)",
                 "not enough memory to search the file",
                 "the file holds " };
    return { "the capture is shorter than the sequence",
             "nothing came back",
             "play it from a Trelka in SEND, and check the routing",
             "not enough memory to search the capture",
             "the capture holds " };
}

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
            throw std::runtime_error ("the sequence was made by another version of the Trelka");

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

// The capture over the sequence's length, sync chirp at syncStart, stretched by 1 + drift about
// the found start; with no drift at all it is shifted by whole samples instead of resampled.
juce::AudioBuffer<float> alignCapture (const ProbeSequence& sequence, const juce::AudioBuffer<float>& capture,
                                       double start, double drift)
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
            const auto offset = static_cast<long long> (start) - sequence.syncStart;
            for (int l = 0; l < length; ++l)
                if (const auto m = offset + l; m >= 0 && m < N)
                    destination[l] = source[m];
        }
        else
        {
            for (int l = 0; l < length; ++l)
                destination[l] = readFractional (source, N, (l - sequence.syncStart) * (1.0 + drift) + start);
        }
    }
    return aligned;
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
        const auto first = juce::jmax (0, I + static_cast<int> (std::floor (0.999 * D)) - 4);
        const auto last = juce::jmin (I + static_cast<int> (std::ceil (1.001 * D)) + 4, lags - 1);
        const auto hasSecond = first <= last;
        const auto J = hasSecond ? largestIn (q, first, last) : 0;

        result.chirpMatch = chirpMatchAt (capture, sequence.chirp, I);

        if (! hasSecond || result.chirpMatch < 0.01 || std::abs (q[(size_t) J]) < 0.3 * std::abs (q[(size_t) I]))
        {
            result.message = texts.notFound;
            return result;
        }

        // Any drift left in moves the multitone's lines off their bins: 1.9 ppm leaks at −30 dB,
        // and under −140 dB needs the drift to within 3e-12. Both chirps stretched alike match
        // the sequence's chirp equally late, so their distance gives the drift exactly; a
        // template stretched by that drift then matches the sync chirp at its own start.
        auto offsetP = refinedOffset (capture, sequence.chirp, I);
        auto offsetQ = refinedOffset (capture, sequence.chirp, J);
        auto drift = ((J - I) + (offsetQ - offsetP)) / D - 1.0;
        if (drift != 0.0)
        {
            const auto stretchedChirp = makeSyncChirp (sequence.sampleRate, 1.0 + drift);
            offsetP = refinedOffset (capture, stretchedChirp, I);
            offsetQ = refinedOffset (capture, stretchedChirp, J);
            drift = ((J - I) + (offsetQ - offsetP)) / D - 1.0;
        }
        result.driftPpm = drift * 1000000.0;
        result.startSample = drift == 0.0 ? std::round (I + offsetP) : I + offsetP;

        const auto aligned = alignCapture (sequence, capture, result.startSample, drift);
        ReplayDevice replay (sequence, aligned);
        runProbeMeasurements (replay, result);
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

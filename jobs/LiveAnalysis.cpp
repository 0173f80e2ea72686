/*
 * Measures a running stream of stereo input and the stereo output made from it: spectra, gain,
 * coherence, loudness, peaks and stereo image. process() writes each stretch into a ring indexed
 * by a frame count that starts at reset(), and at once takes the peaks and the 100 ms loudness
 * blocks. updateGainHistory() and updateSpectra() then read the ring from their own positions,
 * pairing each output frame with the input frame one latency earlier, so they must run before
 * newer frames overwrite what they need. snapshot() turns the accumulated state into plain values
 * and changes nothing. reset() must run on a new rate or latency, since the filters, the block
 * length and both positions depend on them.
 */
#include "jobs/LiveAnalysis.h"

#include "engine/Fft.h"
#include "engine/Levels.h"
#include "engine/Loudness.h"
#include "engine/TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace trelka::plugin
{
namespace
{
constexpr int carryLength = 48;     // what the true-peak interpolator reaches back
constexpr int maxAverages = 200;
// Bounds the work of one updateSpectra() call; windows left over wait for the next call.
constexpr int windowsPerUpdate = 64;
constexpr int hop = LiveAnalysis::windowSize / 2;
// 30 blocks of 100 ms are the 3 s of short-term loudness; below, 300 entries 100 ms apart keep 30
// s and 1000 gains 10 ms apart keep 10 s.
constexpr size_t blockPowersKept = 30;
constexpr size_t loudnessKept = 300;
constexpr size_t gainsKept = 1000;
constexpr int bands = 240;
constexpr int stereoFrames = 8192;
constexpr int pointFrames = 2048;

// One transposed direct-form II stage in double precision; `state` holds its two delays.
double runStage (const trelka::BiquadCoefficients& c, double x, double* state)
{
    // The order matters: the output needs the old first delay, and the first delay needs the old
    // second one before that is overwritten.
    const auto y = c.b0 * x + state[0];
    state[0] = c.b1 * x - c.a1 * y + state[1];
    state[1] = c.b2 * x - c.a2 * y;
    return y;
}

template <typename Queue>
void keepLast (Queue& queue, size_t count)
{
    while (queue.size() > count)
        queue.pop_front();
}

// Averages fewer values when fewer are there. An empty queue would give 0/0, so callers push or
// check the size first.
double meanOfLast (const std::deque<double>& values, size_t count)
{
    const auto n = std::min (count, values.size());
    return std::accumulate (values.end() - static_cast<std::ptrdiff_t> (n), values.end(), 0.0) / static_cast<double> (n);
}

// Gated loudness of 400 ms block powers: the absolute gate at −70 LUFS, then 10 LU below the
// loudness of what passed it.
double integratedLoudness (const std::vector<double>& powers)
{
    // This is −70 LUFS as a power: −0.691 + 10 · (−6.9309) = −70.
    const auto absoluteGate = std::pow (10.0, -6.9309);
    double sum = 0.0;
    int kept = 0;
    for (auto power : powers)
        if (power > absoluteGate)
        {
            sum += power;
            ++kept;
        }
    if (kept == 0)
        return noLevelDb;

    // A tenth of the mean power is 10 LU lower. Powers 1, 1 and 0.01 average 0.67, so the gate is
    // 0.067, the last one drops out and the result comes from a mean of 1.
    const auto relativeGate = sum / kept * 0.1;
    sum = 0.0;
    kept = 0;
    for (auto power : powers)
        if (power > absoluteGate && power >= relativeGate)
        {
            sum += power;
            ++kept;
        }
    return kept == 0 ? noLevelDb : trelka::lufs (sum / kept);
}

std::vector<double> timesOf (size_t count, double step)
{
    std::vector<double> times (count);
    // Oldest first, with the newest at 0: three values 0.1 s apart get −0.2, −0.1 and 0.
    for (size_t i = 0; i < count; ++i)
        times[i] = -static_cast<double> (count - 1 - i) * step;
    return times;
}
} // namespace

LiveAnalysis::LiveAnalysis()
    : ring (channels, std::vector<float> (ringFrames, 0.0f)),
      inputPower (bins), outputPower (bins), crossReal (bins), crossImag (bins),
      hann (windowSize),
      truePeakCarry (carryLength * 2, 0.0f),
      peakScratch (carryLength + maxStretch),
      windowIn (windowSize), windowOut (windowSize),
      binsIn (bins), binsOut (bins)
{
    // Dividing by windowSize, not windowSize − 1, makes the window periodic, so windows half a
    // length apart add up to a constant.
    for (int i = 0; i < windowSize; ++i)
        hann[static_cast<size_t> (i)] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / windowSize);
    reset (analysedRate, analysedLatency);
}

void LiveAnalysis::reset (double rate, int latency)
{
    analysedRate = rate;
    analysedLatency = latency;

    trelka::kWeighting (rate, shelf, highPass);
    filterStates.fill (0.0);
    inputEnergy = outputEnergy = 0.0;
    framesInBlock = 0;
    // 4800 frames at 48 kHz. At least 1, because block energies are divided by it.
    blockLength = std::max (1, static_cast<int> (std::lround (0.1 * rate)));

    outputBlockPowers.clear();
    inputBlockPowers.clear();
    outputGatingPowers.clear();
    inputGatingPowers.clear();
    momentary.clear();
    shortTerm.clear();
    gains.clear();
    std::fill (truePeakCarry.begin(), truePeakCarry.end(), 0.0f);
    truePeak = samplePeak = 0.0;
    for (auto& channel : ring)
        std::fill (channel.begin(), channel.end(), 0.0f);

    // The first output frame that has an input partner: at a latency of 480, output frame 480
    // pairs with input frame 0.
    spectrumPosition = gainPosition = latency;
    total = 0;
    for (auto* spectrum : { &inputPower, &outputPower, &crossReal, &crossImag })
        std::fill (spectrum->begin(), spectrum->end(), 0.0);
    averaged = 0;
}

// Takes a frame number counted from the reset, not a ring index. It must not be negative and must
// be among the last ringFrames written, or the ring holds another frame's sample there.
float LiveAnalysis::ringAt (int channel, std::int64_t frame) const
{
    return ring[static_cast<size_t> (channel)][static_cast<size_t> (frame % ringFrames)];
}

void LiveAnalysis::process (const float* const* stretch, int frames)
{
    // peakScratch has room for the carry and maxStretch frames; what a longer stretch has beyond
    // that is ignored.
    frames = std::min (frames, maxStretch);
    if (frames <= 0)
        return;

    // Only the output's two channels are measured. Putting the end of the previous stretch in
    // front lets a peak between samples be found across the seam.
    for (int side = 0; side < 2; ++side)
    {
        auto* carry = truePeakCarry.data() + side * carryLength;
        std::copy (carry, carry + carryLength, peakScratch.begin());
        std::copy (stretch[2 + side], stretch[2 + side] + frames, peakScratch.begin() + carryLength);
        truePeak = std::max (truePeak, trelka::truePeak (peakScratch.data(), carryLength + frames));
        // Also right for stretches shorter than the carry: after 10 frames the new carry is the
        // old one's last 38 samples and the 10 new ones.
        std::copy (peakScratch.begin() + frames, peakScratch.begin() + frames + carryLength, carry);
    }

    for (int i = 0; i < frames; ++i)
    {
        const auto at = static_cast<size_t> (total % ringFrames);
        for (int c = 0; c < channels; ++c)
        {
            const auto x = stretch[c][i];
            ring[static_cast<size_t> (c)][at] = x;
            // Four doubles a channel: two delays for the shelf, then two for the high-pass.
            auto* state = filterStates.data() + c * 4;
            const auto weighted = runStage (highPass, runStage (shelf, x, state), state + 2);
            (c < 2 ? inputEnergy : outputEnergy) += weighted * weighted;
        }
        ++total;
        samplePeak = std::max ({ samplePeak, std::abs (static_cast<double> (stretch[2][i])),
                                 std::abs (static_cast<double> (stretch[3][i])) });

        // Checked at every frame, so blocks end at the same frames however the stream is cut into
        // stretches.
        if (++framesInBlock >= blockLength)
            completeBlock();
    }
}

void LiveAnalysis::completeBlock()
{
    outputBlockPowers.push_back (outputEnergy / blockLength);
    inputBlockPowers.push_back (inputEnergy / blockLength);
    keepLast (outputBlockPowers, blockPowersKept);
    keepLast (inputBlockPowers, blockPowersKept);
    inputEnergy = outputEnergy = 0.0;
    framesInBlock = 0;

    if (outputBlockPowers.size() < 4)
        return;

    // The mean of the last four blocks is a 400 ms gating block; one starts every 100 ms, so
    // neighbours share 300 ms.
    const auto outputGate = meanOfLast (outputBlockPowers, 4);
    // Kept whole until the next reset, since the relative gate depends on all powers and can let
    // earlier ones in or out again.
    outputGatingPowers.push_back (outputGate);
    inputGatingPowers.push_back (meanOfLast (inputBlockPowers, 4));
    momentary.push_back (trelka::lufs (outputGate));
    shortTerm.push_back (trelka::lufs (meanOfLast (outputBlockPowers, blockPowersKept)));
    keepLast (momentary, loudnessKept);
    keepLast (shortTerm, loudnessKept);
}

void LiveAnalysis::updateGainHistory()
{
    const auto step = std::max (1, static_cast<int> (std::lround (0.01 * analysedRate)));
    while (gainPosition + step <= total)
    {
        const auto inputStart = gainPosition - analysedLatency;
        double outputSum = 0.0, inputSum = 0.0;
        // Without input this far back, before the start or already overwritten, both sums stay
        // zero and the step becomes a NaN below.
        if (inputStart >= 0 && total - inputStart <= ringFrames)
            for (int k = 0; k < step; ++k)
            {
                const auto l = ringAt (2, gainPosition + k), r = ringAt (3, gainPosition + k);
                const auto il = ringAt (0, inputStart + k), ir = ringAt (1, inputStart + k);
                outputSum += static_cast<double> (l) * l + static_cast<double> (r) * r;
                inputSum += static_cast<double> (il) * il + static_cast<double> (ir) * ir;
            }

        // The threshold is a mean square of 1e-8 per channel, −80 dBFS; quieter input gives NaN, a
        // gap in the curve. The floor of 1e-30 keeps a silent output finite. Twice the amplitude
        // gives four times the sum, +6.02 dB.
        gains.push_back (inputSum > step * 2e-8 ? 10.0 * std::log10 (std::max (outputSum, 1e-30) / inputSum)
                                                : std::numeric_limits<double>::quiet_NaN());
        keepLast (gains, gainsKept);
        // Advances for gaps too, so that entries stay evenly spaced in time.
        gainPosition += step;
    }
}

void LiveAnalysis::updateSpectra()
{
    // Input older than the ring holds is lost: start again from the newest whole window.
    if (total + analysedLatency - spectrumPosition > ringFrames - windowSize)
        spectrumPosition = total - windowSize;

    for (int windows = 0; windows < windowsPerUpdate && spectrumPosition + windowSize <= total; ++windows)
    {
        const auto inputStart = spectrumPosition - analysedLatency;
        if (inputStart >= 0)
            analyseWindow (inputStart);
        spectrumPosition += hop;
    }
}

// Takes the output from spectrumPosition, so the caller must not advance that before this returns.
void LiveAnalysis::analyseWindow (std::int64_t inputStart)
{
    double energy = 0.0;
    for (int j = 0; j < windowSize; ++j)
    {
        const auto in = 0.5 * (static_cast<double> (ringAt (0, inputStart + j)) + ringAt (1, inputStart + j));
        windowIn[static_cast<size_t> (j)] = in;
        windowOut[static_cast<size_t> (j)] = 0.5 * (static_cast<double> (ringAt (2, spectrumPosition + j))
                                                    + ringAt (3, spectrumPosition + j));
        energy += in * in;
    }
    // Windows whose mono input is below about −90 dB leave the averages as they are, so pauses do
    // not wash them out. Input with opposite channels sums to zero and is skipped as well.
    if (energy / windowSize <= 1e-9)
        return;

    for (size_t j = 0; j < hann.size(); ++j)
    {
        windowIn[j] *= hann[j];
        windowOut[j] *= hann[j];
    }
    const auto& fft = trelka::realFftFor (windowSize);
    fft.forward (windowIn.data(), windowIn.size(), binsIn.data());
    fft.forward (windowOut.data(), windowOut.size(), binsOut.data());

    // An exact mean over the first windows, then exponential averaging.
    averaged = std::min (maxAverages, averaged + 1);
    // The first window has weight 1 and replaces the zeros; powers 4 and then 8 give 4 + (8 − 4) /
    // 2 = 6. From the 200th window on the weight stays 1/200.
    const auto w = 1.0 / averaged;
    for (size_t k = 0; k < static_cast<size_t> (bins); ++k)
    {
        const auto x = binsIn[k], y = binsOut[k];
        // Keeps the output's phase against the input. Parts of the output unrelated to the input
        // change phase from window to window and average towards zero.
        const auto cross = std::conj (x) * y;
        inputPower[k] += (std::norm (x) - inputPower[k]) * w;
        outputPower[k] += (std::norm (y) - outputPower[k]) * w;
        crossReal[k] += (cross.real() - crossReal[k]) * w;
        crossImag[k] += (cross.imag() - crossImag[k]) * w;
    }
}

LiveSnapshot LiveAnalysis::snapshot() const
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    LiveSnapshot s;
    s.sampleRate = analysedRate;
    s.latencySamples = analysedLatency;
    s.averages = averaged;
    s.seconds = static_cast<double> (total) / analysedRate;
    s.silent = samplePeak <= 0.0;

    if (averaged > 0)
    {
        // A sine of amplitude A reads 20·log10 A in its band.
        const auto windowPower = std::inner_product (hann.begin(), hann.end(), hann.begin(), 0.0);
        // The bins around a sine of amplitude A sum to A² / 4 · windowSize · windowPower, so this
        // factor leaves A².
        const auto scale = 4.0 / (windowPower * windowSize);
        const auto binWidth = analysedRate / windowSize;
        // Half a twelfth of an octave: each band reaches from f / h to f · h.
        const auto h = std::pow (2.0, 1.0 / 24.0);
        // At 44.1 kHz the bands end at 19845 Hz, at 48 kHz at 20 kHz.
        const auto top = std::min (0.45 * analysedRate, 20000.0);
        for (int i = 0; i < bands; ++i)
        {
            const auto f = 20.0 * std::pow (top / 20.0, i / static_cast<double> (bands - 1));
            auto first = static_cast<int> (std::floor (f / h / binWidth));
            // Leaves out bin 0, the constant offset. Low bands narrower than a bin still get at
            // least one.
            first = first <= 0 ? 1 : std::min (first, bins - 1);
            const auto last = std::max (first, std::min (bins - 1, static_cast<int> (std::ceil (f * h / binWidth))));

            double sxx = 0.0, syy = 0.0;
            std::complex<double> sxy;
            for (int k = first; k <= last; ++k)
            {
                sxx += inputPower[static_cast<size_t> (k)];
                syy += outputPower[static_cast<size_t> (k)];
                sxy += std::complex<double> (crossReal[static_cast<size_t> (k)], crossImag[static_cast<size_t> (k)]);
            }
            // Summed as complex numbers before taking the magnitude: a delay left between input
            // and output would turn the phase from bin to bin and lower both gain and coherence.
            const auto magnitude = std::abs (sxy);
            s.frequencyHz.push_back (f);
            s.inputDb.push_back (trelka::powerToDb (sxx * scale));
            s.outputDb.push_back (trelka::powerToDb (syy * scale));
            s.gainDb.push_back (sxx > 0.0 && magnitude > 0.0 ? 20.0 * std::log10 (magnitude / sxx) : nan);
            // 1 where the output follows the input linearly, lower with added noise or distortion.
            s.coherence.push_back (sxx > 0.0 && syy > 0.0 ? magnitude * magnitude / (sxx * syy) : 0.0);
        }
    }

    if (outputBlockPowers.size() >= 4)
        s.momentaryLufs = trelka::lufs (meanOfLast (outputBlockPowers, 4));
    // Set only once the full 3 s are there, whereas the history starts with shorter means.
    if (outputBlockPowers.size() >= blockPowersKept)
        s.shortTermLufs = trelka::lufs (meanOfLast (outputBlockPowers, blockPowersKept));
    s.integratedLufs = integratedLoudness (outputGatingPowers);
    s.inputIntegratedLufs = integratedLoudness (inputGatingPowers);
    s.truePeakDb = juce::Decibels::gainToDecibels (truePeak, noLevelDb);
    s.samplePeakDb = juce::Decibels::gainToDecibels (samplePeak, noLevelDb);

    s.loudnessTimes = timesOf (momentary.size(), 0.1);
    s.momentaryHistory.assign (momentary.begin(), momentary.end());
    s.shortTermHistory.assign (shortTerm.begin(), shortTerm.end());
    s.gainTimes = timesOf (gains.size(), 0.01);
    s.gainHistory.assign (gains.begin(), gains.end());

    const auto frames = std::min<std::int64_t> (total, stereoFrames);
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (auto frame = total - frames; frame < total; ++frame)
    {
        const double l = ringAt (2, frame), r = ringAt (3, frame);
        lr += l * r;
        ll += l * l;
        rr += r * r;
        // The correlation uses up to 8192 frames, the drawn points only the newest 2048 of them.
        if (frame >= total - pointFrames)
        {
            // Scaled by 1/√2 to keep the power: l = r = 1 gives side 0 and mid 1.414.
            s.side.push_back ((l - r) * std::numbers::sqrt2 * 0.5);
            s.mid.push_back ((l + r) * std::numbers::sqrt2 * 0.5);
        }
    }
    // 1 for equal channels, −1 for inverted ones, NaN when either is practically silent or no
    // frame has come yet.
    s.correlation = ll > 1e-12 && rr > 1e-12 ? lr / std::sqrt (ll * rr) : nan;
    return s;
}
} // namespace trelka::plugin

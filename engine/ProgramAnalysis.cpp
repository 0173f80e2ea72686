/*
 * Compares two buffers over half-overlapping windowed frames. A first pass over the dry signal
 * gives each frame a level and a ratio of high to low band power; the second needs all those
 * levels, because its silence gate hangs on a percentile of them. The second pass fills the
 * spectrograms and adds the frames that pass the gate into power sums, overall and by class. The
 * sums stay unscaled until the end, when they become smoothed curves and band ratios.
 */
#include "engine/ProgramAnalysis.h"

#include "engine/Fft.h"
#include "engine/Levels.h"
#include "engine/NonFinite.h"
#include "engine/PowerOfTwo.h"
#include "engine/SignalHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

namespace trelka
{
namespace
{
constexpr int displayPoints = 360;
constexpr size_t maximumRows = 1600;
constexpr double spectrumFloorDb = -200.0;
// Thirteen edges make twelve bands. Both ends are inclusive in programBandPower, so a bin lying
// exactly on an edge counts in both neighbours: at 48 kHz bin 512 is exactly 6000 Hz.
constexpr std::array<double, 13> bandEdges { 20, 60, 150, 400, 1000, 2000, 4000, 6000, 8000,
                                             10000, 12000, 16000, 20000 };

const double nan = std::numeric_limits<double>::quiet_NaN();

// Zero power never reaches the logarithm and gets the same −200 that the clamp gives to a power
// such as 1e-21.
double floored200 (double power)
{
    return power > 0.0 ? std::max (spectrumFloorDb, 10.0 * std::log10 (power)) : spectrumFloorDb;
}

// 10·log10 of a ratio of two powers, NaN unless both are positive.
double ratioDb (double numerator, double denominator)
{
    return numerator > 0.0 && denominator > 0.0 ? powerToDb (numerator / denominator) : nan;
}

// |X|² per bin, unscaled, of the windowed mid or side signal of the frame from `start` on; a
// buffer of one channel is its own left and right.
std::vector<double> programFrameSpectrum (const juce::AudioBuffer<float>& audio, int start, bool side,
                                          const std::vector<double>& window)
{
    const auto channels = audio.getNumChannels();
    // The samples are read through raw pointers without a bounds check: the caller must make sure
    // that start plus the window's length stays within the buffer. With one channel the side
    // signal is exactly zero, so the side-to-mid ratios come out as NaN.
    const auto* left = channels > 0 ? audio.getReadPointer (0, start) : nullptr;
    const auto* right = channels > 1 ? audio.getReadPointer (1, start) : left;
    std::vector<double> frame (window.size());
    for (size_t i = 0; i < frame.size(); ++i)
    {
        const double l = left != nullptr ? left[i] : 0.0;
        const double r = right != nullptr ? right[i] : 0.0;
        frame[i] = (side ? (l - r) : (l + r)) * 0.5 * window[i];
    }

    std::vector<std::complex<double>> bins (frame.size() / 2 + 1);
    realFftFor (frame.size()).forward (frame.data(), frame.size(), bins.data());

    std::vector<double> result (bins.size());
    for (size_t k = 0; k < bins.size(); ++k)
        result[k] = std::norm (bins[k]);
    return result;
}

// The sum of the bins from ceil(lo / binHz) to floor(min(hi, Nyquist) / binHz).
double programBandPower (const std::vector<double>& power, double binHz, double nyquist, double lo, double hi)
{
    // With bins 11.71875 Hz apart, 150 to 400 Hz runs from 12.8 to 34.1 and sums bins 13 to 34. A
    // band that holds no bin, or that starts above Nyquist, has first above last and sums to 0.
    const auto first = std::max (0.0, std::ceil (lo / binHz));
    const auto last = std::min ((double) power.size() - 1.0, std::floor (std::min (hi, nyquist) / binHz));
    double sum = 0.0;
    // The comparison is made in double because last is −1 for an empty spectrum, which would wrap
    // to a huge index as a size_t.
    for (auto k = (size_t) first; (double) k <= last; ++k)
        sum += power[k];
    return sum;
}

// The accumulator must be at least as long as the power; nothing checks it.
void add (std::vector<double>& accumulator, const std::vector<double>& power)
{
    for (size_t k = 0; k < power.size(); ++k)
        accumulator[k] += power[k];
}
} // namespace

std::vector<double> smoothFractionalOctave (const std::vector<double>& power, double sampleRate, int fftSize,
                                            const std::vector<double>& frequencies, double fraction)
{
    const auto binHz = sampleRate / fftSize;
    const auto count = (long) power.size();
    // Half the band's width as a frequency ratio: a fraction of 12 gives 1.0293, so the band runs
    // from f / 1.0293 to f · 1.0293.
    const auto r = std::pow (2.0, 0.5 / fraction);

    // Nothing but DC and one more bin: nothing to interpolate between.
    if (count < 3)
        return std::vector<double> (frequencies.size(), 0.0);

    std::vector<double> smoothed;
    smoothed.reserve (frequencies.size());
    for (auto f : frequencies)
    {
        // For twelfth octaves with bins 11.71875 Hz apart, three bins are reached near 609 Hz;
        // below that the value is interpolated.
        if ((f * r - f / r) / binHz < 3.0)
        {
            const auto x = f / binHz;
            // Keeping i between 1 and count - 2 leaves DC out and makes i + 1 a valid index. With
            // t clamped as well, a frequency below bin 1 reads bin 1 and one past the end reads
            // the last bin.
            const auto i = std::max (1L, std::min ((long) std::floor (x), count - 2));
            const auto t = std::clamp (x - (double) i, 0.0, 1.0);
            smoothed.push_back (t * power[(size_t) i + 1] + (1.0 - t) * power[(size_t) i]);
        }
        else
        {
            // A frequency above Nyquist would start the band past the last bin: it reads the last.
            const auto lo = std::clamp ((long) std::floor (f / r / binHz), 1L, count - 1);
            const auto hi = std::max (lo, std::min (count - 1, (long) std::ceil (f * r / binHz)));
            double sum = 0.0;
            for (auto k = lo; k <= hi; ++k)
                sum += power[(size_t) k];
            // A mean rather than a sum, so the result stays a power per bin and joins up with the
            // interpolated part. At 1000 Hz in the example above it averages bins 82 to 88.
            smoothed.push_back (sum / (double) (hi - lo + 1));
        }
    }
    return smoothed;
}

int programFrameLength (double sampleRate)
{
    // Taking whole samples first keeps a fraction from doubling the frame: at 47970 Hz the product
    // is 2048.3, which gives 2048 and not 4096.
    return std::max (4, powerOfTwoAtLeast (std::floor (0.0427 * sampleRate)));
}

ProgramAnalysis analyseProgram (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed,
                                double sampleRate)
{
    ProgramAnalysis result;
    result.sampleRate = sampleRate;
    const auto n = std::min (dry.getNumSamples(), processed.getNumSamples());
    result.seconds = n / sampleRate;
    // One NaN or infinity enters every sum it meets, and the gating and frame classes compare
    // with it: no figure is taken at all, rather than figures of whatever escaped it.
    result.nonFiniteIn = firstNonFinite (dry);
    result.nonFiniteOut = firstNonFinite (processed);
    if (result.nonFiniteIn.found || result.nonFiniteOut.found)
        return result;
    result.loudnessIn = measureLoudness (dry, sampleRate);
    result.loudnessOut = measureLoudness (processed, sampleRate);

    // The power of two at or above the whole samples of 42.7 ms, and at least four samples, so
    // that frames move on by a hop and have bins beside DC even at absurdly low rates.
    const auto m = (size_t) programFrameLength (sampleRate);
    const auto hop = (int) m / 2;
    const auto window = hannWindow (m);
    double windowSquares = 0.0;
    for (auto w : window)
        windowSquares += w * w;
    // A sine of amplitude A puts about A² · m · windowSquares / 4 into its bins, so this factor
    // turns their sum into A²: full scale reads 0 dB.
    const auto scale = 4.0 / ((double) m * windowSquares);
    const auto binHz = sampleRate / (double) m;
    const auto nyquist = sampleRate / 2.0;

    const auto spectrum = [&] (const juce::AudioBuffer<float>& audio, int start, bool side)
    { return programFrameSpectrum (audio, start, side, window); };
    const auto bandPower = [&] (const std::vector<double>& power, double lo, double hi)
    { return programBandPower (power, binHz, nyquist, lo, hi); };

    // First pass, dry alone: each frame's level and class ratio.
    std::vector<int> starts;
    std::vector<double> levels, ratios;
    // Only whole frames count. With m = 4096 and n = 10000 the frames start at 0, 2048 and 4096,
    // and the last 1808 samples are in none.
    for (int start = 0; start + (int) m <= n; start += hop)
    {
        const auto p = spectrum (dry, start, false);
        const auto low = bandPower (p, 150.0, std::min (1500.0, nyquist));
        const auto high = bandPower (p, 4000.0, std::min (16000.0, nyquist));
        starts.push_back (start);
        levels.push_back (powerToDb (scale * bandPower (p, 20.0, nyquist)));
        // A frame with nothing in the low band would divide by zero; its 100 dB puts it in the
        // sibilant class if it passes the level gate.
        ratios.push_back (low > 0.0 ? powerToDb (high / low) : 100.0);
    }

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    // The 95th percentile, so that a few very loud frames do not raise the gate: of 200 frames it
    // takes index 189 and passes over the ten above. The sort works on a copy because levels must
    // keep its frame order.
    const auto reference = sorted.empty() ? noLevelDb : sorted[(size_t) ((double) (sorted.size() - 1) * 0.95)];

    const auto bins = m / 2 + 1;
    std::vector<double> dryMid (bins), processedMid (bins), drySide (bins), processedSide (bins),
        voicedDry (bins), voicedProcessed (bins), sibilantDry (bins), sibilantProcessed (bins);

    const auto frames = starts.size();
    const auto rows = std::min (frames, maximumRows);
    result.spectrogramIn.assign (rows, std::vector<float> (bins, (float) spectrumFloorDb));
    result.spectrogramOut.assign (rows, std::vector<float> (bins, (float) spectrumFloorDb));
    const auto framesPerRow = frames == 0 ? 1.0 : (double) frames / (double) rows;

    for (size_t i = 0; i < frames; ++i)
    {
        const auto pIn = spectrum (dry, starts[i], false);
        const auto pOut = spectrum (processed, starts[i], false);

        // Long material shares rows: 4000 frames make 1600 rows of 2.5 frames, so frame 7 falls in
        // row 2. Each bin keeps the loudest frame of its row, so short peaks stay visible. This
        // comes before the gate, so silent frames are drawn too.
        const auto row = std::min ((size_t) ((double) i / framesPerRow), rows - 1);
        for (size_t k = 0; k < bins; ++k)
        {
            auto& in = result.spectrogramIn[row][k];
            auto& out = result.spectrogramOut[row][k];
            in = std::max (in, (float) floored200 (scale * pIn[k]));
            out = std::max (out, (float) floored200 (scale * pOut[k]));
        }

        // The gate looks at the dry level alone, so both signals are summed over the same frames.
        // With a reference of −20 dB it drops whatever lies below −60 dB.
        if (levels[i] < reference - 40.0 || levels[i] < -90.0)
        {
            ++result.framesSilent;
            continue;
        }

        add (dryMid, pIn);
        add (processedMid, pOut);
        add (drySide, spectrum (dry, starts[i], true));
        add (processedSide, spectrum (processed, starts[i], true));

        // Ratios from −15 to −3 dB, both included, belong to neither class; such frames count only
        // in the overall sums.
        if (ratios[i] > -3.0)
        {
            ++result.framesSibilant;
            add (sibilantDry, pIn);
            add (sibilantProcessed, pOut);
        }
        else if (ratios[i] < -15.0)
        {
            ++result.framesVoiced;
            add (voicedDry, pIn);
            add (voicedProcessed, pOut);
        }
        else
        {
            ++result.framesOther;
        }
    }

    // The top stays a little below Nyquist at low rates: 15680 Hz at 32 kHz, but 20 kHz at 48 kHz.
    result.freq = logSpaced (20.0, std::min (0.98 * nyquist, 20000.0), displayPoints);
    const auto smooth = [&] (const std::vector<double>& power)
    { return smoothFractionalOctave (power, sampleRate, (int) m, result.freq, 12.0); };
    const auto allIn = smooth (dryMid), allOut = smooth (processedMid);
    const auto voicedIn = smooth (voicedDry), voicedOut = smooth (voicedProcessed);
    const auto sibilantIn = smooth (sibilantDry), sibilantOut = smooth (sibilantProcessed);

    // Processed against dry, NaN where the dry spectrum holds nothing.
    const auto difference = [] (double out, double in) { return in > 0.0 ? powerToDb (out / in) : nan; };

    // If every frame was silent the sums are zero, and the 1 avoids dividing by zero: the
    // long-term spectra then read −200 dB.
    const auto counted = std::max (1, result.framesVoiced + result.framesSibilant + result.framesOther);
    for (size_t j = 0; j < result.freq.size(); ++j)
    {
        // Powers are averaged before the logarithm. The differences below need neither count nor
        // scale, since both cancel in the ratio.
        result.ltasInDb.push_back (floored200 (allIn[j] / counted * scale));
        result.ltasOutDb.push_back (floored200 (allOut[j] / counted * scale));
        result.diffAll.push_back (difference (allOut[j], allIn[j]));
        result.diffVoiced.push_back (result.framesVoiced == 0 ? nan : difference (voicedOut[j], voicedIn[j]));
        result.diffSibilant.push_back (result.framesSibilant == 0 ? nan : difference (sibilantOut[j], sibilantIn[j]));
    }

    // At 22.05 kHz the tenth band, from 10000 Hz, is cut at 11025 Hz and is the last.
    for (size_t b = 0; b + 1 < bandEdges.size() && bandEdges[b] < nyquist; ++b)
    {
        const auto lo = bandEdges[b];
        const auto hi = std::min (bandEdges[b + 1], nyquist);
        const auto pIn = bandPower (dryMid, lo, hi);
        const auto pOut = bandPower (processedMid, lo, hi);
        result.bands.push_back ({ lo, hi, ratioDb (pOut, pIn),
                                  ratioDb (bandPower (voicedProcessed, lo, hi), bandPower (voicedDry, lo, hi)),
                                  ratioDb (bandPower (sibilantProcessed, lo, hi), bandPower (sibilantDry, lo, hi)),
                                  ratioDb (bandPower (drySide, lo, hi), pIn),
                                  ratioDb (bandPower (processedSide, lo, hi), pOut) });
    }

    return result;
}
juce::String programNonFiniteText (const ProgramAnalysis& analysis)
{
    if (analysis.nonFiniteIn.found)
        return "the input holds " + nonFiniteText (analysis.nonFiniteIn, analysis.sampleRate);
    if (analysis.nonFiniteOut.found)
        return "the output holds " + nonFiniteText (analysis.nonFiniteOut, analysis.sampleRate);
    return {};
}
} // namespace trelka

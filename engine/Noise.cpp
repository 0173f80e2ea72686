/*
 * Renders silence through a device, skips the first 0.2 s and takes mean, RMS and peak from the
 * rest in one pass. The mean has to be known before the spectrum, because it is subtracted from
 * every sample ahead of the windowed FFTs. Their averaged power is then read at log-spaced
 * frequencies.
 */
#include "engine/Noise.h"

#include "engine/Fft.h"
#include "engine/Levels.h"
#include "engine/SignalHelpers.h"
#include "engine/StimulusRender.h"

#include <cmath>
#include <complex>

namespace trelka
{
namespace
{
constexpr size_t blockLength = 8192;
constexpr size_t hop = blockLength / 2;
constexpr int displayPoints = 400;
} // namespace

Noise measureNoise (Device& device, double seconds, int channel)
{
    Noise noise;
    const auto rate = device.sampleRate();
    const auto n = std::max ((int) blockLength, (int) (rate * seconds));
    const auto lead = (int) (0.2 * rate);

    const auto output = renderStimulus (device, std::vector<double> ((size_t) (lead + n), 0.0));
    const auto x = channelSlice (output, channel, lead, n);

    double sum = 0.0, squares = 0.0, peak = 0.0;
    for (auto v : x)
    {
        sum += v;
        squares += v * v;
        peak = std::max (peak, std::abs (v));
    }
    noise.dc = sum / n;
    noise.dcDb = amplitudeToDb (std::abs (noise.dc));
    noise.rmsDb = amplitudeToDb (std::sqrt (2.0) * std::sqrt (squares / n));
    noise.peakDb = amplitudeToDb (peak);

    const auto window = hannWindow (blockLength);
    double windowSum = 0.0;
    for (auto w : window)
        windowSum += w;

    const auto& fft = realFftFor (blockLength);
    std::vector<double> block (blockLength), power (blockLength / 2 + 1, 0.0);
    std::vector<std::complex<double>> bins (blockLength / 2 + 1);
    int blocks = 0;
    // Blocks overlap by half. As n is at least one block, the count never stays 0; a tail shorter
    // than a hop is left out of the spectrum.
    for (size_t start = 0; start + blockLength <= (size_t) n; start += hop)
    {
        for (size_t i = 0; i < blockLength; ++i)
            block[i] = (x[start + i] - noise.dc) * window[i];
        fft.forward (block.data(), blockLength, bins.data());
        for (size_t k = 0; k < bins.size(); ++k)
            power[k] += std::norm (bins[k]);
        ++blocks;
    }
    // A sine of amplitude 1 centred on a bin gives a magnitude of windowSum / 2, so this scaling
    // brings its power to 1.
    for (auto& p : power)
        p = 4.0 * p / blocks / (windowSum * windowSum);

    noise.spectrumHz = logSpaced (20.0, std::min (rate / 2.0, 20000.0), displayPoints);
    for (auto f : noise.spectrumHz)
    {
        // At 48 kHz, 20 Hz falls at 3.41 and reads bin 3, so neighbouring low points can share a
        // bin.
        const auto k = std::min ((long) hop, std::lround (f * (double) blockLength / rate));
        noise.spectrumDb.push_back (powerToDb (power[(size_t) k]));
    }

    return noise;
}
} // namespace trelka

/*
 * Looks for content a device adds that is not harmonic to its input. One rendered sweep, cut into
 * overlapping windowed frames, becomes a spectrogram in dB; then each test sine is measured on its
 * own and adds a row to the table. Both parts drive the same device, the sweep first, and fill one
 * result.
 */
#include "engine/Aliasing.h"

#include "engine/Fft.h"
#include "engine/PowerOfTwo.h"
#include "engine/SignalHelpers.h"
#include "engine/SineAnalysis.h"
#include "engine/StimulusRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka
{
namespace
{
void addSpectrogram (Aliasing& result, Device& device, const AliasingSettings& settings, int channel)
{
    const auto fs = device.sampleRate();
    const auto sweep = makeExpSweep (20.0, 0.475 * fs, settings.sweepSeconds, fs, 0.02, 0.01).samples;
    const auto amplitude = std::pow (10.0, settings.levelDb / 20.0);
    const auto silence = static_cast<int> (0.1 * fs);
    // The silence after the sweep lasts until the device's answer to its top has come out and
    // rung down: a delay or a reverb shows the whole sweep.
    const auto after = static_cast<int> (device.settleAtLeast (0.1) * fs);
    const auto total = silence + static_cast<int> (sweep.size()) + after;

    std::vector<double> stimulus ((size_t) total, 0.0);
    for (size_t i = 0; i < sweep.size(); ++i)
        stimulus[(size_t) silence + i] = amplitude * sweep[i];
    const auto output = channelSlice (renderStimulus (device, stimulus), channel, 0, total);

    // About 85 ms per frame: fine enough in time for the sweep, in frequency for the images.
    const auto m = powerOfTwoAtLeast (static_cast<int> (0.085 * fs));
    // At 48 kHz, 0.085 s is about 4080 samples, so m is 4096, and an overlap of 4 starts a frame
    // every 1024 samples.
    const auto hop = m / std::max (1, settings.overlap);

    // Periodic 4-term Blackman-Harris: side lobes near −92 dB keep the sweep from hiding its images.
    std::vector<double> window ((size_t) m);
    double windowPower = 0.0;
    for (int j = 0; j < m; ++j)
    {
        const auto phase = 2.0 * std::numbers::pi * j / m;
        window[(size_t) j] = 0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2.0 * phase)
                             - 0.01168 * std::cos (3.0 * phase);
        windowPower += window[(size_t) j] * window[(size_t) j];
    }
    // Divides out the window's power: with an unnormalised transform, the bins of a steady
    // full-scale sine add up to about 1 (0 dB), while its highest bin alone reads some 3 dB lower.
    const auto scale = 4.0 / (m * windowPower);

    const auto& fft = realFftFor ((size_t) m);
    std::vector<double> frame ((size_t) m);
    std::vector<std::complex<double>> bins ((size_t) m / 2 + 1);
    // Only whole frames are taken, so a remainder shorter than m at the end is left out.
    for (int start = 0; start + m <= total; start += hop)
    {
        for (int j = 0; j < m; ++j)
            frame[(size_t) j] = output[(size_t) (start + j)] * window[(size_t) j];
        fft.forward (frame.data(), frame.size(), bins.data());

        std::vector<float> row (bins.size());
        for (size_t k = 0; k < bins.size(); ++k)
        {
            const auto p = scale * std::norm (bins[k]);
            // Zero power has no logarithm and goes straight to the floor.
            row[k] = static_cast<float> (p > 0.0 ? std::max (-200.0, 10.0 * std::log10 (p)) : -200.0);
        }
        result.frames.push_back (std::move (row));
    }
    result.seconds = total / fs;
}
} // namespace

Aliasing measureAliasing (Device& device, const AliasingSettings& settings, int channel)
{
    const auto fs = device.sampleRate();
    Aliasing result;
    result.nyquistHz = fs / 2.0;
    result.levelDb = settings.levelDb;

    if (settings.sweep)
        addSpectrogram (result, device, settings, channel);

    for (auto f : settings.frequencies)
    {
        // Sines too close to Nyquist are skipped, so the table can be shorter than the list asked
        // for: at 32 kHz the limit is 15360 Hz, and 17011 and 19001 drop out.
        if (f >= 0.48 * fs)
            continue;

        SineSettings sine;
        sine.freqHz = f;
        sine.levelDb = settings.levelDb;
        sine.settleSeconds = settings.settleSeconds;
        sine.fftSize = settings.fftSize >= 1 ? settings.fftSize : powerOfTwoAtLeast (static_cast<int> (0.65 * fs));
        sine.maxHarmonic = 400;
        sine.kaiserBeta = 20.0;
        const auto analysis = measureSine (device, sine, channel);

        // The four vectors grow together, so one index reads one sine across them all; lineHz
        // tells which sines were kept.
        result.lineHz.push_back (f);
        result.lineWorstDb.push_back (analysis.worstSpurDb);
        result.lineWorstHz.push_back (analysis.worstSpurHz);
        result.lineTotalDb.push_back (analysis.noiseDb);
    }
    return result;
}

Aliasing measureAliasingSweep (Device& device, double levelDb, double seconds,
                               const std::vector<double>& frequencies, int channel)
{
    AliasingSettings settings;
    settings.levelDb = levelDb;
    settings.sweepSeconds = seconds;
    settings.sweep = true;
    settings.overlap = 4;
    settings.frequencies = frequencies;
    settings.settleSeconds = 0.25;
    // Zero has measureAliasing derive the block from the sample rate.
    settings.fftSize = 0;
    return measureAliasing (device, settings, channel);
}

// The tones are primes, which keeps folded harmonics off the true ones. At 48 kHz the 25th
// harmonic of 1000 Hz folds to 23000 Hz, exactly the 23rd; that of 997 Hz folds to 23075 Hz,
// between the 23rd at 22931 and the 24th at 23928.
std::vector<double> aliasingFrequencies (bool quick)
{
    if (quick)
        return { 997, 3001, 7001, 9973, 14009, 19001 };
    return { 997, 1999, 3001, 4999, 7001, 8009, 9973, 12007, 14009, 15013, 17011, 19001 };
}
} // namespace trelka

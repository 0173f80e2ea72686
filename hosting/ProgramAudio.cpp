#include "hosting/ProgramAudio.h"

#include "engine/RateText.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace trelka::plugin
{
namespace
{
// Rates this close are one: the file is copied, not converted.
bool sameRate (double fileRate, double rate)
{
    return std::abs (fileRate / rate - 1.0) < 1e-9;
}
} // namespace

juce::AudioBuffer<float> convertProgramRate (const juce::AudioBuffer<float>& source, double fileRate, double rate)
{
    const auto count = source.getNumSamples();
    // count × rate / fileRate rather than count / ratio: the rounded ratio would put exact
    // lengths a sample short (60 s at 48 kHz into 44.1 kHz gives 2645999.9999999995).
    const auto outLength = juce::jmax (1, static_cast<int> (std::floor (static_cast<double> (count) * rate / fileRate)));

    juce::AudioBuffer<float> out (2, outLength);
    out.clear();
    const auto sourceChannel = [&] (int channel) { return source.getReadPointer (juce::jmin (channel, source.getNumChannels() - 1)); };

    if (sameRate (fileRate, rate))
    {
        const auto copied = juce::jmin (count, outLength);
        for (int channel = 0; channel < 2; ++channel)
            std::copy (sourceChannel (channel), sourceChannel (channel) + copied, out.getWritePointer (channel));
        return out;
    }
    if (count == 0)
        return out;

    // A 5-point interpolator lost 1.2 dB at 15 kHz and imaged a 44.1 kHz sine at -18 dBc: what
    // the bench then measured was the interpolator. libsoxr's high-quality filter keeps its
    // images under -120 dB and takes its own delay out; the steep one keeps the band flat to 97 %
    // of the lower Nyquist frequency, where the plain one (91 %) took 0.06 LU off full-band pink
    // noise at 44.1 kHz.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ | SOXR_STEEP_FILTER, 0);
    const auto runtime = soxr_runtime_spec (1);
    const void* const in[] = { sourceChannel (0), sourceChannel (1) };
    void* written[] = { out.getWritePointer (0), out.getWritePointer (1) };
    size_t read = 0, made = 0;
    if (const auto failure = soxr_oneshot (fileRate, rate, 2, in, static_cast<size_t> (count), &read, written,
                                           static_cast<size_t> (outLength), &made, &io, &quality, &runtime))
        throw std::runtime_error (failure);
    return out;
}

bool wasConverted (const ProgramAudio& program)
{
    return ! sameRate (program.fileSampleRate, program.sampleRate);
}

juce::String programPlayedText (const ProgramAudio& program)
{
    juce::StringArray parts;
    if (wasConverted (program))
        parts.add ("converted from " + trelka::rateText (program.fileSampleRate) + " to " + trelka::rateText (program.sampleRate));
    if (program.fileChannels == 1)
        parts.add ("mono, played on both channels");
    return parts.joinIntoString ("; ");
}
} // namespace trelka::plugin

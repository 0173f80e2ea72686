#pragma once

#include "tests/references/ReferenceTestSupport.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace trelka::test
{
// What a compressor reference itself does around a level step of a sine, each level held long
// enough for it to come to rest: its gain settled before and after the step, and the times after
// the step to 63.2 % and 90 % of the move between them. The gain is output over input at the
// samples near the sine's peaks (above 0.7 of its amplitude), where rounding cannot touch it.
struct CompressorStep
{
    double beforeDb = 0.0, afterDb = 0.0;
    double ms63 = -1.0, ms90 = -1.0;
};

inline CompressorStep compressorStep (const juce::String& spec, double fromDb, double toDb, double hz, double sampleRate,
                                      double heldSeconds)
{
    auto compressor = makeReference (spec);
    compressor->prepareToPlay (sampleRate, 512);

    const auto held = static_cast<int> (heldSeconds * sampleRate);
    const auto amplitudeAt = [&] (int i) { return std::pow (10.0, (i < held ? fromDb : toDb) / 20.0); };
    std::vector<float> input (static_cast<size_t> (2 * held));
    for (int i = 0; i < 2 * held; ++i)
        input[(size_t) i] = static_cast<float> (amplitudeAt (i) * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate));
    const auto output = render (*compressor, input);

    std::vector<int> at;
    std::vector<double> gainDb;
    for (int i = 0; i < 2 * held; ++i)
        if (std::abs (input[(size_t) i]) > 0.7 * amplitudeAt (i))
        {
            at.push_back (i);
            gainDb.push_back (decibels (output[(size_t) i] / input[(size_t) i]));
        }

    CompressorStep step;
    step.afterDb = gainDb.back();
    for (size_t k = 0; k < at.size(); ++k)
    {
        if (at[k] < held)
        {
            step.beforeDb = gainDb[k];
            continue;
        }
        const auto progress = (gainDb[k] - step.beforeDb) / (step.afterDb - step.beforeDb);
        const auto ms = (at[k] - held) * 1000.0 / sampleRate;
        if (step.ms63 < 0.0 && progress >= 0.632)
            step.ms63 = ms;
        if (step.ms90 < 0.0 && progress >= 0.9)
            step.ms90 = ms;
    }
    return step;
}
} // namespace trelka::test

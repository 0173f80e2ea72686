#include "engine/Scope.h"

#include "engine/StimulusRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka
{
Scope measureScope (Device& device, double freqHz, const std::vector<double>& levelsDb, int channel)
{
    Scope scope;
    scope.freqHz = freqHz;
    scope.levelsDb = levelsDb;
    // Without a positive frequency there is no period to show.
    if (levelsDb.empty() || ! (freqHz > 0.0))
        return scope;

    const auto fs = device.sampleRate();
    const auto period = std::max (4, static_cast<int> (std::round (fs / freqHz)));
    const auto length = 4 * period + static_cast<int> (device.settleAtLeast (0.3) * fs);
    const auto middle = levelsDb.size() / 2;
    // The sine rises through zero where the waveform window begins, however long the device
    // settles: every device's window then holds the same input, so one plug-in's output can be
    // drawn against another's input trace.
    const auto first = length - 3 * period;

    for (size_t e = 0; e < levelsDb.size(); ++e)
    {
        const auto amplitude = std::pow (10.0, levelsDb[e] / 20.0);
        std::vector<double> stimulus ((size_t) length);
        for (int i = 0; i < length; ++i)
            stimulus[(size_t) i] = amplitude * std::sin (2.0 * std::numbers::pi * freqHz * (i - first) / fs);
        const auto output = renderStimulusToArrival (device, stimulus);

        // The input as the device received it, in float.
        auto played = [&stimulus] (int i) { return static_cast<double> (static_cast<float> (stimulus[(size_t) i])); };

        std::vector<double> in;
        for (int i = length - period; i < length; ++i)
            in.push_back (played (i));
        scope.inputs.push_back (std::move (in));
        scope.outputs.push_back (channelSlice (output, channel, length - period, period));

        if (e == middle)
        {
            scope.scopeLevelDb = levelsDb[e];
            scope.scopeOut = channelSlice (output, channel, first, 3 * period);
            for (int i = first; i < length; ++i)
            {
                scope.scopeMs.push_back ((i - first) * 1000.0 / fs);
                scope.scopeIn.push_back (played (i));
            }
        }
    }
    return scope;
}
} // namespace trelka

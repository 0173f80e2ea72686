#include "jobs/RestoreCheck.h"

#include "jobs/CheckSignals.h"
#include "jobs/InstanceDevice.h"
#include "jobs/OnMessageThread.h"

namespace trelka::plugin
{
RestoreCheck checkRestore (juce::AudioPluginInstance& copy,
                           const trelka::BusLayoutChoice& layout,
                           double rate,
                           int block,
                           const SlotSettings& settings,
                           const trelka::JobControl& job,
                           PluginCallWatch* watch,
                           bool& stateGiven)
{
    stateGiven = false;
    InstanceDevice device (copy, layout, rate, block);
    device.job = &job;
    device.watch = watch;

    // A quarter second of noise, heard until a quarter second after its answer has come, however
    // late: a restore that changes the sound changes it from the answer's first sample on.
    const auto noise = makeNoise (static_cast<int> (0.25 * rate), 0.25, 15);
    const auto answer = juce::jmax (0, device.latencySamples()) + juce::roundToInt (device.arrivalSeconds() * rate);
    const auto tail = answer + static_cast<int> (0.25 * rate);

    const auto before = device.render (noise, tail);
    const auto again = device.render (noise, tail);
    onMessageThread (job, [&copy, &settings] { copySettings (settings, copy); });
    stateGiven = true;
    const auto after = device.render (noise, tail);

    RestoreCheck result;
    if (! compareOutputs (before, again).withinArithmetic())
        return result;
    const auto difference = compareOutputs (before, after);
    if (difference.withinArithmetic())
    {
        result.verdict = RestoreCheck::Verdict::restores;
        return result;
    }
    result.verdict = RestoreCheck::Verdict::doesNot;
    const auto gain = constantGain (before, after);
    if (gain.found)
        result.difference = "plays " + gain.text();
    else if (difference.nonFinite > 0)
        result.difference = "puts out NaN or infinity";
    else
    {
        // Its own peak as well: a difference near the output's level may be a louder or a
        // quieter sound as much as another one.
        const auto fell = peakLevelDb (before, 0) - peakLevelDb (after, 0);
        const auto peak = std::abs (fell) < 0.05 ? juce::String (", at the same peak")
                          : ", its own peak " + juce::String (std::abs (fell), 1) + (fell > 0.0 ? " dB lower" : " dB higher");
        result.difference = "differs by up to " + differencePeakText (difference.largestDb, peakLevelDb (before, 0)) + peak;
    }
    return result;
}
} // namespace trelka::plugin

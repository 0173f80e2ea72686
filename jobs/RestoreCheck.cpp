#include "jobs/RestoreCheck.h"

#include "jobs/CheckSignals.h"
#include "jobs/InstanceDevice.h"
#include "jobs/OnMessageThread.h"

namespace trelka::plugin
{
namespace
{
// A quarter second of noise: the same each time it is made.
juce::AudioBuffer<float> restoreNoise (double rate)
{
    return makeNoise (static_cast<int> (0.25 * rate), 0.25, 15);
}

RestoreCheck verdictOf (const RestoreHeardBefore& heard, const juce::AudioBuffer<float>& after)
{
    RestoreCheck result;
    if (! heard.steady)
        return result;
    const auto difference = compareOutputs (heard.before, after);
    if (difference.withinArithmetic())
    {
        result.verdict = RestoreCheck::Verdict::restores;
        return result;
    }
    result.verdict = RestoreCheck::Verdict::doesNot;
    const auto gain = constantGain (heard.before, after);
    if (gain.found)
        result.difference = "plays " + gain.text();
    else if (difference.nonFinite > 0)
        result.difference = "puts out NaN or infinity";
    else
    {
        // Its own peak as well: a difference near the output's level may be a louder or a
        // quieter sound as much as another one.
        const auto fell = peakLevelDb (heard.before, 0) - peakLevelDb (after, 0);
        const auto peak = std::abs (fell) < 0.05 ? juce::String (", at the same peak")
                          : ", its own peak " + juce::String (std::abs (fell), 1) + (fell > 0.0 ? " dB lower" : " dB higher");
        result.difference = "differs by up to " + differencePeakText (difference.largestDb, peakLevelDb (heard.before, 0)) + peak;
    }
    return result;
}
} // namespace

RestoreCheck checkRestore (juce::AudioPluginInstance& copy,
                           const trelka::BusLayoutChoice& layout,
                           double rate,
                           int block,
                           const SlotSettings& settings,
                           const trelka::JobControl& job,
                           PluginCallWatch* watch,
                           bool& stateGiven,
                           std::optional<RestoreHeardBefore>* heardBefore)
{
    stateGiven = false;
    InstanceDevice device (copy, layout, rate, block);
    device.job = &job;
    device.watch = watch;

    // A quarter second of noise, heard until a quarter second after its answer has come, however
    // late: a restore that changes the sound changes it from the answer's first sample on.
    const auto noise = restoreNoise (rate);
    const auto answer = juce::jmax (0, device.latencySamples()) + juce::roundToInt (device.arrivalSeconds() * rate);
    RestoreHeardBefore heard;
    heard.tail = answer + static_cast<int> (0.25 * rate);

    heard.before = device.render (noise, heard.tail);
    const auto again = device.render (noise, heard.tail);
    heard.steady = compareOutputs (heard.before, again).withinArithmetic();
    onMessageThread (job, [&copy, &settings] { copySettings (settings, copy); });
    stateGiven = true;
    if (heardBefore != nullptr)
        *heardBefore = heard;
    return verdictOf (heard, device.render (noise, heard.tail));
}

RestoreCheck finishRestoreCheck (juce::AudioPluginInstance& copy,
                                 const trelka::BusLayoutChoice& layout,
                                 double rate,
                                 int block,
                                 const RestoreHeardBefore& heard,
                                 const trelka::JobControl& job,
                                 PluginCallWatch* watch)
{
    InstanceDevice device (copy, layout, rate, block);
    device.job = &job;
    device.watch = watch;
    return verdictOf (heard, device.render (restoreNoise (rate), heard.tail));
}
} // namespace trelka::plugin

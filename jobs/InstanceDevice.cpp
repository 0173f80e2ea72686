#include "jobs/InstanceDevice.h"

#include "hosting/HostedSlot.h"
#include "jobs/CheckSignals.h"

#include <algorithm>
#include <cmath>

namespace trelka::plugin
{
namespace
{
// A plug-in is at rest once its output stays at or below the highest of three floors:
// - 140 dB below full scale, under the least step of 24-bit audio (-138.5 dBFS): nothing left
//   there can show in what a converter plays;
// - 100 dB below the peak it was last played: a trace that far under a drive lies under every
//   figure the bench reads against one, even before the next measurement's settle (its ring-out,
//   60 dB more) has begun;
// - 6 dB above the level a plug-in that never falls silent stays at, since its own noise wanders.
constexpr double absoluteFloorDb = -140.0;
constexpr double belowDriveDb = 100.0;
constexpr double aboveRemainingDb = 6.0;

// The ring-out is the time the output takes to fall this far below the burst's peak: the settle
// a start transient needs before it no longer moves a level (0.01 dB) or shows as a line (-60 dBc).
constexpr double ringOutDropDb = 60.0;

// The burst that sets it ringing: a tenth of a second of noise peaking at -12 dBFS, the same
// noise every time so that the same plug-in always settles for the same time.
constexpr double burstSeconds = 0.1;
constexpr double burstPeakDb = -12.0;

// A level that falls less than a dB from one window of this length to the next is where the
// plug-in stays. A reverb's tail is carried by modes that beat against each other, and a
// modulated reverb's by its own slow sweep: its level may stand still, or swell, for a second or
// two while the whole tail falls several dB a second (MVerb, dark and long, held within 1.5 dB
// for 1.5 s while it fell 5 dB a second). The loudest block of a window of 3 s takes in a whole
// beat or sweep of up to 3 s, so window to window it follows the tail's trend, which for any
// reverb the bench waits out (60 dB within the longest ring-out, 6 dB a second) is 18 dB; on
// MVerb the smallest fall from one such window to the next was 8.8 dB. What stays within a dB
// over 6 s (a decay of three minutes and more) is a level of its own: a noise, an oscillation.
constexpr double plateauSeconds = 3.0;

// The longest silence played to bring a plug-in to rest: 20 s, or a longer tail the plug-in
// reports, plus a second, up to a minute.
double restBoundSeconds (double reportedTail)
{
    if (std::isfinite (reportedTail) && reportedTail + 1.0 > 20.0)
        return std::min (reportedTail + 1.0, 60.0);
    return 20.0;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    auto peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = std::abs (buffer.getSample (c, i));
            // A NaN or an infinity is anything but silence: it counts as full scale.
            peak = std::max (peak, std::isfinite (x) ? x : 1.0f);
        }
    return peak;
}
} // namespace

InstanceDevice::InstanceDevice (juce::AudioPluginInstance& instanceToRender,
                                const trelka::BusLayoutChoice& chosenLayout,
                                double rateToUse,
                                int blockToUse)
    : instance (&instanceToRender),
      layout (chosenLayout),
      rate (rateToUse),
      block (juce::jmax (HostedSlot::minimumChunk, blockToUse)),
      scratch (juce::jmax (2, static_cast<int> (chosenLayout.channels)), block)
{
}

juce::AudioBuffer<float> InstanceDevice::render (const juce::AudioBuffer<float>& input, int extraTail)
{
    if (! learned)
        learnMemory();
    bringToRest();

    const auto inputLength = input.getNumSamples();
    const auto length = inputLength + juce::jmax (0, extraTail);
    juce::AudioBuffer<float> output (2, length);
    output.clear();

    if (! input.hasBeenCleared() && input.getNumChannels() > 0)
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), 0, inputLength);
    drivenAtDb = peakLevelDb (input, 0);
    inputPeak = std::max (inputPeak, drivenAtDb);

    juce::AudioBuffer<float> blockBuffer (2, block);
    for (int start = 0; start < length; start += block)
    {
        const auto n = juce::jmin (block, length - start);
        juce::AudioBuffer<float> chunk (blockBuffer.getArrayOfWritePointers(), 2, 0, n);
        for (int c = 0; c < 2; ++c)
            chunk.copyFrom (c, 0, output, c, start, n);
        process (chunk);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, chunk, c, 0, n);
    }
    outputPeak = std::max (outputPeak, peakLevelDb (output, 0));
    return output;
}

double InstanceDevice::ringOutSeconds()
{
    if (! learned)
        learnMemory();
    return found.ringOutSeconds;
}

void InstanceDevice::learnMemory()
{
    learned = true;
    bringToRest(); // from whatever it holds: a twin's instance has played before

    const auto burstLength = static_cast<int> (burstSeconds * rate);
    const auto amplitude = std::pow (10.0, burstPeakDb / 20.0);
    juce::Random noise (0x7e11ca);
    juce::AudioBuffer<float> chunk (2, block);
    auto burstOut = 0.0f;
    for (int start = 0; start < burstLength; start += block)
    {
        chunk.setSize (2, juce::jmin (block, burstLength - start), false, false, true);
        for (int i = 0; i < chunk.getNumSamples(); ++i)
        {
            const auto x = static_cast<float> (amplitude * (2.0 * noise.nextDouble() - 1.0));
            chunk.setSample (0, i, x);
            chunk.setSample (1, i, x);
        }
        process (chunk);
        burstOut = std::max (burstOut, peakOf (chunk));
    }
    drivenAtDb = burstPeakDb;

    // The ring-out counts from the end of the burst to where its answer, once come, has fallen
    // 60 dB below its loudest. An answer that has not come by the end of the burst (a delay
    // without its dry signal) is waited for as long as a rest may take.
    trelka::QuietRule rule;
    rule.floorDb = std::max (absoluteFloorDb, found.remainingDb + aboveRemainingDb);
    rule.belowLoudestDb = ringOutDropDb;
    rule.loudestBeforeDb = trelka::amplitudeToDb (burstOut);
    rule.holdSamples = holdSamples();
    rule.waitSamples = static_cast<int> (restBoundSeconds (reportedTail) * rate);
    rule.boundSamples = static_cast<int> (longestRingOutSeconds * rate) + latencySamples();
    rule.plateauSamples = static_cast<int> (plateauSeconds * rate);
    const auto heard = listen (rule);

    const auto latency = std::max (0, latencySamples());
    if (heard.firstSound() >= 0)
        found.arrivalSeconds = std::max (0, burstLength + heard.firstSound() - latency) / rate;

    using Verdict = trelka::QuietWatch::Verdict;
    if (heard.verdict() == Verdict::bound)
    {
        found.ringOutSeconds = found.arrivalSeconds + longestRingOutSeconds;
        found.ringsPastBound = true;
    }
    else if (heard.verdict() == Verdict::plateau)
    {
        // Set going by the burst and never stopping: there is no ring to wait out, only a level.
        found.remainingDb = std::max (found.remainingDb, heard.levelDb());
    }
    else
    {
        found.ringOutSeconds = std::max (0, heard.loudUntil() - latency) / rate;
    }
}

void InstanceDevice::bringToRest()
{
    {
        throwIfCancelled();
        const PluginCallWatch::Call call (watch);
        instance->reset();
        reportedTail = instance->getTailLengthSeconds();
    }

    // A plug-in that answers late may hold a silence that long before what it still holds.
    trelka::QuietRule rule;
    rule.floorDb = std::max ({ absoluteFloorDb, drivenAtDb - belowDriveDb, found.remainingDb + aboveRemainingDb });
    rule.holdSamples = holdSamples() + static_cast<int> (found.arrivalSeconds * rate);
    rule.boundSamples = static_cast<int> (restBoundSeconds (reportedTail) * rate);
    rule.plateauSamples = static_cast<int> (plateauSeconds * rate);
    const auto heard = listen (rule);

    using Verdict = trelka::QuietWatch::Verdict;
    if (heard.verdict() == Verdict::bound && heard.falling())
    {
        // Still on its way down when the bound came: a ring longer than any settle, not a level.
        found.ringsPastBound = true;
        found.ringOutSeconds = std::max (found.ringOutSeconds, found.arrivalSeconds + longestRingOutSeconds);
    }
    else if (heard.verdict() != Verdict::quiet)
    {
        // What it stays at, or still gave at the bound, is its level from now on: the next rests
        // wait for that, not for a silence that does not come.
        found.remainingDb = std::max (found.remainingDb, heard.levelDb());
    }
}

trelka::QuietWatch InstanceDevice::listen (const trelka::QuietRule& rule)
{
    trelka::QuietWatch heard (rule);
    juce::AudioBuffer<float> silence (2, block);
    while (heard.verdict() == trelka::QuietWatch::Verdict::listening)
    {
        silence.clear();
        process (silence);
        heard.add (peakOf (silence), block);
    }
    return heard;
}

void InstanceDevice::process (juce::AudioBuffer<float>& chunk)
{
    throwIfCancelled();
    const PluginCallWatch::Call call (watch);
    trelka::processInstance (*instance, layout, chunk, scratch, midi);
}

// Two blocks of quiet after the last sound, and the reported latency on top: what is still on
// its way through the plug-in comes out within that.
int InstanceDevice::holdSamples() const
{
    return 2 * block + std::max (0, latencySamples());
}
} // namespace trelka::plugin

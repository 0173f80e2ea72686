#include "jobs/InstanceDevice.h"

#include "hosting/HostedSlot.h"
#include "jobs/CheckSignals.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The ring-out is the time the output takes to fall this far below the loudest of its tail (what
// came out after the burst had): a reverb's tail may start 20 or 30 dB under its dry sound, and
// it is the tail that the next ring-out takes another 60 dB down.
constexpr double ringOutDropDb = 60.0;

// How long the burst is listened to after its last sound, for an echo that may still come: a
// delay heard with its dry sound goes silent when the burst ends and sounds again a delay time
// after the burst began, and its feedback echoes every delay time after that, each after the
// same silence. A second takes in the delays of echoes heard beside their dry sound, from a
// slapback's 50 to 150 ms to a quarter note at 60 bpm, and costs a plug-in without memory a
// second of silence once per job (about a millisecond for a light one). A delay without its dry
// sound is waited for as long as a rest may last, as its first answer. The longest silence heard
// between two sounds is waited out by every rest after.
constexpr double echoSpanSeconds = 1.0;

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

// A state that the output does not show while silence goes in (a compressor's gain envelope, a
// gate held open, kept through reset as many keep them) answers the next input: the same input
// after another history comes out otherwise. To find how long such a state takes to recover,
// the plug-in is driven as loud as the bench ever plays (full scale, long enough for an attack
// of 50 ms to reach it) and then played a quiet sine after ever longer silences, doubling from
// the rest's hold: once two of them come out within 0.01 dB of each other (the least move of a
// level the bench reads), the state had recovered by the earlier of them. A quiet sine sits
// below every threshold that matters and leaves the state as it finds it; it stands 40 dB above
// what a plug-in that never falls silent gives, so its noise moves it by far less than that.
constexpr double excitationSeconds = 0.25;
constexpr double probeSeconds = 0.05;
constexpr double probeHz = 997.0;
constexpr double probeDb = -60.0;
constexpr double probeAboveRemainingDb = 40.0;
constexpr double sameLevelDb = 0.01;

// The longest silence played to bring a plug-in to rest: 20 s, or a longer tail the plug-in
// reports, plus a second, up to a minute.
constexpr double longestRestSeconds = 60.0;

double restBoundSeconds (double reportedTail)
{
    if (std::isfinite (reportedTail) && reportedTail + 1.0 > 20.0)
        return std::min (reportedTail + 1.0, longestRestSeconds);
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
    const auto playedDb = input.hasBeenCleared() ? trelka::noLevelDb : peakLevelDb (input, 0);
    bringToRest (trelka::isNoLevel (playedDb));
    drivenAtDb = trelka::noLevelDb;
    return play (input, extraTail, playedDb);
}

bool InstanceDevice::rendersOn()
{
    return latencySamples() <= 0;
}

juce::AudioBuffer<float> InstanceDevice::renderOn (const juce::AudioBuffer<float>& input)
{
    return play (input, 0, input.hasBeenCleared() ? trelka::noLevelDb : peakLevelDb (input, 0));
}

juce::AudioBuffer<float> InstanceDevice::play (const juce::AudioBuffer<float>& input, int extraTail, double playedDb)
{
    const auto inputLength = input.getNumSamples();
    const auto length = inputLength + juce::jmax (0, extraTail);
    // The input is copied in and only the tail cleared: the plug-in's output overwrites both.
    juce::AudioBuffer<float> output (2, length);
    const auto copied = ! input.hasBeenCleared() && input.getNumChannels() > 0 ? inputLength : 0;
    for (int c = 0; c < 2; ++c)
    {
        if (copied > 0)
            output.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), 0, copied);
        output.clear (c, copied, length - copied);
    }
    // The loudest it was played since its rest, which the next rest waits to fall under.
    drivenAtDb = std::max (drivenAtDb, playedDb);
    inputPeak = std::max (inputPeak, drivenAtDb);

    // Each block is processed where it lies in the output.
    for (int start = 0; start < length; start += block)
    {
        juce::AudioBuffer<float> chunk (output.getArrayOfWritePointers(), 2, start, juce::jmin (block, length - start));
        process (chunk);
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

double InstanceDevice::arrivalSeconds()
{
    if (! learned)
        learnMemory();
    return found.arrivalSeconds;
}

bool InstanceDevice::movesOverTime()
{
    if (! learned)
        learnMemory();
    return found.movesOverTime;
}

void InstanceDevice::readingStillChanging (double settledSeconds)
{
    found.stillChangingSeconds = std::max (found.stillChangingSeconds, settledSeconds);
}

void InstanceDevice::learnMemory()
{
    learned = true;
    bringToRest(); // from whatever it holds: a twin's instance has played before
    listenToBurst();

    // A plug-in with memory may still have held what an earlier job left on its way through it
    // (a render cancelled halfway into a delay line), with silence in front of it that the rest
    // took for the end: it comes out before the burst's answer and would be taken for it. That
    // listening brought it out; a second burst, into a plug-in now empty, is the one learned from.
    if (found.ringOutSeconds > 0.0)
    {
        bringToRest();
        listenToBurst();
    }
    learnRelease();
}

void InstanceDevice::listenToBurst()
{
    found.arrivalSeconds = 0.0;
    found.ringOutSeconds = 0.0;
    found.echoGapSeconds = 0.0;
    found.ringsPastBound = false;
    const auto burstLength = static_cast<int> (burstSeconds * rate);
    // What comes out within the reported latency after the burst is still the burst's own sound.
    // Two statements: the burst must be played before the silence that carries its latency.
    const auto noiseOut = playNoise (burstPeakDb, burstLength);
    const auto burstOut = std::max (noiseOut, playSilence (std::max (0, latencySamples())));

    // The ring-out counts from the end of the burst to where its tail, once come, has fallen
    // 60 dB below the loudest of the tail. An answer that has not come by the end of the burst
    // (a delay without its dry signal) is waited for as long as a rest may take; a silence after
    // a sound is listened through for an echo that may follow.
    trelka::QuietRule rule;
    rule.floorDb = std::max (absoluteFloorDb, found.remainingDb + aboveRemainingDb);
    rule.belowLoudestDb = ringOutDropDb;
    rule.loudestBeforeDb = trelka::amplitudeToDb (burstOut);
    // The latency was played out above: what is still on its way through comes within two blocks.
    rule.holdSamples = holdSamples() - std::max (0, latencySamples()) + static_cast<int> (echoSpanSeconds * rate);
    rule.waitSamples = static_cast<int> (restBoundSeconds (reportedTail) * rate);
    rule.boundSamples = static_cast<int> (longestRingOutSeconds * rate);
    rule.plateauSamples = static_cast<int> (plateauSeconds * rate);
    int firstSample = 0;
    const auto heard = listen (rule, &firstSample);

    if (heard.firstSound() >= 0)
        found.arrivalSeconds = (burstLength + firstSample) / rate;
    found.echoGapSeconds = heard.longestGap() / rate;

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
        found.ringOutSeconds = heard.loudUntil() / rate;
    }
}

void InstanceDevice::learnRelease()
{
    // An output that rings on shows what the plug-in holds, and the rest waits for it to fall;
    // its ring would also carry each probe into the next. Only an output that stops with its
    // input may hide a state.
    if (found.ringsPastBound || found.ringOutSeconds * rate > holdSamples())
        return;

    playNoise (0.0, static_cast<int> (excitationSeconds * rate));

    const auto level = std::max (probeDb, found.remainingDb + probeAboveRemainingDb);
    const auto bound = static_cast<int> (restBoundSeconds (reportedTail) * rate);
    auto gap = holdSamples();
    auto elapsed = 0; // since the loud input stopped
    auto previousAt = 0;
    // Each channel on its own: a panner's two move against each other, and their sum may stand
    // still where each moves.
    std::array<double, 2> previous { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
    std::array<double, 2> lastMove {}; // dB, from the answer before
    auto turns = 0;                    // times the answers turned back
    while (elapsed + gap <= bound)
    {
        playSilence (gap);
        elapsed += gap;
        const auto [heardDb, length] = probe (level);
        const auto alike = std::abs (heardDb[0] - previous[0]) <= sameLevelDb && std::abs (heardDb[1] - previous[1]) <= sameLevelDb;
        // Two answers alike after others that turned back are a modulation met twice at one
        // level, not a state come back.
        if (alike && turns == 0)
        {
            found.releaseSeconds = previousAt / rate;
            return;
        }
        for (size_t c = 0; c < 2; ++c)
            if (std::isfinite (previous[c]))
            {
                const auto move = heardDb[c] - previous[c];
                turns += std::abs (move) > sameLevelDb && std::abs (lastMove[c]) > sameLevelDb && move * lastMove[c] < 0.0 ? 1 : 0;
                lastMove[c] = move;
            }
        previous = heardDb;
        previousAt = elapsed;
        elapsed += length;
        gap *= 2;
    }
    // Answers that never agree come from something other than a recovering state (a modulation,
    // a noise of its own): there is no release to wait for. A state on its way back moves its
    // answers one way; answers that rose and fell, or fell and rose, were moved by something the
    // plug-in does by itself over time (an LFO): the same sine, played at other moments, came out
    // otherwise.
    found.movesOverTime = turns > 0;
}

float InstanceDevice::playNoise (double peakDb, int length)
{
    const auto amplitude = std::pow (10.0, peakDb / 20.0);
    juce::Random noise (0x7e11ca);
    juce::AudioBuffer<float> chunk (2, block);
    auto out = 0.0f;
    for (int start = 0; start < length; start += block)
    {
        chunk.setSize (2, juce::jmin (block, length - start), false, false, true);
        for (int i = 0; i < chunk.getNumSamples(); ++i)
        {
            const auto x = static_cast<float> (amplitude * (2.0 * noise.nextDouble() - 1.0));
            chunk.setSample (0, i, x);
            chunk.setSample (1, i, x);
        }
        process (chunk);
        out = std::max (out, peakOf (chunk));
    }
    drivenAtDb = peakDb;
    return out;
}

float InstanceDevice::playSilence (int length)
{
    juce::AudioBuffer<float> silence (2, block);
    auto out = 0.0f;
    for (int start = 0; start < length; start += block)
    {
        silence.setSize (2, juce::jmin (block, length - start), false, false, true);
        silence.clear();
        process (silence);
        out = std::max (out, peakOf (silence));
    }
    return out;
}

// The power of what comes out of each channel for a short sine, read where its latency puts it,
// in dB, and the samples played for it.
std::pair<std::array<double, 2>, int> InstanceDevice::probe (double levelDb)
{
    const auto length = static_cast<int> (probeSeconds * rate);
    const auto latency = std::max (0, latencySamples());
    const auto amplitude = std::pow (10.0, levelDb / 20.0);
    juce::AudioBuffer<float> played (2, length + latency);
    played.clear();
    for (int i = 0; i < length; ++i)
    {
        const auto x = static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * probeHz * i / rate));
        played.setSample (0, i, x);
        played.setSample (1, i, x);
    }

    juce::AudioBuffer<float> chunk (2, block);
    std::array<double, 2> power {};
    for (int start = 0; start < played.getNumSamples(); start += block)
    {
        const auto n = juce::jmin (block, played.getNumSamples() - start);
        chunk.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            chunk.copyFrom (c, 0, played, c, start, n);
        process (chunk);
        for (int i = std::max (0, latency - start); i < n; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const double y = chunk.getSample (c, i);
                power[(size_t) c] += std::isfinite (y) ? y * y : 1.0;
            }
    }
    return { { trelka::powerToDb (power[0] / length), trelka::powerToDb (power[1] / length) }, played.getNumSamples() };
}

void InstanceDevice::bringToRest (bool toOwnFloor)
{
    {
        throwIfCancelled();
        const PluginCallWatch::Call call (watch);
        instance->reset();
        reportedTail = instance->getTailLengthSeconds();
    }

    // A plug-in that answers late may hold a silence that long before what it still holds, and
    // one whose echoes follow their dry sound after a gap holds one as long as the delay: the
    // gap and the burst it followed (a sound shorter than the burst leaves a longer silence).
    const auto echoDelay = found.echoGapSeconds > 0.0 ? found.echoGapSeconds + burstSeconds : 0.0;
    trelka::QuietRule rule;
    rule.floorDb = std::max ({ absoluteFloorDb, drivenAtDb - belowDriveDb, found.remainingDb + aboveRemainingDb });
    rule.holdSamples = holdSamples() + static_cast<int> (std::max (found.arrivalSeconds, echoDelay) * rate);
    rule.leastSamples = static_cast<int> (found.releaseSeconds * rate);
    rule.boundSamples = static_cast<int> (restBoundSeconds (reportedTail) * rate);
    if (toOwnFloor)
    {
        // Silence played in to hear what the plug-in makes of itself: whatever it still holds of
        // the last render falls first to where nothing of it is read (a reverb that gives 0 from
        // silence then reads silent), or to its own level, for as long as a rest may last.
        rule.floorDb = trelka::isNoLevel (found.remainingDb) ? trelka::noLevelDb : found.remainingDb + aboveRemainingDb;
        rule.boundSamples = static_cast<int> (longestRestSeconds * rate);
        // A tail carried by modes that beat rises a few dB over the floor again after it first
        // fell under it: one heard must stay under for as long as such a tail may stand still.
        rule.tailHoldSamples = static_cast<int> (plateauSeconds * rate);
    }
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

trelka::QuietWatch InstanceDevice::listen (const trelka::QuietRule& rule, int* firstSample)
{
    trelka::QuietWatch heard (rule);
    juce::AudioBuffer<float> silence (2, block);
    while (heard.verdict() == trelka::QuietWatch::Verdict::listening)
    {
        silence.clear();
        process (silence);
        const auto wasLate = heard.firstSound() >= 0;
        heard.add (peakOf (silence), block);
        // Where in its block a late answer begins: the first sample above the floor.
        if (firstSample != nullptr && ! wasLate && heard.firstSound() >= 0)
        {
            const auto floor = static_cast<float> (std::pow (10.0, heard.floorNow() / 20.0));
            auto first = block - 1;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < first; ++i)
                    if (! (std::abs (silence.getSample (c, i)) <= floor))
                        first = i;
            *firstSample = heard.firstSound() + first;
        }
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

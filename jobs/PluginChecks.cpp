#include "jobs/PluginChecks.h"

#include "engine/FrequencyResponse.h"
#include "engine/Levels.h"
#include "engine/SineAnalysis.h"
#include "jobs/CheckSignals.h"
#include "jobs/Host.h"
#include "jobs/InstanceDevice.h"
#include "jobs/OnMessageThread.h"
#include "jobs/RestoreCheck.h"
#include "jobs/ScopedDenormalsAllowed.h"
#include "platform/CountText.h"
#include "platform/ThreadCpuTime.h"
#include "hosting/HostedSlot.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace trelka::plugin
{
namespace
{
// The samples from..to of a buffer, as a buffer of their own.
juce::AudioBuffer<float> part (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    juce::AudioBuffer<float> result (buffer.getNumChannels(), juce::jmax (0, to - from));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result.copyFrom (c, 0, buffer, c, from, result.getNumSamples());
    return result;
}

// The checks' sine, 0.25 of full scale in both channels.
juce::AudioBuffer<float> testSine (int length, double hz, double rate)
{
    juce::AudioBuffer<float> sine (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto value = static_cast<float> (0.25 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        sine.setSample (0, i, value);
        sine.setSample (1, i, value);
    }
    return sine;
}

// The buffer's first `length` samples moved `delay` samples later, silence before them.
juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& buffer, int delay, int length)
{
    juce::AudioBuffer<float> result (buffer.getNumChannels(), length);
    result.clear();
    const auto count = juce::jmin (buffer.getNumSamples(), length - delay);
    if (count > 0)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            result.copyFrom (c, delay, buffer, c, 0, count);
    return result;
}

// The buffer followed by that many samples of silence.
juce::AudioBuffer<float> followedBySilence (const juce::AudioBuffer<float>& buffer, int silence)
{
    return delayed (buffer, 0, buffer.getNumSamples() + juce::jmax (0, silence));
}

// Whether samples from..end of an output hold signal made from those of its input.
bool heardIn (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int from,
              int end = std::numeric_limits<int>::max())
{
    return holdsSignal (peakLevelDb (output, from, end), peakLevelDb (input, from, end));
}

// Why a plug-in may stay silent on what the checks play it: an instrument needs notes, and a
// plug-in with a side-chain input may need something there (the checks give it nothing: the
// input is left off where the plug-in allows it, else fed silence).
juce::String silenceReason (bool instrument, bool sideChain)
{
    if (instrument)
        return " (an instrument needs notes)";
    return sideChain ? " (its side-chain input was given no signal)" : "";
}

// A delay in samples with its time: "48000 samples (1.000 s)", "64 samples (1.3 ms)".
juce::String delayText (int samples, double rate)
{
    const auto seconds = samples / rate;
    return countText (samples, "sample", "samples") + " ("
           + (seconds >= 1.0 ? juce::String (seconds, 3) + " s" : juce::String (seconds * 1000.0, 1) + " ms") + ")";
}

// "a second", or the time in seconds where it is not one.
juce::String secondsText (double seconds)
{
    return std::abs (seconds - 1.0) < 0.0005 ? juce::String ("a second") : juce::String (seconds, 1) + " s";
}

const juce::String instancesDiffer ("state left uninitialised, random, or time-dependent");

// How far under the output's peak two fresh instances' difference must lie to be a noise of the
// plug-in's own, as a dither is, rather than a sound that differs: a comparison is then judged
// against it. A difference closer to the peak leaves nothing to compare against.
constexpr double ownNoiseUnderPeakDb = 60.0;

// How far over fresh instances' own difference a comparison's must lie to be evidence: twice
// it, where two draws of one noise differ by a fraction of a decibel.
constexpr double overOwnNoiseDb = 6.0;

// How many times longer than a loud signal a tiny one may take before the denormal numbers it
// leads to are a fault.
constexpr double slowerFault = 4.0;

// How a failed comparison reads after "change the output", "sounds different": its level, or the
// NaN and infinity that set the two apart.
juce::String byText (const Difference& difference)
{
    return difference.nonFinite > 0 ? ": " + differenceText (difference)
                                    : " by up to " + differencePeakText (difference.largestDb, difference.peakDb);
}

// Which instance each check renders on. A comparison with instance 0's output is only fair
// from an instance whose only history is its preparation: many plug-ins keep delay lines, tails
// and envelopes through release and prepare. So the block sizes get instance 4 of their own, the
// NaN input goes to instance 4 afterwards (no later check uses it), and the denormal, parameter
// and bypass checks run on instance 1, which has only rendered plain noise. Instance 5 learns how
// late the plug-in answers and how long it rings, first hearing whether its state restores what
// the slot plays. Every render is followed by silence for as long as that ring, so its whole
// answer is heard and the instance is left at rest for the next.
class Checks
{
public:
    explicit Checks (InspectionJob& jobToRun)
        : job (jobToRun),
          rate (job.sampleRate),
          block (job.blockSize)
    {
        for (auto& instance : job.instances)
            hosts.emplace_back (*instance, job, &job.calls);
    }

    std::vector<CheckLine> run()
    {
        learnMemory();

        const auto noise = makeNoise (static_cast<int> (2.0 * rate), 0.25, 11);
        const auto input = followedBySilence (noise, listen);
        job.setStatus ("Rendering...");
        hosts[0].prepare (rate, block);
        hosts[1].prepare (rate, block);
        const auto o0 = hosts[0].render (input, { block }, job);
        const auto o1 = hosts[1].render (input, { block }, job);
        // A pass needs evidence: outputs that the comparisons find equal must hold signal.
        heard = heardIn (o0, noise, 0);

        std::vector<CheckLine> lines;
        lines.push_back (noNaN (o0, o1, heardIn (o1, noise, 0)));
        lines.push_back (transparency (noise, o0));

        const auto fresh = compareOutputs (o0, o1);
        if (! fresh.atMost (-140.0))
        {
            differ = fresh;
            if (fresh.nonFinite == 0 && fresh.largestDb <= fresh.peakDb - ownNoiseUnderPeakDb)
                ownNoiseDb = fresh.largestDb;
        }
        lines.push_back ({});
        for (const auto& comparison : { &Checks::blockSizes, &Checks::stateRoundTrip, &Checks::offline })
            lines.push_back (uncomparable() ? CheckLine() : (this->*comparison) (input, o0));
        // Outputs that fresh instances do not share cannot show a fault of their own, unless they
        // differ by a noise of their own that a comparison can be judged against.
        lines[2] = deterministic (fresh);
        if (uncomparable())
        {
            const auto detail = "not compared: two fresh instances differ: " + instancesDiffer;
            lines[3] = { CheckStatus::notApplicable, "Independent of the block size", detail };
            lines[4] = stateRoundTripWithoutComparison (detail);
            lines[5] = { CheckStatus::notApplicable, "Offline renders the same as real time", detail };
        }

        lines.push_back (latency());
        lines.push_back (recovery (o0));
        lines.push_back (denormals());
        smoothParametersAndBypass (lines);
        return lines;
    }

private:
    // On the last instance: whether its state restores what the slot plays, then how late it
    // answers and how long it rings, at the settings every copy has.
    void learnMemory()
    {
        job.setStatus ("Listening to its memory...");
        const auto deviceBlock = juce::jmax (HostedSlot::minimumChunk, block);
        auto& host = hosts.back();
        auto& instance = *job.instances.back();
        host.prepare (rate, deviceBlock);
        if (job.restoreToHear)
        {
            auto given = false;
            restore = checkRestore (instance, host.getLayout(), rate, deviceBlock, job.settings, job, &job.calls, given);
        }
        InstanceDevice device (instance, host.getLayout(), rate, deviceBlock);
        device.job = &job;
        device.watch = &job.calls;
        device.ringOutSeconds();
        memory = device.memory();

        hosts[0].prepare (rate, block);
        reported = juce::jmax (0, job.instances[0]->getLatencySamples());
        sideChain = job.instances[0]->getBusCount (true) > 1;
        arrival = juce::roundToInt (memory.arrivalSeconds * rate);
        answerDelay = reported + arrival;
        listen = reported + juce::roundToInt (memory.ringOutSeconds * rate) + 2 * block;
    }

    // Fresh instances differ by more than a noise of their own: no comparison can tell a fault.
    bool uncomparable() const
    {
        return differ.has_value() && ! ownNoiseDb.has_value();
    }

    // The level a comparison's difference must pass to be evidence of a fault: the check's own,
    // or twice what fresh instances differ by where that is more.
    double faultOver (double limitDb) const
    {
        return ownNoiseDb.has_value() ? juce::jmax (limitDb, *ownNoiseDb + overOwnNoiseDb) : limitDb;
    }

    // Where a difference is judged against what fresh instances differ by, how it compares with
    // that: "within twice the -90.0 dBFS by which two fresh instances differ", or "more than
    // twice ..."; empty where the check's own limit decided it.
    juce::String againstOwnNoise (const Difference& d, double limitDb) const
    {
        if (d.atMost (limitDb) || ! ownNoiseDb.has_value())
            return {};
        return juce::String (d.atMost (faultOver (limitDb)) ? "within" : "more than") + " twice the " + juce::String (*ownNoiseDb, 1)
               + " dBFS by which two fresh instances differ";
    }

    // What a check without signal to judge says.
    juce::String silentOnNoise() const
    {
        return "no signal came out of plain noise" + silenceReason (job.instrument, sideChain);
    }

    CheckLine noNaN (const juce::AudioBuffer<float>& o0, const juce::AudioBuffer<float>& o1, bool heardO1) const
    {
        const juce::String name ("No NaN or infinity in the output");
        if (! allFinite (o0, 0) || ! allFinite (o1, 0))
            return { CheckStatus::failed, name, "NaN or infinity on plain noise" };
        // Finite is not enough: no processor means a thousand times full scale, while a state
        // left uninitialised or a filter that blew up puts out hundreds of dB more.
        constexpr double explodedDbfs = 60.0;
        if (const auto peakDb = juce::jmax (peakLevelDb (o0, 0), peakLevelDb (o1, 0)); peakDb > explodedDbfs)
            return { CheckStatus::failed, name,
                     "finite, but " + levelText (peakDb) + " over full scale on plain noise: its output explodes" };
        if (! heard && ! heardO1)
            return { CheckStatus::toKnow, name, silentOnNoise() };
        return { CheckStatus::passed, name, {} };
    }

    CheckLine transparency (const juce::AudioBuffer<float>& noise, const juce::AudioBuffer<float>& o0) const
    {
        const juce::String transparent ("Transparent at these settings"), changes ("Changes the sound at these settings");
        // The copies play what a restore gives; the slot does too where it was restored itself.
        const auto restored = restore.measuresRestored (job.slotRestored) ? " (" + juce::String (restoredSettingsNote) + ")" : juce::String();
        if (! heard)
            return { CheckStatus::information, changes, silentOnNoise() + restored };

        const auto length = o0.getNumSamples();
        const auto d = compareOutputs (o0, delayed (noise, reported, length));
        const auto later = ", " + countText (reported, "sample later", "samples later") + restored;
        if (d.none())
            return { CheckStatus::information, transparent, "the input, bit for bit" + later };
        if (d.withinArithmetic())
            return { CheckStatus::information, transparent, "the input within the arithmetic" + later };
        if (arrival > 0 && compareOutputs (o0, delayed (noise, answerDelay, length)).withinArithmetic())
            return { CheckStatus::information, changes,
                     "the input alone, " + delayText (arrival, rate) + " later than its latency: a delay without its dry signal"
                         + restored };
        if (d.nonFinite > 0)
        {
            const auto elsewhere = trelka::isNoLevel (d.largestDb) ? juce::String ("the input, bit for bit")
                                   : d.finiteWithinArithmetic()
                                       ? juce::String ("the input within the arithmetic")
                                       : "differs from the input by up to " + differencePeakText (d.largestDb, peakLevelDb (o0, 0));
            return { CheckStatus::information, changes,
                     "NaN or infinity where the input is finite, at " + countText (d.nonFinite, "sample", "samples")
                         + "; elsewhere " + elsewhere + restored };
        }
        return { CheckStatus::information, changes,
                 "differs from the input by up to " + differencePeakText (d.largestDb, peakLevelDb (o0, 0)) + restored };
    }

    CheckLine deterministic (const Difference& fresh) const
    {
        const juce::String name ("Deterministic");
        if (differ.has_value())
        {
            const auto& d = *differ;
            const auto how = d.nonFinite > 0 ? ": one puts out NaN or infinity where the other does not, at "
                                                   + countText (d.nonFinite, "sample", "samples")
                                             : " by up to " + differencePeakText (d.largestDb, d.peakDb);
            return { CheckStatus::failed, name, "two fresh instances differ" + how + ": " + instancesDiffer };
        }
        if (! heard)
            return { CheckStatus::toKnow, name, silentOnNoise() };
        return { CheckStatus::passed, name,
                 juce::String ("two instances give the same output") + (fresh.none() ? ", bit for bit" : "") };
    }

    // A fresh instance of that kind, prepared, with a host of its own.
    Host& freshHost (InspectionJob::CopyKind kind)
    {
        std::unique_ptr<juce::AudioPluginInstance> copy;
        juce::String error;
        onMessageThread (job, [this, kind, &copy, &error] { copy = job.makeCopy (kind, error); });
        if (copy == nullptr)
            throw std::runtime_error (("a fresh instance for a second look: " + error).toStdString());
        job.instances.push_back (std::move (copy));
        hosts.emplace_back (*job.instances.back(), job, &job.calls);
        return hosts.back();
    }

    // A comparison that failed is made once more, on two fresh instances: a plain one at the
    // job's block size and one of the kind under test, rendered by `renderKind`. The difference
    // between those two, or none when fresh instances differ among themselves (then noted): the
    // plain one against instance 0, or the second look finding nothing of what the first did.
    std::optional<std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>>>
        secondLook (const juce::String& status, InspectionJob::CopyKind kind, const Difference& first,
                    const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& o0,
                    const std::function<juce::AudioBuffer<float> (Host&)>& renderKind, double limitDb)
    {
        job.setStatus (status + " again, on fresh instances...");
        auto& plain = freshHost (InspectionJob::CopyKind::settings);
        plain.prepare (rate, block);
        auto plainOutput = plain.render (input, { block }, job);
        if (const auto againstFirst = compareOutputs (o0, plainOutput); ! againstFirst.atMost (faultOver (-140.0)))
        {
            differ = againstFirst;
            ownNoiseDb.reset();
            return std::nullopt;
        }
        auto kindOutput = renderKind (freshHost (kind));
        if (compareOutputs (plainOutput, kindOutput).atMost (faultOver (limitDb)))
        {
            differ = first;
            ownNoiseDb.reset();
            return std::nullopt;
        }
        return std::make_pair (std::move (plainOutput), std::move (kindOutput));
    }

    CheckLine blockSizes (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& o0)
    {
        const juce::String name ("Independent of the block size");
        job.setStatus ("Block sizes...");
        // The first block is the job's, as instance 0 played it: many plug-ins glide their
        // parameters in over the first block after a preparation (from a reset value to the one
        // set, or to one the copy was given since), and that block's length would then shape the
        // sound for as long as the plug-in remembers it (a reverb's tail), however independent of
        // the block size it is once it runs. The varied blocks follow it.
        const auto varied = [this, &input] (Host& host)
        {
            host.prepare (rate, juce::jmax (1024, block));
            const auto first = juce::jmin (block, input.getNumSamples());
            auto output = host.render (part (input, 0, first), { block }, job);
            const auto rest = host.render (part (input, first, input.getNumSamples()), { 1, 17, 64, 333, 1024, 128, 7, 500 }, job);
            output.setSize (output.getNumChannels(), input.getNumSamples(), true);
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.copyFrom (c, first, rest, c, 0, rest.getNumSamples());
            return output;
        };
        const auto limit = faultOver (-100.0);
        auto d = compareOutputs (o0, varied (hosts[4]));
        if (! d.atMost (limit))
        {
            const auto again = secondLook ("Block sizes", InspectionJob::CopyKind::settings, d, input, o0, varied, -100.0);
            if (! again.has_value())
                return {};
            d = compareOutputs (again->first, again->second);
        }
        const auto noise = againstOwnNoise (d, -100.0);
        if (d.atMost (limit) && ! heard)
            return { CheckStatus::toKnow, name, silentOnNoise() };
        if (d.atMost (limit))
            return { CheckStatus::passed, name,
                     "blocks of 1 to 1024 samples: " + differenceText (d) + (noise.isEmpty() ? juce::String() : ", " + noise) };
        return { CheckStatus::failed, name,
                 "blocks of 1 to 1024 samples change the output" + byText (d) + (noise.isEmpty() ? juce::String() : ", " + noise) };
    }

    CheckLine stateRoundTripWithoutComparison (const juce::String& detail) const
    {
        if (restore.verdict == RestoreCheck::Verdict::doesNot)
            return restoreFails();
        return { CheckStatus::notApplicable, "State round trip", detail };
    }

    CheckLine restoreFails() const
    {
        return { CheckStatus::failed, "State round trip",
                 "the saved state does not restore what it plays: a copy given it " + restore.difference };
    }

    CheckLine stateRoundTrip (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& o0)
    {
        const juce::String name ("State round trip");
        job.setStatus ("State...");
        const auto plain = [this, &input] (Host& host)
        {
            host.prepare (rate, block);
            return host.render (input, { block }, job);
        };
        const auto limit = faultOver (-140.0);
        auto d = compareOutputs (o0, plain (hosts[2]));
        if (! d.atMost (limit))
        {
            const auto again = secondLook ("State", InspectionJob::CopyKind::roundTrip, d, input, o0, plain, -140.0);
            if (! again.has_value())
                return {};
            d = compareOutputs (again->first, again->second);
        }
        if (restore.verdict == RestoreCheck::Verdict::doesNot)
            return restoreFails();
        const auto noise = againstOwnNoise (d, -140.0);
        if (d.atMost (limit) && ! heard)
            return { CheckStatus::toKnow, name, silentOnNoise() };
        if (d.atMost (limit))
            return { CheckStatus::passed, name,
                     juce::String ("the saved state gives the same sound")
                         + (noise.isEmpty() ? juce::String() : " " + noise + " (up to " + juce::String (d.largestDb, 1) + " dBFS)")
                         + (job.savedBackSame ? ", and saves back the same" : ", though it saves back differently") };
        return { CheckStatus::failed, name,
                 "the saved state sounds different" + byText (d) + (noise.isEmpty() ? juce::String() : ", " + noise) };
    }

    CheckLine offline (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& o0)
    {
        job.setStatus ("Offline rendering...");
        const auto plain = [this, &input] (Host& host)
        {
            host.prepare (rate, block);
            return host.render (input, { block }, job);
        };
        auto realTime = o0;
        auto offlineOutput = plain (hosts[3]);
        const auto limit = faultOver (-140.0);
        auto d = compareOutputs (realTime, offlineOutput);
        if (! d.atMost (limit))
        {
            auto again = secondLook ("Offline rendering", InspectionJob::CopyKind::offline, d, input, o0, plain, -140.0);
            if (! again.has_value())
                return {};
            realTime = std::move (again->first);
            offlineOutput = std::move (again->second);
            d = compareOutputs (realTime, offlineOutput);
        }
        const auto noise = againstOwnNoise (d, -140.0);
        if (d.atMost (limit) && ! heard)
            return { CheckStatus::toKnow, "Offline renders the same as real time", silentOnNoise() };
        if (d.atMost (limit))
            return { CheckStatus::passed, "Offline renders the same as real time",
                     noise.isEmpty() ? juce::String() : "differs" + byText (d) + ", " + noise };
        // The same sound at another level is no higher quality: the render comes out at the
        // wrong level.
        if (const auto gain = constantGain (realTime, offlineOutput); gain.found)
            return { CheckStatus::failed, "Offline renders differently",
                     gain.text() + " at every sample: a level fault, not a higher quality" };
        return { CheckStatus::toKnow, "Offline renders differently",
                 "by up to " + differencePeakText (d.largestDb, d.peakDb) + (noise.isEmpty() ? juce::String() : ", " + noise)
                     + " (often a higher quality on purpose)" };
    }

    CheckLine latency()
    {
        const juce::String name ("Latency as reported");
        job.setStatus ("Latency...");
        // The device never renders blocks below minimumChunk, so the instance is prepared for them.
        const auto deviceBlock = juce::jmax (HostedSlot::minimumChunk, block);
        hosts[0].prepare (rate, deviceBlock);
        InstanceDevice device (*job.instances[0], hosts[0].getLayout(), rate, deviceBlock);
        device.job = &job;
        device.watch = &job.calls;

        trelka::SweepSettings settings; // 10 Hz up, -18 dBFS, no harmonics, pre-ringing kept
        settings.seconds = 0.5;
        settings.tailSeconds = 0.2;
        settings.preSilenceSeconds = 0.08;
        settings.windowFollowsRing = false; // only the latency is read
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);

        const auto reportedNow = job.instances[0]->getLatencySamples();
        const auto measured = response.measuredLatency;
        const auto reportedText = countText (reportedNow, "sample reported", "samples reported");
        // A sweep's answer is a delay only where the plug-in is linear and time-invariant: a sine
        // then comes out as a sine. Where most of it comes out elsewhere, the peak of the answer
        // is no arrival of anything.
        if (measured >= 0)
        {
            if (const auto share = steadySineShare(); share.has_value() && *share < 0.5)
                return { CheckStatus::toKnow, name,
                         reportedText + ", but no latency can be read from a sweep: of a " + hertzText (trelka::testSineHz) + " sine, "
                             + juce::String (juce::roundToInt (*share * 100.0)) + " % of the power comes out at "
                             + hertzText (trelka::testSineHz) + ", so it is not linear and time-invariant" };
            answerDelay = measured;
        }
        if (measured < 0) // silent, or later than the measurement lasts: no latency to compare
            return { CheckStatus::toKnow, name, reportedText + ", but nothing clear arrived within the measurement" };
        if (std::abs (measured - reportedNow) <= 2)
            return { CheckStatus::passed, name, reportedText + ", " + juce::String (measured) + " measured" };
        if (measured < reportedNow)
            return { CheckStatus::failed, name,
                     reportedText + ", but the sound comes after " + delayText (measured, rate) + ": the DAW will put it "
                         + countText (reportedNow - measured, "sample", "samples") + " early" };
        if (arrival > 0)
            return { CheckStatus::toKnow, name,
                     reportedText + ", its answer comes " + delayText (measured, rate)
                         + " later, with nothing before it: an effect delay without its dry signal, not a latency" };
        return { CheckStatus::toKnow, name,
                 reportedText + ", its peak comes after " + delayText (measured, rate)
                     + ": a delay in its own sound (a filter's, an early reflection's), or a latency not reported" };
    }

    // The share of a steady sine's output, on instance 0 once its answer has come and settled,
    // that lies at the sine's own frequency (see sineShare); none where no signal came out.
    std::optional<double> steadySineShare()
    {
        const auto from = juce::jmax (answerDelay, listen);
        const auto length = from + static_cast<int> (0.2 * rate);
        const auto input = testSine (length, trelka::testSineHz, rate);
        hosts[0].prepare (rate, block);
        const auto output = hosts[0].render (input, { block }, job);
        if (! heardIn (output, input, from))
            return std::nullopt;
        return sineShare (output, from, length, trelka::testSineHz, rate);
    }

    // On instance 4: whatever the NaN leaves behind reaches no later check. Noise with a NaN, then
    // noise with an infinity, each read a second (or its release, where longer) after its answer
    // comes out, against plain noise through instance 0 a second after its answer.
    CheckLine recovery (const juce::AudioBuffer<float>& o0)
    {
        const juce::String name ("Recovers from a NaN at its input");
        job.setStatus ("NaN and infinity...");
        const auto wait = juce::jlimit (1.0, longestRingOutSeconds, memory.releaseSeconds + 0.1);
        const auto from = answerDelay + static_cast<int> (wait * rate);
        const auto phase = from + static_cast<int> (0.5 * rate);
        auto input = makeNoise (2 * phase, 0.25, 12);
        const float faults[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 2; ++k)
                input.setSample (c, k * phase + 100, faults[k]);
        hosts[4].prepare (rate, block);
        const auto output = hosts[4].render (followedBySilence (input, listen), { block }, job);

        // Plain noise through instance 0, a second after its answer began.
        const auto plainFrom = answerDelay + static_cast<int> (rate);
        const auto plainDb = peakLevelDb (o0, plainFrom, plainFrom + static_cast<int> (0.5 * rate));
        const auto plainHeard = holdsSignal (plainDb, peakLevelDb (input, 0));
        const juce::String after[] = { " after a NaN at its input", " after an infinity at its input" };
        for (int k = 0; k < 2; ++k)
        {
            const auto start = k * phase + from, end = (k + 1) * phase;
            const auto when = secondsText (wait) + after[k];
            for (int c = 0; c < output.getNumChannels(); ++c)
                for (int i = start; i < end; ++i)
                    if (! std::isfinite (output.getSample (c, i)))
                        return { CheckStatus::failed, name, "still NaN or infinite " + when + ": it must be reloaded" };

            // Finite is not enough: a plug-in stuck far above what it gives on the same noise,
            // or silent where plain noise comes through, has not recovered either.
            const auto peakDb = peakLevelDb (output, start, end);
            if (peakDb > plainDb + 20.0)
                return { CheckStatus::failed, name,
                         "finite " + when + " but stuck at " + levelText (peakDb) + "FS, against " + levelText (plainDb)
                             + "FS on plain noise: it must be reloaded" };
            if (! heardIn (output, input, start, end) && plainHeard)
                return { CheckStatus::failed, name,
                         "silent " + when + ", where plain noise comes through at " + levelText (plainDb)
                             + "FS: muted for good, it must be reloaded" };
        }
        if (! plainHeard)
            return { CheckStatus::toKnow, name, silentOnNoise() };
        return { CheckStatus::passed, name, "clean again " + secondsText (wait) + " after a NaN and after an infinity" };
    }

    // A tiny noise, then silence for as long as its echoes take to fall from it through the whole
    // range of denormal numbers at the rate the plug-in rings (bounded): a feedback that decays
    // slowly puts them out seconds after its input stops. Whether they slow it down is timed
    // against a loud twin of the same shape, on instance 0, in stretches taken in turn (see
    // timeAgainstLoud).
    CheckLine denormals()
    {
        const juce::String name ("Denormals");
        job.setStatus ("Denormals...");
        // From 1e-30 to the smallest denormal (2^-149) is 297 dB; the ring-out is a fall of 60 dB.
        constexpr double fallDb = 297.0, ringOutDb = 60.0, longestWatchSeconds = 20.0;
        const auto watchSeconds = juce::jlimit (1.0, longestWatchSeconds,
                                                (answerDelay + 2 * block) / rate + memory.ringOutSeconds * fallDb / ringOutDb);
        const auto fadeEnd = static_cast<int> (0.25 * rate);
        const auto length = fadeEnd + static_cast<int> (watchSeconds * rate);
        auto tiny = makeNoise (length, 1.0e-30, 14);
        auto loud = makeNoise (length, 0.25, 13);
        for (auto* signal : { &tiny, &loud })
            for (int c = 0; c < signal->getNumChannels(); ++c)
                signal->clear (c, fadeEnd, length - fadeEnd);

        auto slower = 1.0;
        auto count = 0;
        {
            // Counted with them allowed too: denormals-are-zero reads a denormal as zero.
            const ScopedDenormalsAllowed denormalsAllowed;
            juce::AudioBuffer<float> tinyOutput;
            slower = timeAgainstLoud (tiny, loud, tinyOutput);
            count = countDenormals (tinyOutput);
        }

        const auto watched = " within " + juce::String (watchSeconds + 0.25, 1) + " s";
        const auto denormalsOut = countText (count, "denormal sample comes out", "denormal samples come out")
                                  + " as a tiny signal fades" + watched;
        if (slower > slowerFault)
            return { CheckStatus::failed, name,
                     "a tiny input makes it " + juce::String (slower, 1) + " times slower" + (count > 0 ? ", and " + denormalsOut : juce::String()) };
        if (count > 0)
            return { CheckStatus::toKnow, name, denormalsOut };
        if (! heard)
            return { CheckStatus::toKnow, name, silentOnNoise() };
        // Below twice the loud twin's time, the ratio may be the timing's scatter (up to 1.5 seen
        // on a loaded machine), not the plug-in's.
        const auto how = slower < slowerFault / 2.0 ? juce::String ("no slower")
                                      : "only " + juce::String (slower, 1) + " times slower (a fault from " + juce::String (slowerFault, 0) + ")";
        return { CheckStatus::passed, name, "none out" + watched + ", and " + how };
    }

    // How many times longer the tiny signal takes than its loud twin, on instance 1 and 0, where
    // the caller lets denormal numbers be computed; the tiny signal's output (of the first pass) is left in `output`.
    // Each stretch of about 4096 samples of the one is timed right beside the same stretch of the
    // other, which goes first in turn, in the job thread's own processor time: a loaded machine
    // that takes the core away or slows it for a while slows both alike, or neither. A first
    // figure near the fault's is timed twice more, and each stretch's least time counts.
    double timeAgainstLoud (const juce::AudioBuffer<float>& tiny, const juce::AudioBuffer<float>& loud, juce::AudioBuffer<float>& output)
    {
        const auto stretch = block * juce::jmax (1, 4096 / block);
        const auto stretches = (tiny.getNumSamples() + stretch - 1) / stretch;
        std::vector<double> tinyLeast (static_cast<size_t> (stretches), std::numeric_limits<double>::max());
        auto loudLeast = tinyLeast;
        const auto ratio = [&] { return std::accumulate (tinyLeast.begin(), tinyLeast.end(), 0.0) / std::accumulate (loudLeast.begin(), loudLeast.end(), 0.0); };

        output.setSize (tiny.getNumChannels(), tiny.getNumSamples());
        for (int pass = 0; pass < 3; ++pass)
        {
            hosts[0].prepare (rate, block);
            hosts[1].prepare (rate, block);
            for (int k = 0; k < stretches; ++k)
            {
                const auto from = k * stretch, to = juce::jmin (tiny.getNumSamples(), from + stretch);
                const auto tinyPart = part (tiny, from, to), loudPart = part (loud, from, to);
                juce::AudioBuffer<float> tinyOut;
                const auto timed = [this] (Host& host, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* result)
                {
                    const auto before = trelka::threadCpuSeconds();
                    auto rendered = host.render (input, { block }, job);
                    const auto seconds = trelka::threadCpuSeconds() - before;
                    if (result != nullptr)
                        *result = std::move (rendered);
                    return seconds;
                };
                double tinySeconds = 0.0, loudSeconds = 0.0;
                if ((k + pass) % 2 == 0)
                {
                    loudSeconds = timed (hosts[0], loudPart, nullptr);
                    tinySeconds = timed (hosts[1], tinyPart, &tinyOut);
                }
                else
                {
                    tinySeconds = timed (hosts[1], tinyPart, &tinyOut);
                    loudSeconds = timed (hosts[0], loudPart, nullptr);
                }
                tinyLeast[static_cast<size_t> (k)] = juce::jmin (tinyLeast[static_cast<size_t> (k)], tinySeconds);
                loudLeast[static_cast<size_t> (k)] = juce::jmin (loudLeast[static_cast<size_t> (k)], loudSeconds);
                if (pass == 0)
                    for (int c = 0; c < output.getNumChannels(); ++c)
                        output.copyFrom (c, from, tinyOut, c, 0, to - from);
            }
            // Far from the fault's figure either way, one pass decides.
            if (const auto now = ratio(); pass == 0 && (now < slowerFault / 2.0 || now > slowerFault * 2.0))
                break;
        }
        const auto loudSum = std::accumulate (loudLeast.begin(), loudLeast.end(), 0.0);
        return loudSum > 0.0 ? ratio() : 1.0;
    }

    // Checks 10 and 11 share instance 1 prepared at blocks of 64, the test sine and its output
    // without any jump (instance 0's).
    void smoothParametersAndBypass (std::vector<CheckLine>& lines)
    {
        hosts[1].prepare (rate, 64);
        auto& instance = *job.instances[1];
        auto* bypass = instance.getBypassParameter();
        makeTestSine();
        const auto notes = silenceReason (job.instrument, sideChain);
        const auto sineText = "the " + hertzText (sineHz) + " sine";

        const auto programSwitches = programParameters (instance);
        auto tested = 0, untested = 0, unheard = 0;
        juce::StringArray clicks, inert, programs;
        for (auto* parameter : instance.getParameters())
        {
            if (parameter == bypass || ! parameter->isAutomatable())
                continue;
            if (std::find (programSwitches.begin(), programSwitches.end(), parameter) != programSwitches.end())
            {
                programs.add (parameter->getName (24));
                continue;
            }
            if (tested == 24)
            {
                ++untested;
                continue;
            }
            ++tested;
            job.setStatus ("Parameter " + parameter->getName (40) + "...");
            const auto value = parameter->getValue();
            const auto target = value < 0.5f ? value + 0.4f : value - 0.4f;
            auto jump = jumpClick (*parameter, target);
            if (jump.changesNothing && jump.click.heard)
                jump = jumpInSineShowingItsDelay (*parameter, target, jump);
            if (! jump.click.heard)
                ++unheard;
            else if (jump.changesNothing)
                inert.add (parameter->getName (24));
            else if (jump.click.clicks (sinePeakDb))
                clicks.add (parameter->getName (24) + (parameter->isDiscrete() || parameter->isBoolean() ? " (a switch)" : "")
                            + (jump.click.outOfSilence ? ": " : " ") + clickText (jump.click, "the jump"));
        }

        // Parameters that change nothing here are no evidence of smoothing: they are named, not counted.
        const auto judged = tested - inert.size();
        const auto inertText = inert.isEmpty() ? juce::String()
                               : "; " + (inert.size() <= 3 ? inert.joinIntoString (", ") : juce::String (inert.size()))
                                     + agreeing (inert.size(), " changes", " change") + " nothing at these settings";
        const auto untestedText = untested > 0 ? " (" + juce::String (untested) + " more not tested)" : juce::String();
        const juce::String smooth ("Smooth parameters");
        if (tested == 0 && ! programs.isEmpty())
            lines.push_back ({ CheckStatus::notApplicable, smooth,
                               "no automatable parameter but " + programs.joinIntoString (", ")
                                   + ", which switches its programs: a program switch is no test of smoothing" });
        else if (tested == 0)
            lines.push_back ({ CheckStatus::notApplicable, smooth, "no automatable parameter" });
        else if (judged == 0)
            lines.push_back ({ CheckStatus::notApplicable, smooth,
                               "no parameter changes " + sineText + " at these settings: "
                                   + countText (tested, "parameter", "parameters") + " jumped" + untestedText });
        else if (clicks.isEmpty() && unheard == judged)
            lines.push_back ({ CheckStatus::toKnow, smooth,
                               "no signal came out of " + sineText + " around the jumps, so no click could show" + notes });
        else if (clicks.isEmpty() && unheard > 0)
            lines.push_back ({ CheckStatus::toKnow, smooth,
                               "no signal came out around " + juce::String (unheard) + " of " + juce::String (judged)
                                   + " jumps, so no click could show" + inertText });
        else if (clicks.isEmpty())
            lines.push_back ({ CheckStatus::passed, smooth,
                               countText (judged, "parameter jumps without a click", "parameters jump without a click")
                                   + untestedText + inertText });
        else
            lines.push_back ({ CheckStatus::failed, smooth,
                               juce::String (clicks.size()) + " of " + juce::String (judged) + " "
                                   + agreeing (clicks.size(), "clicks when it jumps", "click when they jump") + ": "
                                   + clicks.joinIntoString (", ") + inertText });

        const juce::String bypassName ("Click-free bypass");
        if (bypass == nullptr)
        {
            lines.push_back ({ CheckStatus::notApplicable, bypassName, "no bypass parameter of its own" });
            return;
        }
        job.setStatus ("Bypass...");
        const auto jump = jumpClick (*bypass, bypass->getValue() < 0.5f ? 1.0f : 0.0f);
        if (! jump.click.heard)
            lines.push_back ({ CheckStatus::toKnow, bypassName,
                               "no signal came out of " + sineText + " around the switch, so no click could show" + notes });
        else if (jump.changesNothing && compareOutputs (undisturbed, delayed (sine, reported, sine.getNumSamples())).withinArithmetic())
            lines.push_back ({ CheckStatus::passed, bypassName, "its output is its input at these settings: nothing to switch" });
        else if (jump.changesNothing)
            lines.push_back ({ CheckStatus::failed, bypassName,
                               "its bypass does nothing: the output after the switch is the output before it" });
        else if (jump.click.clicks (sinePeakDb))
            lines.push_back ({ CheckStatus::failed, bypassName,
                               jump.click.outOfSilence ? "its bypass makes " + clickText (jump.click, "the switch")
                                                       : "its bypass clicks: " + clickText (jump.click, "the switch") });
        else
            lines.push_back ({ CheckStatus::passed, bypassName, {} });
    }

    // The parameters that switch the instance's programs: a format shows its program list as a
    // parameter whose steps are named after the programs. A plug-in with a list of one program
    // (which the format may then not list at all) shows it as a parameter that reads as that one
    // name, with no figure in it, at every value. A switch loads another program whole, so
    // jumping one is no test of smoothing. Their texts come from the plug-in's controller, which
    // is asked on the message thread.
    std::vector<juce::AudioProcessorParameter*> programParameters (juce::AudioPluginInstance& instance)
    {
        std::vector<juce::AudioProcessorParameter*> found;
        onMessageThread (job, [&instance, &found, this]
        {
            const PluginCallWatch::Call call (&job.calls);
            const auto count = instance.getNumPrograms();
            for (auto* parameter : instance.getParameters())
            {
                auto named = false;
                if (count >= 2)
                {
                    named = parameter->getNumSteps() == count;
                    for (int i = 0; named && i < count; ++i)
                        named = parameter->getText (static_cast<float> (i) / static_cast<float> (count - 1), 64) == instance.getProgramName (i);
                }
                else
                {
                    const auto name = parameter->getText (0.0f, 64);
                    named = name.isNotEmpty() && ! name.containsAnyOf ("0123456789") && parameter->getText (0.5f, 64) == name
                            && parameter->getText (1.0f, 64) == name;
                }
                if (named)
                    found.push_back (parameter);
            }
        });
        return found;
    }

    // The sine the jumps are heard in, at a frequency that no delay the bench found in the plug-in
    // turns into itself (a switch from the sine to it delayed would not bend it), long enough to
    // be heard through the whole answer and ring-out after the jump; and what instance 1 plays of
    // it without any jump, from rest.
    void makeTestSine()
    {
        jumpAt = static_cast<int> (0.15 * rate) + arrival;
        heardUntil = jumpAt + juce::jmax (answerDelay, listen);
        playSineAt (sineHzShowingDelays (rate, { reported, arrival, answerDelay }, jumpAt));
    }

    // The test sine at that frequency, and instance 0's output of it.
    void playSineAt (double hz)
    {
        sineHz = hz;
        // Each reading looks 90 ms on from where it starts.
        const auto length = heardUntil + static_cast<int> (0.1 * rate);
        sine = testSine (length, sineHz, rate);
        sinePeakDb = peakLevelDb (sine, 0);
        // On instance 0 (no later check uses it), at rest as instance 1 is, so that instance 1
        // meets the jumps after the same history whatever the plug-in's memory.
        hosts[0].prepare (rate, 64);
        settle (hosts[0]);
        undisturbed = hosts[0].render (sine, { 64 }, job);
    }

    // Silence until what an instance played has rung out, so that its next render starts from rest.
    void settle (Host& host)
    {
        juce::AudioBuffer<float> silence (2, juce::jmax (static_cast<int> (0.1 * rate), listen));
        silence.clear();
        host.render (silence, { 64 }, job);
    }

    // "+23 dB", with when it came where that is later than the plug-in's answer to the change:
    // "+36 dB 0.45 s after the jump".
    juce::String clickText (const Click& click, const juce::String& change) const
    {
        const auto atOnce = jumpAt + reported, withAnswer = jumpAt + answerDelay;
        if (click.at == atOnce || click.at == withAnswer)
            return click.text();
        return click.text() + " " + juce::String ((click.at - atOnce) / rate, 2) + " s after " + change;
    }

    struct Jump
    {
        Click click;
        bool changesNothing = false; // the output after the jump is the output without it
    };

    // The click a sudden jump of one of instance 1's parameters makes in the test sine. The jump
    // comes once the plug-in's answer to the sine has come out; its click may come out at once (a
    // change at its output: its latency later), with the answer (a change at its input: the
    // whole answer's delay later), or anywhere until the answer has rung out (a change the
    // plug-in applies late, as a delay that takes a new time when its line comes round). The
    // first two are read first; where neither clicks, the whole span is read, with the bends the
    // plug-in makes without the jump (a free-running modulation's, a reverb's) counted as its own.
    Jump jumpClick (juce::AudioProcessorParameter& parameter, float target)
    {
        const auto old = parameter.getValue();
        const auto atOnce = jumpAt + reported, withAnswer = jumpAt + answerDelay;
        const auto length = sine.getNumSamples();

        const auto first = hosts[1].render (part (sine, 0, jumpAt), { 64 }, job);
        setParameter (parameter, target);
        const auto second = hosts[1].render (part (sine, jumpAt, length), { 64 }, job);
        setParameter (parameter, old);
        settle (hosts[1]);

        juce::AudioBuffer<float> joined (2, length);
        for (int c = 0; c < 2; ++c)
        {
            joined.copyFrom (c, 0, first, c, 0, jumpAt);
            joined.copyFrom (c, jumpAt, second, c, 0, length - jumpAt);
        }
        Jump jump;
        jump.changesNothing = compareOutputs (part (joined, jumpAt, length), part (undisturbed, jumpAt, length)).withinArithmetic();
        const auto soon = clickAt (joined, atOnce, rate, sinePeakDb);
        const auto late = withAnswer == atOnce ? soon : clickAt (joined, withAnswer, rate, sinePeakDb);
        if (soon.clicks (sinePeakDb) || ! late.heard)
            jump.click = soon;
        else if (late.clicks (sinePeakDb) || ! soon.heard)
            jump.click = late;
        else
            jump.click = soon.db >= late.db ? soon : late;
        if (! jump.click.clicks (sinePeakDb) && ! jump.changesNothing)
            if (const auto later = worstClickBetween (joined, undisturbed, atOnce, heardUntil, rate, sinePeakDb);
                later.clicks (sinePeakDb))
                jump.click = later;
        return jump;
    }

    // A jump that changes nothing of the test sine may have moved a delay by whole cycles of it,
    // which a steady sine cannot show. Where instance 1 answers a click at another time at the
    // target than at its own value, the jump is played again in a sine that shows that change
    // of delay as well as those found before; the first jump's reading stands where no such
    // sine is nearer or the answer comes at the same time.
    Jump jumpInSineShowingItsDelay (juce::AudioProcessorParameter& parameter, float target, const Jump& first)
    {
        const auto old = parameter.getValue();
        const auto before = answerPeak();
        setParameter (parameter, target);
        const auto after = answerPeak();
        setParameter (parameter, old);
        settle (hosts[1]);
        const auto hz = sineHzShowingDelays (rate, { reported, arrival, answerDelay, std::abs (after - before) }, jumpAt);
        if (after == before || hz == sineHz)
            return first;

        const auto usualHz = sineHz;
        auto usualSine = sine, usualOutput = undisturbed;
        playSineAt (hz);
        const auto again = jumpClick (parameter, target);
        sineHz = usualHz;
        sine = std::move (usualSine);
        undisturbed = std::move (usualOutput);
        return again;
    }

    // Samples from a click to the largest sample of instance 1's answer, from rest at its settings
    // now (any change of them taken in while it settles).
    int answerPeak()
    {
        settle (hosts[1]);
        juce::AudioBuffer<float> click (2, listen + static_cast<int> (0.1 * rate));
        click.clear();
        for (int c = 0; c < click.getNumChannels(); ++c)
            click.setSample (c, 0, 0.25f);
        const auto output = hosts[1].render (click, { 64 }, job);
        auto peak = 0.0f;
        auto at = 0;
        for (int c = 0; c < output.getNumChannels(); ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                if (const auto x = std::abs (output.getSample (c, i)); x > peak) // false for NaN
                {
                    peak = x;
                    at = i;
                }
        return at;
    }

    void setParameter (juce::AudioProcessorParameter& parameter, float value)
    {
        const PluginCallWatch::Call call (&job.calls);
        parameter.setValue (value);
    }

    InspectionJob& job;
    const double rate;
    const int block;
    std::deque<Host> hosts; // one per instance, in their order; a fresh instance adds its own
    RestoreCheck restore;
    PluginMemory memory;
    std::optional<Difference> differ; // how two fresh instances were found to differ, if they were
    std::optional<double> ownNoiseDb; // their difference, dBFS, where it is a noise of the plug-in's own
    bool heard = false; // instance 0's output of plain noise holds signal
    int reported = 0;    // instance 0's reported latency, samples
    int arrival = 0;     // how much later than its latency its answer comes, samples
    int answerDelay = 0; // samples from an input to the plug-in's answer: measured, else learned
    int listen = 0;      // the silence after an input until its answer has come and rung out, samples
    bool sideChain = false; // it has an input bus beyond its main one, which the checks give no signal
    double sinePeakDb = trelka::noLevelDb;
    double sineHz = trelka::testSineHz;
    int jumpAt = 0;     // where the test sine's jumps come, samples
    int heardUntil = 0; // the last sample a jump's click is looked for at
    juce::AudioBuffer<float> sine, undisturbed; // the test sine, and instance 1's output of it without a jump
};
} // namespace

std::vector<CheckLine> runChecks (InspectionJob& job)
{
    return Checks (job).run();
}
} // namespace trelka::plugin

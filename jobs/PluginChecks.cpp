#include "jobs/PluginChecks.h"

#include "engine/FrequencyResponse.h"
#include "engine/Levels.h"
#include "engine/SineAnalysis.h"
#include "jobs/CheckSignals.h"
#include "jobs/Host.h"
#include "jobs/InstanceDevice.h"
#include "jobs/ScopedDenormalsAllowed.h"
#include "platform/CountText.h"
#include "hosting/HostedSlot.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace trelka::plugin
{
namespace
{
juce::String integerText (double value)
{
    return juce::String (juce::roundToInt (value));
}

// The samples from..to of a buffer, as a buffer of their own.
juce::AudioBuffer<float> part (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    juce::AudioBuffer<float> result (buffer.getNumChannels(), juce::jmax (0, to - from));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result.copyFrom (c, 0, buffer, c, from, result.getNumSamples());
    return result;
}

double mean (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : std::accumulate (values.begin(), values.end(), 0.0) / static_cast<double> (values.size());
}

// Whether samples from..end of an output hold signal made from those of its input.
bool heardIn (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int from,
              int end = std::numeric_limits<int>::max())
{
    return holdsSignal (peakLevelDb (output, from, end), peakLevelDb (input, from, end));
}

// What a check without signal to judge says; an instrument fed noise and no notes stays silent.
juce::String silentOnNoise (bool instrument)
{
    return juce::String ("no signal came out of plain noise") + (instrument ? " (an instrument needs notes)" : "");
}

// Which instance each check renders on. A comparison with instance 0's output is only fair
// from an instance whose only history is its preparation: many plug-ins keep delay lines, tails
// and envelopes through release and prepare. So the block sizes get instance 4 of their own, the
// NaN input goes to instance 4 afterwards (no later check uses it), and the denormal, parameter
// and bypass checks run on instance 1, which has only rendered plain noise.
class Checks
{
public:
    explicit Checks (InspectionJob& jobToRun)
        : job (jobToRun),
          rate (job.sampleRate),
          block (job.blockSize),
          hosts { Host (*job.instances[0], job, &job.calls), Host (*job.instances[1], job, &job.calls),
                  Host (*job.instances[2], job, &job.calls), Host (*job.instances[3], job, &job.calls),
                  Host (*job.instances[4], job, &job.calls) }
    {
    }

    std::vector<CheckLine> run()
    {
        const auto noise = makeNoise (static_cast<int> (2.0 * rate), 0.25, 11);
        job.setStatus ("Rendering...");
        hosts[0].prepare (rate, block);
        hosts[1].prepare (rate, block);
        const auto o0 = hosts[0].render (noise, { block }, job);
        const auto o1 = hosts[1].render (noise, { block }, job);
        // A pass needs evidence: outputs that the comparisons find equal must hold signal.
        heard = heardIn (o0, noise, 0);

        lines.push_back (noNaN (o0, o1, heardIn (o1, noise, 0)));
        lines.push_back (transparency (noise, o0));
        lines.push_back (deterministic (o0, o1));
        if (lines.back().status != CheckStatus::failed)
        {
            lines.push_back (blockSizes (noise, o0));
            lines.push_back (stateRoundTrip (noise, o0));
            lines.push_back (offline (noise, o0));
        }
        else
        {
            // Outputs that two fresh instances do not share cannot show a fault of their own.
            const juce::String detail ("not compared: two fresh instances already differ");
            lines.push_back ({ CheckStatus::notApplicable, "Independent of the block size", detail });
            lines.push_back ({ CheckStatus::notApplicable, "State round trip", detail });
            lines.push_back ({ CheckStatus::notApplicable, "Offline renders the same as real time", detail });
        }
        lines.push_back (latency());
        lines.push_back (recovery (o0));
        lines.push_back (denormals (o0, noise));
        smoothParametersAndBypass();
        return std::move (lines);
    }

private:
    CheckLine noNaN (const juce::AudioBuffer<float>& o0, const juce::AudioBuffer<float>& o1, bool heardO1) const
    {
        const juce::String name ("No NaN or infinity in the output");
        if (! allFinite (o0, 0) || ! allFinite (o1, 0))
            return { CheckStatus::failed, name, "NaN or infinity on plain noise" };
        if (! heard && ! heardO1)
            return { CheckStatus::toKnow, name, silentOnNoise (job.instrument) };
        return { CheckStatus::passed, name, {} };
    }

    CheckLine transparency (const juce::AudioBuffer<float>& noise, const juce::AudioBuffer<float>& o0) const
    {
        const auto latency = juce::jmax (0, job.instances[0]->getLatencySamples());
        juce::AudioBuffer<float> expected (2, noise.getNumSamples());
        expected.clear();
        if (latency < noise.getNumSamples())
            for (int c = 0; c < 2; ++c)
                expected.copyFrom (c, latency, noise, c, 0, noise.getNumSamples() - latency);

        const auto d = maxDifferenceDb (o0, expected);
        if (trelka::isNoLevel (d))
            return { CheckStatus::information, "Transparent at these settings",
                     "the input, bit for bit, " + countText (latency, "sample later", "samples later") };
        return { CheckStatus::information, "Changes the sound at these settings",
                 "differs from the input by up to " + juce::String (d, 1) + " dB" };
    }

    CheckLine deterministic (const juce::AudioBuffer<float>& o0, const juce::AudioBuffer<float>& o1) const
    {
        const juce::String name ("Deterministic");
        const auto d = maxDifferenceDb (o0, o1);
        if (d <= -140.0 && ! heard)
            return { CheckStatus::toKnow, name, silentOnNoise (job.instrument) };
        if (d <= -140.0)
            return { CheckStatus::passed, name,
                     juce::String ("two instances give the same output") + (trelka::isNoLevel (d) ? ", bit for bit" : "") };
        return { CheckStatus::failed, name,
                 "two instances differ by " + levelText (d) + ": random, time-dependent, or a demo noise" };
    }

    CheckLine blockSizes (const juce::AudioBuffer<float>& noise, const juce::AudioBuffer<float>& o0)
    {
        const juce::String name ("Independent of the block size");
        job.setStatus ("Block sizes...");
        hosts[4].prepare (rate, 1024);
        const auto d = maxDifferenceDb (o0, hosts[4].render (noise, { 1, 17, 64, 333, 1024, 128, 7, 500 }, job));
        if (d <= -100.0 && ! heard)
            return { CheckStatus::toKnow, name, silentOnNoise (job.instrument) };
        if (d <= -100.0)
            return { CheckStatus::passed, name, "blocks of 1 to 1024 samples: " + differenceText (d) };
        return { CheckStatus::failed, name, "blocks of 1 to 1024 samples change the output by " + levelText (d) };
    }

    CheckLine stateRoundTrip (const juce::AudioBuffer<float>& noise, const juce::AudioBuffer<float>& o0)
    {
        const juce::String name ("State round trip");
        job.setStatus ("State...");
        hosts[2].prepare (rate, block);
        const auto d = maxDifferenceDb (o0, hosts[2].render (noise, { block }, job));
        if (d <= -140.0 && ! heard)
            return { CheckStatus::toKnow, name, silentOnNoise (job.instrument) };
        if (d <= -140.0)
            return { CheckStatus::passed, name,
                     juce::String ("the saved state gives the same sound")
                         + (job.savedBackSame ? ", and saves back the same" : ", though it saves back differently") };
        return { CheckStatus::failed, name, "the saved state sounds different: " + levelText (d) };
    }

    CheckLine offline (const juce::AudioBuffer<float>& noise, const juce::AudioBuffer<float>& o0)
    {
        job.setStatus ("Offline rendering...");
        hosts[3].prepare (rate, block);
        const auto d = maxDifferenceDb (o0, hosts[3].render (noise, { block }, job));
        if (d <= -140.0 && ! heard)
            return { CheckStatus::toKnow, "Offline renders the same as real time", silentOnNoise (job.instrument) };
        if (d <= -140.0)
            return { CheckStatus::passed, "Offline renders the same as real time", {} };
        return { CheckStatus::toKnow, "Offline renders differently",
                 "by up to " + levelText (d) + " (often a higher quality on purpose)" };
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

        const auto reported = job.instances[0]->getLatencySamples();
        const auto measured = response.measuredLatency;
        answerDelay = std::max (0, measured >= 0 ? measured : reported);
        if (measured < 0) // silent, or later than the measurement lasts: no latency to compare
            return { CheckStatus::toKnow, name,
                     juce::String (reported) + " reported, but nothing clear arrived within the measurement" };
        if (std::abs (measured - reported) <= 2)
            return { CheckStatus::passed, name,
                     countText (reported, "sample reported", "samples reported") + ", " + juce::String (measured) + " measured" };
        if (measured < reported)
            return { CheckStatus::failed, name,
                     juce::String (reported) + " reported but the sound comes after " + juce::String (measured) + ": the DAW will put it early" };
        return { CheckStatus::toKnow, name,
                 juce::String (reported) + " reported, its peak comes after " + juce::String (measured)
                     + " (a filter's delay, or latency not reported)" };
    }

    // On instance 4: whatever the NaN leaves behind reaches no later check. A second later
    // counts from when its answer comes out: an effect delay of a second puts out the NaN itself
    // a second late, once, and is clean after it.
    CheckLine recovery (const juce::AudioBuffer<float>& o0)
    {
        const juce::String name ("Recovers from a NaN at its input");
        job.setStatus ("NaN and infinity...");
        auto input = makeNoise (static_cast<int> (1.5 * rate) + answerDelay, 0.25, 12);
        for (int c = 0; c < 2; ++c)
        {
            input.setSample (c, 100, std::numeric_limits<float>::quiet_NaN());
            input.setSample (c, 200, std::numeric_limits<float>::infinity());
        }
        hosts[4].prepare (rate, block);
        const auto output = hosts[4].render (input, { block }, job);
        const auto second = static_cast<int> (rate) + answerDelay;
        if (! allFinite (output, second))
            return { CheckStatus::failed, name, "still NaN or infinite a second later: it must be reloaded" };

        // Finite is not enough: a plug-in stuck at a constant far above what it gives on the same
        // noise has not recovered either.
        const auto peakDb = peakLevelDb (output, second);
        const auto referenceDb = peakLevelDb (o0, 0);
        if (peakDb > referenceDb + 20.0)
            return { CheckStatus::failed, name,
                     "finite a second later but stuck at " + levelText (peakDb) + ", against "
                         + levelText (referenceDb) + " on plain noise: it must be reloaded" };

        // Silence a second later shows no recovery: either nothing ever comes out, or its sound
        // comes later than the input lasts, or the NaN left it mute.
        if (! heardIn (output, input, second))
        {
            if (! heard)
                return { CheckStatus::toKnow, name, silentOnNoise (job.instrument) };
            if (heardIn (o0, input, second, input.getNumSamples()))
                return { CheckStatus::toKnow, name, "silent a second later, where plain noise comes through: the NaN may have muted it" };
            return { CheckStatus::toKnow, name, "no signal came out from 1 to 1.5 s, so its recovery was not seen" };
        }
        return { CheckStatus::passed, name, "clean again a second later" };
    }

    // The tiny signal's output cannot show denormals that never reach it: its path must carry
    // plain noise within the same time.
    CheckLine denormals (const juce::AudioBuffer<float>& o0, const juce::AudioBuffer<float>& noise)
    {
        const juce::String name ("Denormals");
        job.setStatus ("Denormals...");
        const auto loud = makeNoise (static_cast<int> (0.5 * rate), 0.25, 13);
        auto tiny = makeNoise (static_cast<int> (1.25 * rate), 1.0e-30, 14);
        const auto fadeEnd = static_cast<int> (0.25 * rate);
        for (int c = 0; c < 2; ++c)
            tiny.clear (c, fadeEnd, tiny.getNumSamples() - fadeEnd);

        hosts[1].prepare (rate, block);
        std::vector<double> loudTimes, tinyTimes;
        auto count = 0;
        {
            const ScopedDenormalsAllowed denormalsAllowed;
            hosts[1].render (loud, { block }, job, &loudTimes);
            hosts[1].prepare (rate, block);
            count = countDenormals (hosts[1].render (tiny, { block }, job, &tinyTimes));
        }

        const auto loudSum = std::accumulate (loudTimes.begin(), loudTimes.end(), 0.0);
        const auto ratio = loudSum == 0.0 || tinyTimes.empty() ? 1.0 : mean (tinyTimes) / mean (loudTimes);
        if (ratio > 4.0)
            return { CheckStatus::failed, name, "a tiny input makes it " + juce::String (ratio, 1) + " times slower" };
        if (count > 0)
            return { CheckStatus::toKnow, name,
                     countText (count, "denormal sample comes out", "denormal samples come out") + " as a tiny signal fades" };
        if (! heard)
            return { CheckStatus::toKnow, name, silentOnNoise (job.instrument) };
        if (! heardIn (o0, noise, 0, tiny.getNumSamples()))
            return { CheckStatus::toKnow, name, "no signal came out within 1.25 s, so no denormal could show" };
        return { CheckStatus::passed, name, "none out, and no slower (" + juce::String (ratio, 1) + "x)" };
    }

    // Checks 10 and 11 share instance 1 prepared at blocks of 64 and the test sine.
    void smoothParametersAndBypass()
    {
        hosts[1].prepare (rate, 64);
        auto& instance = *job.instances[1];
        auto* bypass = instance.getBypassParameter();

        auto tested = 0, untested = 0, unheard = 0;
        juce::StringArray clicks;
        for (auto* parameter : instance.getParameters())
        {
            if (parameter == bypass || ! parameter->isAutomatable())
                continue;
            if (tested == 24)
            {
                ++untested;
                continue;
            }
            ++tested;
            job.setStatus ("Parameter " + parameter->getName (40) + "...");
            const auto value = parameter->getValue();
            const auto click = jumpClickDb (*parameter, value < 0.5f ? value + 0.4f : value - 0.4f);
            if (! click.has_value())
                ++unheard;
            else if (*click > 12.0)
                clicks.add (parameter->getName (24)
                            + (parameter->isDiscrete() || parameter->isBoolean() ? " (a switch)" : "")
                            + " +" + integerText (*click) + " dB");
        }

        const juce::String smooth ("Smooth parameters");
        if (tested == 0)
            lines.push_back ({ CheckStatus::notApplicable, smooth, "no automatable parameter" });
        else if (clicks.isEmpty() && unheard > 0)
            lines.push_back ({ CheckStatus::toKnow, smooth,
                               ! heard ? silentOnNoise (job.instrument)
                                       : "no signal came out around " + (unheard == tested ? juce::String ("the jumps")
                                                                                           : juce::String (unheard) + " of " + juce::String (tested) + " jumps")
                                             + ", so no click could show" });
        else if (clicks.isEmpty())
            lines.push_back ({ CheckStatus::passed, smooth,
                               countText (tested, "parameter jumps without a click", "parameters jump without a click")
                                   + (untested > 0 ? " (" + juce::String (untested) + " more not tested)" : juce::String()) });
        else
            lines.push_back ({ CheckStatus::failed, smooth,
                               juce::String (clicks.size()) + " of " + juce::String (tested) + " "
                                   + agreeing (clicks.size(), "clicks when it jumps", "click when they jump") + ": "
                                   + clicks.joinIntoString (", ") });

        const juce::String bypassName ("Click-free bypass");
        if (bypass == nullptr)
        {
            lines.push_back ({ CheckStatus::notApplicable, bypassName, "no bypass parameter of its own" });
            return;
        }
        job.setStatus ("Bypass...");
        const auto click = jumpClickDb (*bypass, bypass->getValue() < 0.5f ? 1.0f : 0.0f);
        if (! click.has_value())
            lines.push_back ({ CheckStatus::toKnow, bypassName,
                               ! heard ? silentOnNoise (job.instrument) : juce::String ("no signal came out around the switch, so no click could show") });
        else if (*click > 12.0)
            lines.push_back ({ CheckStatus::failed, bypassName, "its bypass clicks: +" + integerText (*click) + " dB" });
        else
            lines.push_back ({ CheckStatus::passed, bypassName, {} });
    }

    // The click a sudden jump of one of instance 1's parameters makes in a 997 Hz sine; none when
    // the output around the jump holds no signal, where no click could show.
    std::optional<double> jumpClickDb (juce::AudioProcessorParameter& parameter, float target)
    {
        auto& instance = *job.instances[1];
        const auto old = parameter.getValue();
        const auto jump = static_cast<int> (0.15 * rate);
        // The click comes out the plug-in's latency after the jump: the sine runs on long enough
        // for the whole after-jump window to follow it.
        const auto length = static_cast<int> (0.3 * rate) + juce::jmax (0, instance.getLatencySamples());
        juce::AudioBuffer<float> sine (2, length);
        for (int i = 0; i < length; ++i)
        {
            const auto value = static_cast<float> (0.25 * std::sin (juce::MathConstants<double>::twoPi * trelka::testSineHz * i / rate));
            sine.setSample (0, i, value);
            sine.setSample (1, i, value);
        }

        const auto setValue = [this, &parameter] (float value)
        {
            const PluginCallWatch::Call call (&job.calls);
            parameter.setValue (value);
        };
        const auto first = hosts[1].render (part (sine, 0, jump), { 64 }, job);
        setValue (target);
        const auto second = hosts[1].render (part (sine, jump, length), { 64 }, job);
        setValue (old);
        juce::AudioBuffer<float> silence (2, static_cast<int> (0.1 * rate));
        silence.clear();
        hosts[1].render (silence, { 64 }, job);

        juce::AudioBuffer<float> joined (2, length);
        for (int c = 0; c < 2; ++c)
        {
            joined.copyFrom (c, 0, first, c, 0, jump);
            joined.copyFrom (c, jump, second, c, 0, length - jump);
        }
        // The span clickLevelDb looks at: 60 ms before the jump to 90 ms after it.
        const auto at = jump + juce::jmax (0, instance.getLatencySamples());
        const auto ms = static_cast<int> (0.001 * rate);
        if (! holdsSignal (peakLevelDb (joined, at - 60 * ms, at + 90 * ms), peakLevelDb (sine, 0)))
            return std::nullopt;
        return clickLevelDb (joined, at, rate);
    }

    InspectionJob& job;
    const double rate;
    const int block;
    Host hosts[checkInstances];
    std::vector<CheckLine> lines;
    bool heard = false; // instance 0's output of plain noise holds signal
    int answerDelay = 0; // samples from an input to the plug-in's answer: measured, else reported
};
} // namespace

std::vector<CheckLine> runChecks (InspectionJob& job)
{
    return Checks (job).run();
}
} // namespace trelka::plugin

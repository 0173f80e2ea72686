#pragma once

#include "engine/Device.h"
#include "engine/StimulusRender.h"

#include <functional>
#include <vector>

namespace trelka
{
// A steady stimulus reads the same however long it has played, once the device has forgotten how
// it began. A device with memory (a reverb, a delay with its echoes fed back) rings with that
// beginning for its ring-out: each ring-out more takes what is left of it another 60 dB down,
// from a level that may be far above the figure read (a THD+N at the float noise). So its
// reading is taken after the settle the measurement asks or the ring-out, whichever is longer,
// and again a ring-out later, and so on, until two readings in a row agree.

// Two readings agree when each of their figures (dB) lies within this of the other's, or both
// lie under -125 dB re the tones (see figuresAgree). A start still ringing moves a figure by tens
// of dB from one ring-out to the next; a settled one only by its own noise.
inline constexpr double settledWithinDb = 1.0;

// The longest settle a reading is given, s: four ring-outs at the longest the bench learns
// take a start as loud as its tail 240 dB down. A reading that still moves then is moved by
// something else (a modulation, a noise of its own), and the device is told.
inline constexpr double longestSettleSeconds = 40.0;

// Where a reading is taken, in samples of settle: first, then every step after it up to last.
// compare is false where one reading holds without a second: a device without memory, or a
// settle that already spans three ring-outs (180 dB of its fall).
struct SettleSteps
{
    int first = 0;
    int step = 0;
    int last = 0;
    bool compare = false;
};

// Settles are whole multiples of `quantum` samples (a multitone reads whole periods).
SettleSteps settleSteps (double sampleRate, double ownSeconds, double ringOutSeconds, int quantum);

// Whether two readings' figures agree (see settledWithinDb).
bool figuresAgree (const std::vector<double>& earlier, const std::vector<double>& later);

// The first buffer's samples and then the second's, in the channels both have.
juce::AudioBuffer<float> followedBy (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second);

// A reading and the settle, in samples, it was taken after.
template <typename Reading>
struct Settled
{
    Reading reading {};
    int settle = 0;
};

// Plays the stimulus (`stimulus (n)` makes its first n samples at sampleRate, the same samples
// whatever n) through the device and reads the block of blockLength samples after the settle,
// and for a device with memory again after longer ones until two readings in a row agree;
// returns the last reading taken and its settle. A reading still changing at the longest settle
// is told to the device. `read (output, start)` reads the block that starts at `start` of a
// rendered output; `figures` gives the levels compared.
template <typename Reading>
Settled<Reading> readSettled (Device& device, double sampleRate, double ownSeconds, int blockLength, int quantum,
                     const std::function<std::vector<double> (int length)>& stimulus,
                     const std::function<Reading (const juce::AudioBuffer<float>& output, int start)>& read,
                     const std::function<std::vector<double> (const Reading&)>& figures)
{
    const auto steps = settleSteps (sampleRate, ownSeconds, device.ringOutSeconds(), quantum);
    if (! steps.compare)
        return { read (renderStimulus (device, stimulus (steps.first + blockLength)), steps.first), steps.first };

    // A render from rest reads every settle it spans: the first two, then as many more as were
    // read before. A device that carries a render on plays on from the last one instead, a settle
    // at a time: the same readings, without playing their start again.
    const auto playsOn = device.rendersOn();
    std::vector<double> before;
    Settled<Reading> latest;
    juce::AudioBuffer<float> output;
    auto settle = steps.first;
    for (int readings = 0; settle <= steps.last;)
    {
        const auto more = std::max (2, readings);
        const auto end = playsOn && readings > 0 ? settle : std::min (steps.last, settle + (more - 1) * steps.step);
        if (playsOn && readings > 0)
            output = followedBy (output, renderStimulusOn (device, stimulus (end + blockLength), output.getNumSamples()));
        else
            output = renderStimulus (device, stimulus (end + blockLength));
        for (; settle <= end; settle += steps.step)
        {
            latest = { read (output, settle), settle };
            ++readings;
            auto now = figures (latest.reading);
            if (! before.empty() && figuresAgree (before, now))
                return latest;
            before = std::move (now);
        }
    }
    device.readingStillChanging ((settle - steps.step) / sampleRate);
    return latest;
}
} // namespace trelka

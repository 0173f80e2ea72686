#pragma once

#include "engine/JobControl.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace trelka
{
// What a measurement renders through: a hosted plug-in, the identity, a wrapper around another
// device, a recorder. Driven by one worker thread at a time; no locks.
class Device
{
public:
    virtual ~Device() = default;

    virtual double sampleRate() const = 0;
    virtual int blockSize() const = 0;
    virtual int numChannels() const { return 2; }
    virtual int latencySamples() const = 0;

    // The output for the input followed by the output for extraTail samples of silence:
    // input.getNumSamples() + max(0, extraTail) samples. May throw Cancelled.
    virtual juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) = 0;

    virtual bool prepare (double newSampleRate, int newBlockSize);

    // Whether renderOn carries the last render on: a device that brings itself to rest before
    // each render, and has no latency to take off (there would be a latency's silence between
    // the two parts).
    virtual bool rendersOn() { return false; }

    // The output for more input played straight on after the last render's, the device not
    // brought to rest in between: a chain of renders that reads as one render of all their inputs,
    // without playing its start again. As long as the input. Only where rendersOn() says so; a
    // device that cannot renders the input from rest. May throw Cancelled.
    virtual juce::AudioBuffer<float> renderOn (const juce::AudioBuffer<float>& input) { return render (input, 0); }

    // How long the output goes on, once the input stops, before it has fallen 60 dB below the
    // loudest of what came after the input: what a change of the input needs before the output
    // can be read as steady, and each further ring-out another 60 dB. 0 for a device without
    // memory. A device may render to find it out (and throw Cancelled) the first time it is asked.
    virtual double ringOutSeconds() { return 0.0; }

    // How long after its reported latency the device's answer to a sound first comes out: an
    // effect delay without its dry signal answers a whole delay late, and reports no latency. 0
    // for a device that answers at once. Found out like the ring-out.
    virtual double arrivalSeconds() { return 0.0; }

    // The settle a measurement gives this device: its own choice, but never less than the
    // device's ring-out, so that what comes out is the answer to the stimulus now playing.
    double settleAtLeast (double seconds);

    // Told by a measurement whose reading still moved after the longest settle it gives, this
    // long: a device that keeps what it found out about itself keeps this too, so that the
    // figures say so. Nothing by default.
    virtual void readingStillChanging (double settledSeconds) { juce::ignoreUnused (settledSeconds); }

    // Whether the device's answer to one steady input moves over time by itself (a tremolo, an
    // auto-panner): every reading of it is one moment's. Found out like the ring-out; false for
    // a device that answers the same input the same way at any time.
    virtual bool movesOverTime() { return false; }

    // The output with the reported latency removed, as long as the input.
    juce::AudioBuffer<float> renderAligned (const juce::AudioBuffer<float>& input);

    // The output with the reported latency and the arrival removed, as long as the input: each
    // output sample beside the input sample it answers, for measurements that compare the two
    // sample for sample (a gain over time, a transfer curve).
    juce::AudioBuffer<float> renderAlignedToArrival (const juce::AudioBuffer<float>& input);

    // The job whose cancellation this device obeys; null never cancels.
    const JobControl* job = nullptr;

protected:
    // Devices that render in blocks call this before each block, never inside one.
    void throwIfCancelled() const;

private:
    juce::AudioBuffer<float> renderShifted (const juce::AudioBuffer<float>& input, int shift);
};
} // namespace trelka

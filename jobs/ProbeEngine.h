#pragma once

#include "engine/ProbeMeasurements.h"
#include "engine/SampleRates.h"
#include "jobs/WorkerThread.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace trelka::plugin
{
// Shared by every probe engine of the process (several instances of the bench in one host):
// the number of sends started in any mode but LOOP, and the host time in samples of the last
// send's first block (-1 when the host gave none).
extern std::atomic<int> probeSendCounter;
extern std::atomic<juce::int64> probeSendTime;

/*  The probe mode. An instance before the device under test sends the probe sequence (SEND); an
    instance after it hears through probeSendCounter that a send started and records it (RETURN);
    one instance can send and record itself through an external loop (LOOP); a file rendered
    elsewhere can be decoded too. The audio thread only copies into and out of preallocated
    buffers; the thread "Trelka probe" builds sequences, decodes and publishes outcomes.
*/
class ProbeEngine
{
public:
    enum Mode
    {
        send = 0,
        receive = 1, // RETURN
        loop = 2,
        file = 3     // sends like SEND; files arrive through analyseFile
    };

    // Published behind a shared pointer and never changed afterwards.
    struct Outcome
    {
        trelka::ProbeResult result;
        juce::String name;          // "LOOP", "RETURN" or the decoded file's name
        bool latencyKnown = false;  // the sequence was found and the times were known
        double latencySamples = 0.0;
        double sampleRate = defaultSampleRate;
        int id = 0;
    };

    ProbeEngine();
    ~ProbeEngine();

    // The stream's rate; the thread prepares a sequence for it when it finds the engine idle.
    void setSampleRate (double rate);

    // Audio thread, at the start of the block, before anything touched it; hostTime is the host's
    // position in samples of the block's first sample, or -1.
    void listenBlock (const juce::AudioBuffer<float>& buffer, juce::int64 hostTime) noexcept;

    // Audio thread, at the end of the block, after the output level.
    void sendBlock (juce::AudioBuffer<float>& buffer) noexcept;

    // Message thread. Each refusal fills `error` and returns false.
    bool play (juce::String& error);
    bool listen (juce::String& error);
    bool saveSequence (const juce::File& destination, juce::String& error);
    bool analyseFile (const juce::File& rendered, juce::String& error);

    // The last decoding: a file that could not be read leaves it as it was.
    std::shared_ptr<const Outcome> getOutcome() const;
    // What the engine does now; when idle, why the last file handed over was not decoded, until
    // the next request.
    juce::String getStatus() const;
    double sequenceSeconds() const;

    // Written from the "qmode" setting; read by the audio thread.
    std::atomic<int> mode { send };

private:
    struct Prepared;
    struct State;

    // Fills `error` when a play or listen request cannot be taken now.
    bool refusesRequest (juce::String& error) const;

    std::shared_ptr<State> state;
    WorkerThread thread;

    // The audio thread's own.
    juce::int64 blockTime = -1;
    int seenCounter;

    JUCE_DECLARE_NON_COPYABLE (ProbeEngine)
};
} // namespace trelka::plugin

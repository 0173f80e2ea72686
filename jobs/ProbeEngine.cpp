/*
 * Sends a test sequence through the audio path, records what comes back and decodes it. The probe
 * thread builds the sequence for the current rate; the audio thread plays it in sendBlock and
 * records in listenBlock; the probe thread then decodes the full capture, or a file handed over by
 * analyseFile, and publishes an Outcome. The threads meet in State: atomics carry positions,
 * requests and flags to and from the audio thread, while two locks guard the pending file and the
 * results, which the audio thread does not touch. Engines notice each other's sends through two
 * global atomics.
 */
#include "jobs/ProbeEngine.h"

#include "engine/AudioFile.h"
#include "engine/ProbeDecoder.h"
#include "engine/ProbeFile.h"
#include "engine/ProbeSequence.h"
#include "engine/SampleRates.h"
#include "platform/ThreadContract.h"

#include <cmath>
#include <utility>
#include <vector>

namespace trelka::plugin
{
// Shared by the engines in the process: a value other than the one an engine last saw tells it
// that another has begun to send.
std::atomic<int> probeSendCounter { 0 };
std::atomic<juce::int64> probeSendTime { -1 };

namespace
{
// Rates this close share a sequence: 48000.3 Hz uses the one for 48000 Hz, while 44100 Hz needs
// another.
constexpr double sameRateHz = 0.5;

juce::String seconds (double value)
{
    return juce::String (value, 1);
}
} // namespace

// A sequence for one rate with the buffer its recordings go into. Never freed before the
// engine, so a pointer the audio thread has read stays valid.
struct ProbeEngine::Prepared
{
    // The capture is four seconds longer than the sequence, 192000 samples at 48 kHz, so that a
    // return arriving late still fits.
    Prepared (double rate, const trelka::JobControl& job)
        : sequence (trelka::buildProbeSequence (rate, &job)),
          capture (2, sequence.audio.getNumSamples() + static_cast<int> (std::ceil (4.0 * rate)))
    {
        capture.clear();
    }

    double rate() const noexcept { return sequence.sampleRate; }
    int length() const noexcept { return sequence.audio.getNumSamples(); }

    trelka::ProbeSequence sequence;
    juce::AudioBuffer<float> capture;
};

// Everything the probe thread touches, shared with it.
struct ProbeEngine::State final : WorkerThread::State, trelka::JobControl
{
    // Building a sequence takes long on a busy machine; an engine being destroyed stops it
    // rather than leave its thread computing past the stop time-out (and the process's end).
    bool isCancelled() const override { return threadShouldExit(); }

    void step() override
    {
        prepareSequence();
        decodeCapture();
        decodeFile();
    }

    // Nothing sending, recording, requested, pending or being decoded.
    bool idle() const noexcept
    {
        return sendPosition.load() < 0 && recordPosition.load() < 0 && ! playRequested.load()
            && ! listenRequested.load() && ! decodePending.load() && ! busy.load();
    }

    void prepareSequence()
    {
        const auto rate = sampleRate.load();
        const auto* now = current.load();
        if (rate <= 0.0 || (now != nullptr && std::abs (now->rate() - rate) <= sameRateHz) || ! idle())
            return;

        try
        {
            // The pointer goes into current only once the object is complete, so the audio thread
            // cannot meet a half-built sequence. If the build throws, current keeps its former
            // value. Growing the vector moves the owning pointers, not the objects.
            prepared.push_back (std::make_unique<Prepared> (rate, *this));
            current = prepared.back().get();
        }
        catch (const std::exception&)
        {
            // Tried again at the next wake-up.
        }
    }

    void decodeCapture()
    {
        if (! decodePending.load())
            return;
        // busy is raised before decodePending falls. The other way round, there would be a moment
        // with both false, in which listenBlock could start a new recording over the capture about
        // to be decoded.
        busy = true;
        decodePending = false;

        // The capture belongs to the sequence its recording started with, current or not.
        const auto* recorded = recording.load();
        // In loop mode sending and recording start in the same block, so no clock times are
        // needed. Otherwise both must have been set; -1 means not yet.
        const auto timesKnown = captureMode.load() == loop
                             || (listenStartTime.load() >= 0 && probeSendTime.load() >= 0);
        try
        {
            auto result = trelka::decodeProbeCapture (recorded->sequence, recorded->capture);
            // How much later the sequence lies in the capture than in the original. For a return,
            // the gap between the two start times is added: a recording begun 1000 samples before
            // the send gives -1000, an offset of 1480 is added, and the latency is 480.
            const auto offset = static_cast<double> (result.wholeStart - recorded->sequence.syncStart);
            if (captureMode.load() == loop)
                publish (std::move (result), "LOOP", true, offset, recorded->rate());
            else
                publish (std::move (result), "RETURN", timesKnown,
                         static_cast<double> (listenStartTime.load() - probeSendTime.load()) + offset,
                         recorded->rate());
        }
        catch (const std::exception& e)
        {
            publishFailure (captureMode.load() == loop ? "LOOP" : "RETURN", e.what(), recorded->rate());
        }
        busy = false;
    }

    void decodeFile()
    {
        juce::File taken;
        {
            // The lock covers only the swap, so handing over a file does not wait for a decode.
            // The swap leaves pendingFile empty, so a request is taken once.
            const juce::ScopedLock sl (fileLock);
            std::swap (taken, pendingFile);
        }
        if (taken == juce::File())
            return;

        busy = true;
        const auto name = taken.getFileName();
        juce::String refused;
        try
        {
            // A file at another rate gets a sequence of its own; the current one stays. The
            // sequence is chosen from the file's rate before its audio is read, which it bounds.
            std::unique_ptr<Prepared> own;
            const Prepared* used = nullptr;
            const auto sequenceFor = [&] (double fileRate) -> const trelka::ProbeSequence&
            {
                used = current.load();
                if (used == nullptr || std::abs (used->rate() - fileRate) > sameRateHz)
                {
                    own = std::make_unique<Prepared> (fileRate, *this);
                    used = own.get();
                }
                return used->sequence;
            };

            juce::AudioBuffer<float> audio;
            double rate = defaultSampleRate;
            juce::String error;
            if (! trelka::readProbeFile (taken, sequenceFor, audio, rate, error))
            {
                refused = error;
            }
            else
            {
                // This relies on readProbeFile having called sequenceFor, which set used. When the
                // sequence was made for this file, own keeps it alive until the decode ends.
                const auto& sequence = used->sequence;
                auto result = trelka::decodeProbeCapture (sequence, audio, trelka::ProbeSource::file);
                const auto found = result.found;
                // A file has no start times to compare, so its latency is the shift within the
                // file alone; with nothing found it is 0 and marked unknown.
                const auto latency = found ? static_cast<double> (result.wholeStart - sequence.syncStart) : 0.0;
                publish (std::move (result), name, found, latency, rate);
            }
        }
        catch (const std::exception& e)
        {
            refused = name + ": " + e.what();
        }
        busy = false;
        // Told once the engine takes requests again: a user who reads it may hand over the next.
        if (refused.isNotEmpty())
            refuse (refused);
    }

    // A file that was never decoded leaves the last outcome as it was: its reason stands in the
    // status until the next request.
    void refuse (const juce::String& reason)
    {
        const juce::ScopedLock sl (resultLock);
        refusal = reason;
    }

    juce::String takeRefusal()
    {
        const juce::ScopedLock sl (resultLock);
        return std::exchange (refusal, {});
    }

    void publish (trelka::ProbeResult result, const juce::String& name, bool timesKnown, double latency, double rate)
    {
        auto outcome = std::make_shared<Outcome>();
        // found has to be read here, before the next line moves result away.
        outcome->latencyKnown = timesKnown && result.found;
        outcome->result = std::move (result);
        outcome->name = name;
        outcome->latencySamples = latency;
        outcome->sampleRate = rate;

        const juce::ScopedLock sl (resultLock);
        // Numbered under the lock, so a new outcome can be told from the last even when its name
        // and figures are the same. It is not changed after this, and a reader still holding the
        // former one keeps it alive.
        outcome->id = ++id;
        published = std::move (outcome);
        refusal.clear();
    }

    void publishFailure (const juce::String& name, const juce::String& message, double rate)
    {
        trelka::ProbeResult failed;
        failed.message = message;
        publish (std::move (failed), name, false, 0.0, rate);
    }

    std::atomic<Prepared*> current { nullptr };
    std::vector<std::unique_ptr<Prepared>> prepared;
    std::atomic<double> sampleRate { 0.0 };
    // In both positions -1 means not running; otherwise it is the next sample to send or to
    // record.
    std::atomic<int> sendPosition { -1 };
    std::atomic<int> recordPosition { -1 };
    std::atomic<bool> playRequested { false }, listenRequested { false };
    std::atomic<bool> decodePending { false };
    std::atomic<bool> busy { false };
    std::atomic<juce::int64> listenStartTime { -1 };
    // The mode the recording started in, kept so that the decode does not depend on a mode changed
    // meanwhile.
    std::atomic<int> captureMode { send };

    // What a send or a recording started with: it keeps its sequence until it ends, even when
    // a newer one becomes current meanwhile.
    std::atomic<Prepared*> sending { nullptr };
    std::atomic<Prepared*> recording { nullptr };

    juce::CriticalSection fileLock;
    juce::File pendingFile;

    juce::CriticalSection resultLock;
    std::shared_ptr<const Outcome> published;
    int id = 0;
    juce::String refusal; // why the last file handed over was not decoded
};

// Starting from the present counter keeps a new engine from reacting to a send that began before
// it existed.
ProbeEngine::ProbeEngine()
    : state (std::make_shared<State>()),
      thread ("Trelka probe", 40, 10000, state),
      seenCounter (probeSendCounter.load())
{
}

ProbeEngine::~ProbeEngine()
{
    thread.stop();
}

void ProbeEngine::setSampleRate (double rate)
{
    state->sampleRate = rate;
}

// Call this before sendBlock for the same block: it sets blockTime, turns a play request into a
// send position, and has to record the input before sendBlock replaces a shared buffer.
void ProbeEngine::listenBlock (const juce::AudioBuffer<float>& buffer, juce::int64 hostTime) noexcept
{
    auto& s = *state;
    blockTime = hostTime;
    auto* now = s.current.load();
    if (now == nullptr)
        return;

    const auto canStart = s.recordPosition.load() < 0 && ! s.decodePending.load() && ! s.busy.load();

    // Another engine has started sending.
    auto counterMoved = false;
    // The counter is noted even when no recording can start. A send that begins while this engine
    // is occupied is passed over, not recorded from its middle later.
    if (const auto counter = probeSendCounter.load(); counter != seenCounter)
    {
        seenCounter = counter;
        counterMoved = true;
    }

    const auto listenWanted = s.listenRequested.exchange (false);
    const auto playWanted = s.playRequested.exchange (false);
    if (playWanted)
    {
        // The sequence is stored before the position, because readers take a position of 0 or more
        // as proof that sending is set. The recording below follows the same order.
        s.sending = now;
        s.sendPosition = 0; // sending starts in this block's sendBlock
    }

    const auto currentMode = mode.load();
    // A recording starts when another engine sends and this one is in receive mode, when the user
    // asked to listen, or when this engine plays in loop mode.
    if (canStart && ((counterMoved && currentMode == receive) || listenWanted || (playWanted && currentMode == loop)))
    {
        s.captureMode = currentMode;
        s.listenStartTime = blockTime;
        s.recording = now;
        s.recordPosition = 0;
    }

    const auto position = s.recordPosition.load();
    if (position < 0)
        return;

    auto& capture = s.recording.load()->capture;
    // The last block is cut to the space left: with 100 samples free, a block of 256 gives 100.
    const auto count = juce::jmin (buffer.getNumSamples(), capture.getNumSamples() - position);
    const auto channels = buffer.getNumChannels();
    for (int c = 0; c < 2; ++c)
    {
        // Silence has to be written too, since the capture still holds the previous recording. A
        // mono input fills both channels.
        if (channels == 0 || buffer.hasBeenCleared())
            capture.clear (c, position, count);
        else
            capture.copyFrom (c, position, buffer, juce::jmin (c, channels - 1), 0, count);
    }

    if (position + count < capture.getNumSamples())
    {
        s.recordPosition = position + count;
    }
    else
    {
        // Raised before the position is reset, so that idle() cannot be true while a full capture
        // still waits for its decode.
        s.decodePending = true;
        s.recordPosition = -1;
    }
}

void ProbeEngine::sendBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    auto& s = *state;
    if (s.current.load() == nullptr)
        return;

    const auto position = s.sendPosition.load();
    if (position < 0)
    {
        // The RETURN instance outputs silence while it records.
        if (s.recordPosition.load() >= 0 && s.captureMode.load() == receive)
            buffer.clear();
        return;
    }

    // Only the first block announces the send, and loop mode does not, so other engines stay out
    // of it. The time is stored before the counter moves, so an engine that sees the new count
    // also finds its time.
    if (position == 0 && mode.load() != loop)
    {
        probeSendTime = blockTime;
        seenCounter = ++probeSendCounter; // the engine does not trigger itself
    }

    const auto& audio = s.sending.load()->sequence.audio;
    const auto length = audio.getNumSamples();
    // With 104 samples left and a block of 256, 104 are copied and the other 152 stay silent from
    // the clear; the position then passes the length and becomes -1.
    const auto count = juce::jmin (length - position, buffer.getNumSamples());
    buffer.clear();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, audio, juce::jmin (c, 1), position, count);

    const auto next = position + buffer.getNumSamples();
    s.sendPosition = next >= length ? -1 : next;
}

bool ProbeEngine::refusesRequest (juce::String& error) const
{
    const auto& s = *state;
    if (s.current.load() == nullptr)
    {
        error = "the sequence is still being made";
        return true;
    }
    if (! s.idle())
    {
        error = "the probe is busy";
        return true;
    }
    return false;
}

bool ProbeEngine::play (juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    if (refusesRequest (error))
        return false;
    // Drops an old refusal, which getStatus would otherwise show in place of this request's
    // progress.
    state->takeRefusal();
    state->playRequested = true;
    return true;
}

bool ProbeEngine::listen (juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    if (refusesRequest (error))
        return false;
    state->takeRefusal();
    state->listenRequested = true;
    return true;
}

bool ProbeEngine::saveSequence (const juce::File& destination, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    // No idle check is needed: a finished sequence is not altered, and it lives as long as the
    // engine, so it can be written during a send.
    const auto* now = state->current.load();
    if (now == nullptr)
    {
        error = "the sequence is still being made";
        return false;
    }
    if (! trelka::writeWavFile (destination, now->sequence.audio, now->rate()))
    {
        error = "cannot write " + destination.getFullPathName();
        return false;
    }
    return true;
}

bool ProbeEngine::analyseFile (const juce::File& rendered, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    if (! rendered.existsAsFile())
    {
        error = "no such file";
        return false;
    }
    // Only a running decode refuses a file. A send or a recording may go on meanwhile, and no
    // current sequence is needed, as decodeFile can make its own.
    if (state->busy.load())
    {
        error = "the probe is busy";
        return false;
    }
    state->takeRefusal();
    {
        const juce::ScopedLock sl (state->fileLock);
        state->pendingFile = rendered;
    }
    state->wake();
    return true;
}

std::shared_ptr<const ProbeEngine::Outcome> ProbeEngine::getOutcome() const
{
    const juce::ScopedLock sl (state->resultLock);
    return state->published;
}

juce::String ProbeEngine::getStatus() const
{
    const auto& s = *state;
    // Set only while nothing else goes on, and cleared by the next request.
    {
        const juce::ScopedLock sl (s.resultLock);
        if (s.refusal.isNotEmpty())
            return s.refusal;
    }
    const auto* now = s.current.load();
    if (now == nullptr)
        return "Making the sequence...";

    // The position is read once, so the value tested is the value shown: 24000 samples at 48 kHz
    // read as 0.5.
    if (const auto position = s.sendPosition.load(); position >= 0)
    {
        const auto* sent = s.sending.load();
        return "Sending " + seconds (position / sent->rate()) + " / " + seconds (sent->length() / sent->rate()) + " s";
    }
    if (const auto position = s.recordPosition.load(); position >= 0)
    {
        const auto* recorded = s.recording.load();
        return "Listening " + seconds (position / recorded->rate()) + " / "
             + seconds (recorded->capture.getNumSamples() / recorded->rate()) + " s";
    }
    // listenBlock takes these requests, so they stay set for as long as the host delivers no
    // audio.
    if (s.playRequested.load() || s.listenRequested.load())
        return "Waiting for audio (is the DAW playing?)";
    if (s.decodePending.load() || s.busy.load())
        return "Decoding...";
    return {};
}

double ProbeEngine::sequenceSeconds() const
{
    const auto* now = state->current.load();
    return now != nullptr ? now->length() / now->rate() : 0.0;
}
} // namespace trelka::plugin

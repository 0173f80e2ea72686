#include "processor/ProgramLoader.h"

#include "engine/AudioFile.h"
#include "engine/NonFinite.h"
#include "engine/RateText.h"
#include "engine/SampleRates.h"
#include "platform/ThreadContract.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace trelka::plugin
{
std::shared_ptr<ProgramAudio> readProgramAudio (const juce::File& file, double rate, juce::String& error)
{
    // Only the kept part is ever decoded: a file of several hours costs no more than a minute.
    juce::AudioBuffer<float> source;
    trelka::AudioFileFacts facts;
    const auto kept = [] (double fileRate) { return static_cast<juce::int64> (std::floor (programSeconds * fileRate)); };
    if (! trelka::readAudioFile (file, kept, trelka::AudioFormats::offered, source, facts, error))
        return nullptr;
    if (source.getNumSamples() == 0 || source.getNumChannels() == 0)
    {
        error = file.getFileName() + " is empty";
        return nullptr;
    }
    // Nothing played from it would give a figure: the file is said to be at fault, where.
    if (const auto bad = trelka::firstNonFinite (source); bad.found)
    {
        error = file.getFileName() + " holds " + trelka::nonFiniteText (bad, facts.sampleRate);
        return nullptr;
    }

    auto program = std::make_shared<ProgramAudio>();
    program->file = file;
    program->fileSampleRate = facts.sampleRate;
    program->fileChannels = facts.channels;
    program->sampleRate = rate;
    program->truncated = facts.truncated;
    try
    {
        program->audio = convertProgramRate (source, facts.sampleRate, rate);
    }
    catch (const std::runtime_error& e)
    {
        error = "cannot convert " + file.getFileName() + " from " + trelka::rateText (facts.sampleRate) + " to " + trelka::rateText (rate)
              + ": " + e.what();
        return nullptr;
    }
    return program;
}

struct ProgramLoader::State final : WorkerThread::State
{
    void step() override
    {
        Read read;
        double rate = 0.0;
        {
            const juce::ScopedLock hold (lock);
            if (asked == started)
                return;
            started = asked;
            read.request = asked;
            read.file = file;
            rate = sampleRate;
        }

        try
        {
            read.program = readProgramAudio (read.file, rate, read.error);
        }
        catch (const std::bad_alloc&)
        {
            read.error = "not enough memory for " + read.file.getFileName();
        }

        {
            const juce::ScopedLock hold (lock);
            if (read.request != asked)
                return; // a newer request follows: this read is of no use
            done = std::move (read);
        }
        const juce::ScopedLock hold (finishedLock);
        if (finished != nullptr)
            finished();
    }

    mutable juce::CriticalSection lock;
    int asked = 0;   // the newest request
    int started = 0; // the newest request whose read began
    int taken = 0;   // the request whose read was taken last
    juce::File file;
    double sampleRate = defaultSampleRate;
    std::optional<Read> done;

    // Cleared before the loader stops, so an abandoned thread calls nobody.
    juce::CriticalSection finishedLock;
    std::function<void()> finished;
};

// A read cannot be stopped half-way; a loader destroyed meanwhile leaves it to end on its own
// after a second (its thread and state are abandoned, and call nobody).
ProgramLoader::ProgramLoader (std::function<void()> finished)
    : state (std::make_shared<State>()),
      thread ("Trelka program", 200, 1000, state)
{
    state->finished = std::move (finished);
}

ProgramLoader::~ProgramLoader()
{
    {
        const juce::ScopedLock hold (state->finishedLock);
        state->finished = nullptr;
    }
    thread.stop();
}

int ProgramLoader::start (const juce::File& file, double rate)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    int request = 0;
    {
        const juce::ScopedLock hold (state->lock);
        request = ++state->asked;
        state->file = file;
        state->sampleRate = rate;
        state->done.reset();
    }
    state->wake();
    return request;
}

bool ProgramLoader::isReading() const
{
    const juce::ScopedLock hold (state->lock);
    return state->asked != state->taken;
}

std::optional<ProgramLoader::Read> ProgramLoader::take()
{
    const juce::ScopedLock hold (state->lock);
    if (! state->done.has_value())
        return std::nullopt;
    auto read = std::move (state->done);
    state->done.reset();
    state->taken = read->request;
    return read;
}
} // namespace trelka::plugin

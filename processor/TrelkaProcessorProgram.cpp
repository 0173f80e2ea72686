// The program material: the user's audio file, read on the program loader's thread (or, for a
// caller that waits, on the message thread) and shared with the twins and the report thread as an
// immutable record.

#include "processor/TrelkaProcessor.h"

#include "platform/ThreadContract.h"

#include <cmath>

namespace trelka::plugin
{
bool TrelkaProcessor::loadProgram (const juce::File& file, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    auto program = readProgramAudio (file, getSampleRateOrDefault(), error);
    if (program == nullptr)
        return false;
    publishProgram (std::move (program));
    return true;
}

int TrelkaProcessor::startLoadingProgram (const juce::File& file)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    userRequest = programLoader.start (file, getSampleRateOrDefault());
    return userRequest;
}

void TrelkaProcessor::publishProgram (std::shared_ptr<ProgramAudio> program)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock hold (programLock);
    program->id = ++nextProgramId;
    programFile = program->file;
    programAudio = std::move (program);
    for (auto& twin : twins)
        twin->setAudio (programAudio);
}

void TrelkaProcessor::collectProgram()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    auto read = programLoader.take();
    if (! read.has_value())
        return;

    if (read->program != nullptr)
    {
        publishProgram (std::move (read->program));
    }
    else if (read->request == refreshRequest)
    {
        // A file that can no longer be read loses its audio but keeps its name, so that the
        // next saved state still names it.
        const juce::ScopedLock hold (programLock);
        programAudio.reset();
        for (auto& twin : twins)
            twin->setAudio (nullptr);
    }
    if (read->request == userRequest)
        programLoadEnd = { read->request, read->error };
}

std::shared_ptr<const ProgramAudio> TrelkaProcessor::getProgramAudio() const
{
    const juce::ScopedLock hold (programLock);
    return programAudio;
}

void TrelkaProcessor::refreshProgram()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    auto dirty = programDirty.exchange (false);
    juce::File file;
    {
        const juce::ScopedLock hold (programLock);
        file = programFile;
        // A read under way is at the newest rate, or its material is looked at again when it comes.
        if (programAudio != nullptr && std::abs (programAudio->sampleRate - getSampleRateOrDefault()) > 0.5
            && ! programLoader.isReading())
            dirty = true;
    }
    if (! dirty)
        return;

    if (file == juce::File())
    {
        const juce::ScopedLock hold (programLock);
        programAudio.reset();
        for (auto& twin : twins)
            twin->setAudio (nullptr);
        return;
    }
    refreshRequest = programLoader.start (file, getSampleRateOrDefault());
}
} // namespace trelka::plugin

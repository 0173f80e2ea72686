// The program material: the user's audio file, read on the message thread and shared with the
// twins and the report thread as an immutable record.

#include "engine/AudioFile.h"
#include "processor/TrelkaProcessor.h"

#include <cmath>

namespace trelka::plugin
{
bool TrelkaProcessor::loadProgram (const juce::File& file, juce::String& error)
{
    // Only the kept part is ever decoded: a file of several hours costs no more than a minute.
    juce::AudioBuffer<float> source;
    auto fileRate = 48000.0;
    auto truncated = false;
    if (! trelka::readAudioFile (file, programSeconds, source, fileRate, truncated, error))
        return false;
    if (source.getNumSamples() == 0 || source.getNumChannels() == 0)
    {
        error = file.getFileName() + " is empty";
        return false;
    }

    auto program = std::make_shared<ProgramAudio>();
    program->file = file;
    program->fileSampleRate = fileRate;
    program->sampleRate = getSampleRateOrDefault();
    program->truncated = truncated;
    program->audio = convertProgramRate (source, fileRate, program->sampleRate);

    const juce::ScopedLock hold (programLock);
    program->id = ++nextProgramId;
    programAudio = std::move (program);
    programFile = file;
    for (auto& twin : twins)
        twin->setAudio (programAudio);
    return true;
}

std::shared_ptr<const ProgramAudio> TrelkaProcessor::getProgramAudio() const
{
    const juce::ScopedLock hold (programLock);
    return programAudio;
}

void TrelkaProcessor::refreshProgram()
{
    auto dirty = programDirty.exchange (false);
    juce::File file;
    {
        const juce::ScopedLock hold (programLock);
        file = programFile;
        if (programAudio != nullptr && std::abs (programAudio->sampleRate - getSampleRateOrDefault()) > 0.5)
            dirty = true;
    }
    if (! dirty)
        return;

    // A file that can no longer be read loses its audio but keeps its name, so that the next
    // saved state still names it.
    juce::String error;
    if (file == juce::File() || ! loadProgram (file, error))
    {
        const juce::ScopedLock hold (programLock);
        programAudio.reset();
        for (auto& twin : twins)
            twin->setAudio (nullptr);
    }
}
} // namespace trelka::plugin

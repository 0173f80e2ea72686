/*
 * Tells audio files by their extension alone, without opening them.
 */
#include "editor/AudioFileTypes.h"

namespace trelka::plugin
{
bool isAudioFileName (const juce::String& path)
{
    static const auto extensions = juce::StringArray::fromTokens (audioFileExtensions, ";", "");
    // The list has no dots, so the extension loses its own: "Loop.WAV" gives "WAV", which matches
    // "wav".
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().fromFirstOccurrenceOf (".", false, false);
    return extension.isNotEmpty() && extensions.contains (extension, true);
}
} // namespace trelka::plugin

/*
 * Swaps new content into a file's place by way of a temporary sibling; the text writer is just one
 * callback for the general replacement.
 */
#include "report/FileReplacement.h"

namespace trelka::plugin
{
bool replaceFile (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write)
{
    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;

    // Its destructor removes the temporary file whenever it did not take the target's place.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    // The && keeps a failed write from reaching the rename, so the old target stays.
    return write (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

bool replaceWithCrLfText (const juce::File& target, const juce::String& text)
{
    return replaceFile (target, [&text] (const juce::File& temporary)
    {
        juce::FileOutputStream stream (temporary);
        if (! stream.openedOk() || ! stream.writeText (text, false, false, "\r\n"))
            return false;
        // Text may still sit in the stream's buffer, so a failed disk write can first show in the
        // status after this flush.
        stream.flush();
        return stream.getStatus().wasOk();
    });
}
} // namespace trelka::plugin

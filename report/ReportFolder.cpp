/*
 * Names and creates the folder a report is written into, and marks it as unfinished from the
 * start. reportFolderName gives the wanted name, makeReportFolder finds a free variant of it, and
 * markIncomplete writes the marker file, both at creation and when a reason has to be recorded.
 */
#include "report/ReportFolder.h"

#include "report/FileReplacement.h"

namespace trelka::plugin
{
namespace
{
// Leaves room for the " (2)" that makeReportFolder may add after the cut.
constexpr size_t maximumNameBytes = 200;

juce::String firstBytes (const juce::String& text, size_t bytes)
{
    auto end = text.getCharPointer();
    size_t used = 0;
    for (auto c = end; ! c.isEmpty(); )
    {
        used += juce::CharPointer_UTF8::getBytesRequiredFor (c.getAndAdvance());
        if (used > bytes)
            break;
        // Moves on only past a character that fits whole: with 199 bytes used, a 3-byte character
        // would make 202, so the text ends at 199.
        end = c;
    }
    return juce::String (text.getCharPointer(), end);
}
} // namespace

juce::File defaultReportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Corvane Trelka").getChildFile ("Reports");
}

juce::String reportFolderName (juce::Time time, const juce::String& pluginName)
{
    const auto legal = juce::File::createLegalFileName (time.formatted ("%Y-%m-%d %H-%M-%S") + " " + pluginName);
    // Trimmed after the cut, since the cut itself can leave a space at the end.
    return firstBytes (legal, maximumNameBytes).trim();
}

bool makeReportFolder (const juce::File& parent, const juce::String& name, juce::File& folder, juce::String& error)
{
    auto candidate = parent.getChildFile (name);
    for (int k = 2; candidate.exists(); ++k)
        candidate = parent.getChildFile (name + " (" + juce::String (k) + ")");

    // The folder must exist before its marker can be written. If either step fails, the caller's
    // folder is left untouched.
    if (! candidate.createDirectory() || ! markIncomplete (candidate, stillWriting))
    {
        error = "cannot create " + candidate.getFullPathName();
        return false;
    }
    folder = candidate;
    return true;
}

juce::File incompleteMarker (const juce::File& folder)
{
    return folder.getChildFile ("INCOMPLETE.txt");
}

bool markIncomplete (const juce::File& folder, const juce::String& reason)
{
    return replaceWithCrLfText (incompleteMarker (folder), reason + "\n");
}
} // namespace trelka::plugin

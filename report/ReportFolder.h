#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// Where reports go unless told otherwise: the user's documents folder (the XDG documents
// folder when it exists, else ~/Documents) / "Corvane Trelka" / "Reports".
juce::File defaultReportFolder();

// A report folder's name: the local time "%Y-%m-%d %H-%M-%S", a space and plug-in A's name,
// without the characters file names cannot hold, at most 200 bytes of UTF-8 (cut between
// characters, well within the 255 bytes a Linux file name may have) and trimmed.
juce::String reportFolderName (juce::Time time, const juce::String& pluginName);

// Makes a new folder of that name under `parent` (made with its parents). A name already taken
// gets " (2)", " (3)" and so on, so no report ever writes into another's folder. False, with
// `error` "cannot create <path>", when it cannot be made.
bool makeReportFolder (const juce::File& parent, const juce::String& name, juce::File& folder, juce::String& error);

// The marker of an unfinished report: made with the folder, rewritten with the reason when the
// report stops short, removed only once the page and results.json both stand.
juce::File incompleteMarker (const juce::File& folder);
bool markIncomplete (const juce::File& folder, const juce::String& reason);

// The marker's text while the report is being written.
inline const char* const stillWriting = "This report is not finished yet.";
} // namespace trelka::plugin

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace trelka::test
{
// A folder in the temp folder that belongs to this object alone, deleted with it. CTest runs
// test programs side by side: a name that is only checked to be free before it is made could be
// taken by two of them at once, and the first to finish would delete the other's files. mkdtemp
// makes the folder and picks its name in one step, so no other process can hold the same one.
class ScratchFolder
{
public:
    explicit ScratchFolder (const juce::String& prefix = "trelka-test")
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (prefix + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a scratch folder from " + pattern);
        folder = juce::File (pattern);
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& path) const { return folder.getChildFile (path); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};
} // namespace trelka::test

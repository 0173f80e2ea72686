#pragma once

#include "tests/ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace trelka::test
{
// A folder tree made by a test and deleted with the object. Each entry is a path relative to
// the root and a text: a path ending in "/" makes a folder, any other a file holding the text.
// A root suffix names the root "tree<suffix>" inside the scratch folder (a bundle needs ".vst3").
class TemporaryTree
{
public:
    using Entry = std::pair<const char*, const char*>;

    explicit TemporaryTree (std::initializer_list<Entry> entries = {}, const juce::String& rootSuffix = {})
        : rootFolder (rootSuffix.isEmpty() ? scratch.get() : scratch / ("tree" + rootSuffix))
    {
        rootFolder.createDirectory();
        for (const auto& [path, text] : entries)
        {
            const juce::String relative (path);
            const auto file = root().getChildFile (relative.trimCharactersAtEnd ("/"));
            if (relative.endsWith ("/"))
            {
                file.createDirectory();
            }
            else
            {
                file.getParentDirectory().createDirectory();
                file.replaceWithText (text);
            }
        }
    }

    juce::File root() const { return rootFolder; }
    juce::File operator/ (const char* path) const { return root().getChildFile (path); }

private:
    ScratchFolder scratch;
    juce::File rootFolder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryTree)
};
} // namespace trelka::test

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace trelka::test
{
// Points HOME at a fresh empty folder for the life of the object, so that code writing into the
// user's folders (~/.config, ~/.vst3) touches only the test's own tree.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            savedHome = previous;
        folder.getFile().createDirectory();
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (savedHome.has_value())
            setenv ("HOME", savedHome->c_str(), 1);
        else
            unsetenv ("HOME");
        folder.getFile().deleteRecursively();
    }

    juce::File get() const { return folder.getFile(); }

private:
    juce::TemporaryFile folder;
    std::optional<std::string> savedHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
} // namespace trelka::test

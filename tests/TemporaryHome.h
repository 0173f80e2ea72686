#pragma once

#include "tests/ScratchFolder.h"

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
        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (savedHome.has_value())
            setenv ("HOME", savedHome->c_str(), 1);
        else
            unsetenv ("HOME");
    }

    juce::File get() const { return folder.get(); }

private:
    ScratchFolder folder { "trelka-home" };
    std::optional<std::string> savedHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
} // namespace trelka::test

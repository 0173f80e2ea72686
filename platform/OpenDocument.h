#pragma once

#include <juce_core/juce_core.h>

namespace trelka
{
// Opens the file with the desktop's default application (xdg-open, found on the PATH) and
// returns at once. The path travels as one argument, never through a shell, so no character of
// a file name can run a command. The opener gets /dev/null for its standard streams, none of our
// other descriptors and a session of its own; it is reaped when it ends. False, with `error`
// "cannot open <path>", when it could not be started.
bool openInDefaultApplication (const juce::File& file, juce::String& error);
} // namespace trelka

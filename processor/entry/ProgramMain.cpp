// The program's own main, in place of the one JUCE's standalone wrapper would define: JUCE's
// application reads its window settings file ("Corvane Trelka.settings") with JUCE's own XML
// parser, which a file nested deep enough crashes at every start. The file is checked with the
// bench's bounded reader first and kept aside when it does not read soundly.

#include "processor/SavedState.h"
#include "processor/SettingsFile.h"

#include <juce_events/juce_events.h>

// Defined by JUCE's standalone wrapper for its own application class.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// Where the wrapper keeps it on Linux: its folder option is "~/.config", its name the product's.
juce::File standaloneSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".config")
        .getChildFile (juce::String (JucePlugin_Name) + ".settings");
}
} // namespace

int main (int argc, char* argv[])
{
    // It holds the saved bench state in base 64, a third larger than the state itself.
    auto limits = trelka::plugin::savedStateLimits;
    limits.maxBytes += limits.maxBytes / 3 + 1024 * 1024;
    trelka::plugin::keepAsideUnlessSound (standaloneSettingsFile(), limits);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

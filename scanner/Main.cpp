// TrelkaScanner <bundle.vst3> <out.xml>
//
// Opens one VST3 bundle, writes the plug-in types it holds as a "PLUGINS" document and tells the
// outcome in the exit code. Its caller reads nothing else: no output on standard output, no log.
//   0  at least one type found and written
//   2  no type found (the document is written with no "PLUGIN")
//   3  a crash, an abort or an escaping exception while the bundle was opened
//   4  too few arguments, or the document could not be written (no file is left at <out.xml>)
// Before it opens the bundle it makes <out.xml> as an empty file, which the finished document
// replaces: a process that ends (with any code) leaving that empty file was ended by the
// bundle's module, not by the scanner's own failure.

#include "platform/CrashExit.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
constexpr int foundTypes = 0;
constexpr int foundNothing = 2;
constexpr int unusable = 4;

// Paths come as bytes; Linux file names are UTF-8 by convention. The caller passes full paths.
juce::File fileFromArgument (const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (argument)));
}
} // namespace

int main (int argc, char* argv[])
{
    // Before anything else: a plug-in may bring the process down from the first call on.
    trelka::installCrashExit();

    if (argc < 3)
    {
        std::fputs ("usage: TrelkaScanner <bundle.vst3> <out.xml>\n", stderr);
        std::fflush (stderr);
        return unusable;
    }

    const auto bundle = fileFromArgument (argv[1]);
    const auto output = fileFromArgument (argv[2]);

    // The hosting code needs a message manager; this thread is its message thread.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    // Whether the result can be written is known before any code of the bundle runs. The
    // stream makes the empty file and no folder for it.
    if (juce::FileOutputStream (output).failedToOpen())
        return unusable;

    juce::OwnedArray<juce::PluginDescription> types;
    juce::VST3PluginFormat format;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    juce::XmlElement document ("PLUGINS");
    for (const auto* type : types)
        document.addChildElement (type->createXml().release());

    // Written beside the target and moved over it: the caller finds the whole file or none.
    if (! document.writeTo (output))
    {
        output.deleteFile();
        return unusable;
    }

    return types.isEmpty() ? foundNothing : foundTypes;
}

#pragma once

#include "catalogue/PluginCatalogue.h"
#include "scanner/TestBundles.h"
#include "tests/MessageLoop.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace trelka::test
{
// Runs the message loop for a while, for tests that show something does not happen.
inline void pumpFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// True when this process has no child left, running or unreaped.
inline bool noChildProcess()
{
    return waitpid (-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A user whose ~/.vst3 holds the project's two good test plug-ins, the misbehaving modules, an
// empty bundle folder and a plain file named like a bundle, with a temporary folder of its own
// (TMPDIR). The catalogue runs the real scanner through a script that first writes the bundle's
// path into a log, so a test can tell which bundles were handed to a scanner.
class CatalogueHome
{
public:
    inline static const juce::StringArray good { "TrelkaTestGain", "TrelkaTestSmooth" };
    inline static const juce::StringArray misbehaving { "NullWrite", "Abort", "Throw", "StaticCrash",
                                                        "ExitZero", "KillSelf", "Hang" };

    CatalogueHome()
    {
        if (const char* previous = std::getenv ("TMPDIR"))
            savedTemporary = previous;
        temporary.createDirectory();
        useTemporaryFolder (temporary);

        const juce::File plugins (TRELKA_TEST_PLUGIN_DIR);
        for (const auto& name : good)
            bundles.copyOf (plugins.getChildFile (name + ".vst3"), name);
        for (const auto& name : misbehaving)
            bundles.withModule (name);
        bundles.emptyFolder ("Empty");
        bundles.plainFile ("X");

        scanner.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\nexec '"
                                 + juce::String (TRELKA_SCANNER) + "' \"$@\"\n",
                                 false, false, "\n");
        scanner.setExecutePermission (true);
    }

    ~CatalogueHome()
    {
        if (savedTemporary.has_value())
            setenv ("TMPDIR", savedTemporary->c_str(), 1);
        else
            unsetenv ("TMPDIR");
    }

    static void useTemporaryFolder (const juce::File& folder)
    {
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    // A catalogue that scans with the counting script and a time-out of twenty seconds: a real
    // bundle's scan must end well within it also on a busy machine, a hanging one reaches it.
    std::shared_ptr<plugin::PluginCatalogue> makeCatalogue() const
    {
        return std::make_shared<plugin::PluginCatalogue> (scanner, 20000);
    }

    // The file names of the bundles handed to a scanner so far, in order.
    juce::StringArray scannedBundles() const
    {
        juce::StringArray names;
        names.addLines (log.loadFileAsString());
        names.removeEmptyStrings();
        for (auto& name : names)
            name = juce::File (name).getFileName();
        return names;
    }

    juce::File vst3() const { return home.get().getChildFile (".vst3"); }

    TemporaryHome home;
    juce::File temporary = home.get().getChildFile ("tmp");
    juce::File log = home.get().getChildFile ("scanner.log");
    juce::File scanner = home.get().getChildFile ("counting-scanner");
    TestBundles bundles { home.get().getChildFile (".vst3") };

private:
    std::optional<std::string> savedTemporary;
};

// Rescans and runs the message loop until the scan thread has worked through the queue. A whole
// scan runs a scanner process for each bundle, and a sanitizer build or a busy machine slows
// each (a dozen bundles took 60 s under AddressSanitizer): the deadline is generous.
inline bool scanToEnd (plugin::PluginCatalogue& catalogue, bool force, int timeoutMs = 300000)
{
    catalogue.rescan (force);
    return pumpUntil ([&] { return ! catalogue.getProgress().scanning; }, timeoutMs);
}

// Skips a test when the system-wide VST3 folders hold bundles that the catalogue would list too.
inline bool systemFoldersAreEmpty()
{
    for (const auto* path : { "/usr/lib/vst3", "/usr/local/lib/vst3" })
        if (juce::File (path).isDirectory() && juce::File (path).getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
            return false;
    return true;
}
} // namespace trelka::test

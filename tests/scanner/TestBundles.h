#pragma once

#include "tests/ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <optional>

// Bundles made in a scratch folder (or a folder of the test's choosing, such as ~/.vst3) for the
// scanner and catalogue tests. The misbehaving module is copied into
// Name.vst3/Contents/<machine>-linux/Name.so, where the host looks for it; its behaviour follows
// from Name (see helpers/TestModule.cpp).
class TestBundles
{
public:
    TestBundles() : scratch (std::in_place, "trelka-bundles"), folder (scratch->get()) {}
    explicit TestBundles (const juce::File& target) : folder (target) { target.createDirectory(); }

    const juce::File& getFolder() const noexcept { return folder; }

    juce::File withModule (const juce::String& name) const
    {
        const auto module = moduleFolder (name).getChildFile (name + ".so");
        module.getParentDirectory().createDirectory();
        juce::File (TRELKA_TEST_MODULE).copyFileTo (module);
        return bundle (name);
    }

    juce::File withFileAsModule (const juce::String& name, const juce::String& content) const
    {
        const auto module = moduleFolder (name).getChildFile (name + ".so");
        module.getParentDirectory().createDirectory();
        module.replaceWithText (content);
        return bundle (name);
    }

    juce::File emptyFolder (const juce::String& name) const
    {
        bundle (name).createDirectory();
        return bundle (name);
    }

    juce::File plainFile (const juce::String& name) const
    {
        bundle (name).replaceWithText ("not a bundle\n");
        return bundle (name);
    }

    // A copy of a real plug-in bundle under a new name: its module is renamed to match, since
    // the host loads Contents/<machine>-linux/<bundle name>.so.
    juce::File copyOf (const juce::File& source, const juce::String& name) const
    {
        source.copyDirectoryTo (bundle (name));
        const auto module = moduleFolder (name).getChildFile (source.getFileNameWithoutExtension() + ".so");
        if (name != source.getFileNameWithoutExtension())
            module.moveFileTo (moduleFolder (name).getChildFile (name + ".so"));
        return bundle (name);
    }

    // The module file inside a bundle made by withModule or copyOf.
    juce::File moduleOf (const juce::String& name) const { return moduleFolder (name).getChildFile (name + ".so"); }

    juce::File bundle (const juce::String& name) const { return folder.getChildFile (name + ".vst3"); }

private:
    juce::File moduleFolder (const juce::String& name) const
    {
        utsname system {};
        uname (&system);
        return bundle (name).getChildFile ("Contents").getChildFile (juce::String (system.machine) + "-linux");
    }

    std::optional<trelka::test::ScratchFolder> scratch;
    juce::File folder;
};

#pragma once

#include "tests/ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <sys/utsname.h>
#include <unistd.h>

// Bundles made in a scratch folder for the scanner tests. The misbehaving module is copied into
// Name.vst3/Contents/<machine>-linux/Name.so, where the host looks for it; its behaviour follows
// from Name (see helpers/TestModule.cpp).
class TestBundles
{
public:
    const juce::File& getFolder() const noexcept { return scratch.get(); }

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

    juce::File bundle (const juce::String& name) const { return scratch / (name + ".vst3"); }

private:
    juce::File moduleFolder (const juce::String& name) const
    {
        utsname system {};
        uname (&system);
        return bundle (name).getChildFile ("Contents").getChildFile (juce::String (system.machine) + "-linux");
    }

    trelka::test::ScratchFolder scratch { "trelka-bundles" };
};

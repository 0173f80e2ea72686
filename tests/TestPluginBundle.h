#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <optional>

namespace trelka::test
{
// The bundle of one of the project's own VST3 test plug-ins.
inline juce::File testPluginBundle (const juce::String& bundleName)
{
    return juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile (bundleName + ".vst3");
}

// The description of one of the project's own VST3 test plug-ins ("TrelkaTestHang"), read from
// its bundle; none when the bundle holds no plug-in. For targets that link the test plug-ins.
inline std::optional<juce::PluginDescription> testPluginDescription (const juce::String& bundleName)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, testPluginBundle (bundleName).getFullPathName());
    if (found.isEmpty())
        return std::nullopt;
    return *found[0];
}

// How many blocks hang in TrelkaTestHang right now, read from its library as loaded in this
// process (the plug-in's own load keeps it there); null while it is not loaded.
inline int (*hangingBlocksCounter())()
{
    const auto library = testPluginBundle ("TrelkaTestHang").getChildFile ("Contents/x86_64-linux/TrelkaTestHang.so").getFullPathName();
    auto* handle = dlopen (library.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    auto* counter = reinterpret_cast<int (*)()> (dlsym (handle, "trelkaTestPluginBlocksHanging"));
    dlclose (handle);
    return counter;
}
} // namespace trelka::test

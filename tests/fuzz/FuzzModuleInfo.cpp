// Module descriptions ("moduleinfo.json") as a plug-in bundle from anywhere may carry them.
#include "processor/ModuleInfo.h"
#include "tests/fuzz/FuzzSupport.h"

// Writes each input over the one description file in a scratch bundle, then has the reader find it
// from the bundle's path; the folders are made on the first call, as later ones only replace the
// file.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto bundle = trelka::fuzz::scratchFolder().getChildFile ("Fuzz.vst3");
    static const auto file = [] {
        const auto made = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
        made.getParentDirectory().createDirectory();
        return made;
    }();
    if (! file.replaceWithData (data, size))
        return 0;

    juce::String name, vendor;
    trelka::plugin::readModuleInfo (bundle, name, vendor);
    return 0;
}

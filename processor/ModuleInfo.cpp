#include "processor/ModuleInfo.h"

namespace trelka::plugin
{
namespace
{
// The first candidate file that parses to a JSON object; void when there is none.
juce::var findModuleInfo (const juce::File& bundle)
{
    for (const auto* path : { "Contents/Resources/moduleinfo.json", "Contents/moduleinfo.json" })
    {
        const auto file = bundle.getChildFile (path);
        if (! file.existsAsFile())
            continue;
        // isObject() also holds for a JSON array; only a real object is a module description.
        const auto parsed = juce::JSON::parse (file.loadFileAsString());
        if (parsed.getDynamicObject() != nullptr)
            return parsed;
    }
    return {};
}
} // namespace

bool readModuleInfo (const juce::File& bundle, juce::String& name, juce::String& vendor)
{
    const auto info = findModuleInfo (bundle);
    if (info.getDynamicObject() == nullptr)
        return false;

    name = info["Name"].toString();
    vendor = info["Factory Info"]["Vendor"].toString();

    if (const auto* classes = info["Classes"].getArray())
    {
        for (const auto& entry : *classes)
        {
            if (entry["Category"].toString() != "Audio Module Class")
                continue;
            if (name.isEmpty())
                name = entry["Name"].toString();
            if (vendor.isEmpty())
                vendor = entry["Vendor"].toString();
            break;
        }
    }
    return name.isNotEmpty();
}
} // namespace trelka::plugin

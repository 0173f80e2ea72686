#include "processor/ModuleInfo.h"

#include <nlohmann/json.hpp>

#include <new>

namespace trelka::plugin
{
namespace
{
// A module's description is a few kilobytes; a larger file is not one.
constexpr juce::int64 largestModuleInfo = 1024 * 1024;

// The first candidate file that parses to a JSON object; discarded when there is none. The file
// comes with a bundle from anywhere: it is read with nlohmann's parser, which checks UTF-8,
// keeps no recursion and reads numbers of any length, not with JUCE's, which does none of these.
nlohmann::json findModuleInfo (const juce::File& bundle)
{
    for (const auto* path : { "Contents/Resources/moduleinfo.json", "Contents/moduleinfo.json" })
    {
        const auto file = bundle.getChildFile (path);
        if (! file.existsAsFile() || file.getSize() > largestModuleInfo)
            continue;

        juce::FileInputStream stream (file);
        juce::MemoryBlock bytes;
        if (! stream.openedOk() || stream.readIntoMemoryBlock (bytes, largestModuleInfo + 1) > static_cast<size_t> (largestModuleInfo))
            continue;

        try
        {
            const auto* text = static_cast<const char*> (bytes.getData());
            auto parsed = nlohmann::json::parse (text, text + bytes.getSize(), nullptr, false);
            // A JSON array is no module description.
            if (parsed.is_object())
                return parsed;
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    return nlohmann::json (nlohmann::json::value_t::discarded);
}

// A value as text: a string as it is, a number as written; anything else is no text.
juce::String textOf (const nlohmann::json& object, const char* key)
{
    if (! object.is_object())
        return {};
    const auto found = object.find (key);
    if (found == object.end())
        return {};
    if (found->is_string())
    {
        const auto& text = found->get_ref<const std::string&>();
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }
    if (found->is_number())
        return found->dump();
    return {};
}
} // namespace

bool readModuleInfo (const juce::File& bundle, juce::String& name, juce::String& vendor)
{
    const auto info = findModuleInfo (bundle);
    if (! info.is_object())
        return false;

    name = textOf (info, "Name");
    vendor = info.contains ("Factory Info") ? textOf (info["Factory Info"], "Vendor") : juce::String();

    if (const auto classes = info.find ("Classes"); classes != info.end() && classes->is_array())
    {
        for (const auto& entry : *classes)
        {
            if (textOf (entry, "Category") != "Audio Module Class")
                continue;
            if (name.isEmpty())
                name = textOf (entry, "Name");
            if (vendor.isEmpty())
                vendor = textOf (entry, "Vendor");
            break;
        }
    }
    return name.isNotEmpty();
}
} // namespace trelka::plugin

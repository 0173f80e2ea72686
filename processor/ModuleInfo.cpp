#include "processor/ModuleInfo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace trelka::plugin
{
namespace
{
// A module's description is a few kilobytes; a larger file is not one.
constexpr juce::int64 largestModuleInfo = 1024 * 1024;

// The VST3 SDK writes its module descriptions in a relaxed JSON: comments (// to the end of the
// line, /* to */) and a comma after the last member of an object or array. The text without them,
// strings left as they are, is strict JSON; anything else stays for the strict parser to refuse.
std::string withoutRelaxations (const char* text, size_t size)
{
    std::string strict;
    strict.reserve (size);
    size_t pendingComma = std::string::npos; // where in `strict` a comma waits for what follows it
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];
        if (c == '"')
        {
            // A string, escapes and all, copied whole.
            const auto start = i++;
            while (i < size && text[i] != '"')
                i += text[i] == '\\' ? 2 : 1;
            strict.append (text + start, std::min (i + 1, size) - start);
            pendingComma = std::string::npos;
            continue;
        }
        if (c == '/' && i + 1 < size && text[i + 1] == '/')
        {
            while (i < size && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < size && text[i + 1] == '*')
        {
            const auto end = std::string_view (text, size).find ("*/", i + 2);
            i = end == std::string_view::npos ? size : end + 1;
            continue;
        }
        if ((c == '}' || c == ']') && pendingComma != std::string::npos)
            strict.erase (pendingComma, 1);
        if (c == ',')
            pendingComma = strict.size();
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            pendingComma = std::string::npos;
        strict.push_back (c);
    }
    return strict;
}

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
            const auto strict = withoutRelaxations (static_cast<const char*> (bytes.getData()), bytes.getSize());
            auto parsed = nlohmann::json::parse (strict, nullptr, false);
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

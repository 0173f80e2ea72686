#include "catalogue/PluginXml.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace trelka::plugin
{
namespace
{
// Where the first occurrence of the marker starts at or after from; the end of the text when
// there is none (a construct left open, which the parser refuses anyway).
size_t find (const std::string_view text, size_t from, const char* marker)
{
    const auto at = text.find (marker, from);
    return at == std::string_view::npos ? text.size() : at;
}

bool startsAt (const std::string_view text, size_t at, const char* marker)
{
    return text.compare (at, std::strlen (marker), marker) == 0;
}

// The end of a start or end tag that begins at `at`: the closing '>' outside quoted attribute
// values, or the end of the text.
size_t tagEnd (const std::string_view text, size_t at)
{
    char quote = 0;
    for (auto i = at + 1; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            return i;
        }
    }
    return text.size();
}

// The end of a declaration such as <!DOCTYPE ...>, whose internal subset may hold more markup.
size_t declarationEnd (const std::string_view text, size_t at)
{
    int open = 0;
    for (auto i = at; i < text.size(); ++i)
    {
        if (text[i] == '<')
            ++open;
        else if (text[i] == '>' && --open == 0)
            return i;
    }
    return text.size();
}

// False when some element lies deeper than the limit. Every '<' that the parser would take as
// the start of an element is counted as one, so the count never falls below the parser's own
// recursion depth. The text is UTF-8, where no byte of a multi-byte character is ASCII markup.
bool nestingWithin (const std::string_view text, int limit)
{
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '<')
            continue;

        if (startsAt (text, i, "<!--"))
            i = find (text, i + 4, "-->") + 2;
        else if (startsAt (text, i, "<![CDATA["))
            i = find (text, i + 9, "]]>") + 2;
        else if (startsAt (text, i, "<?"))
            i = find (text, i + 2, "?>") + 1;
        else if (startsAt (text, i, "<!"))
            i = declarationEnd (text, i);
        else if (startsAt (text, i, "</"))
        {
            // A stray end tag never buys room for deeper elements.
            depth = std::max (0, depth - 1);
            i = tagEnd (text, i);
        }
        else
        {
            if (depth + 1 > limit)
                return false;

            const auto end = tagEnd (text, i);
            const bool empty = end < text.size() && text[end - 1] == '/';
            if (! empty)
                ++depth;
            i = end;
        }
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> readPluginXml (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || in.getTotalLength() > maximumPluginXmlBytes)
        return {};

    // Read no more than the limit allows, in case the file grows while it is read.
    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, maximumPluginXmlBytes + 1) > (size_t) maximumPluginXmlBytes)
        return {};

    // Decoded as JUCE's file reader would (a byte-order mark chooses UTF-16), then checked in UTF-8.
    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    const std::string_view utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (! nestingWithin (utf8, maximumPluginXmlDepth))
        return {};

    return juce::parseXML (text);
}

std::vector<juce::PluginDescription> readPluginChildren (const juce::XmlElement& parent, const juce::File& bundle)
{
    std::vector<juce::PluginDescription> descriptions;
    for (const auto* element : parent.getChildWithTagNameIterator ("PLUGIN"))
    {
        juce::PluginDescription description;
        if (! description.loadFromXml (*element) || description.pluginFormatName != "VST3")
            continue;

        const auto& file = description.fileOrIdentifier;
        if (juce::File::isAbsolutePath (file) && juce::File (file) == bundle)
            descriptions.push_back (description);
    }
    return descriptions;
}
} // namespace trelka::plugin

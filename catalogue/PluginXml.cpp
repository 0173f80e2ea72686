/*
 * Reads plug-in XML within fixed size and depth limits, and picks from an element's children the
 * descriptions that belong to one VST3 bundle.
 */
#include "catalogue/PluginXml.h"

#include "platform/XmlReader.h"

namespace trelka::plugin
{
std::unique_ptr<juce::XmlElement> readPluginXml (const juce::File& file)
{
    juce::String error;
    return readXmlFile (file, error,
                        { .maxBytes = static_cast<size_t> (maximumPluginXmlBytes), .maxDepth = maximumPluginXmlDepth });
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
        // juce::File asserts on a relative path in debug builds, so identifiers that are not
        // absolute are dropped before a File is made for the comparison.
        if (juce::File::isAbsolutePath (file) && juce::File (file) == bundle)
            descriptions.push_back (description);
    }
    return descriptions;
}
} // namespace trelka::plugin

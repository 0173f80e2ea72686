/*
 * Turns the catalogue's map of scan results into XML and back, so that an unchanged bundle need
 * not be examined again in a later run. Building and writing are separate steps: the scan thread
 * calls cacheDocument under its lock and writeCache after releasing it, so disk work holds up
 * nobody who needs the map. Reading judges each record by itself, and a dropped one only costs its
 * bundle a new scan.
 */
#include "catalogue/PluginCache.h"

#include "catalogue/PluginXml.h"
#include "platform/DataFolder.h"

namespace trelka::plugin
{
namespace
{
// The words must match stateText, as they are the file's format. An unknown one becomes listed,
// which usable refuses, so that bundle is scanned again.
int stateFromText (const juce::String& text)
{
    if (text == "scanned")
        return CatalogueEntry::scanned;
    if (text == "failed")
        return CatalogueEntry::failed;
    return CatalogueEntry::listed;
}

const char* stateText (int state)
{
    if (state == CatalogueEntry::scanned)
        return "scanned";
    if (state == CatalogueEntry::failed)
        return "failed";
    return "listed";
}

// A record is kept only when its entry can stand as it is: a scanned bundle with no plug-in
// would vanish from the browser and never be examined again.
bool usable (const CatalogueEntry& entry)
{
    if (entry.state == CatalogueEntry::scanned)
        return ! entry.descriptions.empty();
    return entry.state == CatalogueEntry::failed && entry.problem.isNotEmpty();
}
} // namespace

juce::File cacheFile()
{
    return getDataFolder().getChildFile ("Plugin Cache.xml");
}

CacheMap readCache (const juce::File& file)
{
    CacheMap cache;
    const auto document = readPluginXml (file);
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase ("PLUGINCACHE"))
        return cache;

    for (const auto* element : document->getChildWithTagNameIterator ("BUNDLE"))
    {
        CatalogueEntry entry;
        const auto path = element->getStringAttribute ("path");
        // juce::File expects a complete path; a relative one would depend on the current folder.
        if (! juce::File::isAbsolutePath (path))
            continue;

        entry.bundle = juce::File (path);
        entry.name = element->getStringAttribute ("name");
        entry.vendor = element->getStringAttribute ("vendor");
        entry.problem = element->getStringAttribute ("problem");
        entry.state = stateFromText (element->getStringAttribute ("state"));
        if (entry.state == CatalogueEntry::scanned)
        {
            entry.descriptions = readPluginChildren (*element, entry.bundle);
            entry.problem = {};
        }

        // Keyed by the path as juce::File gives it, not by the raw attribute, because rescan looks
        // records up by getFullPathName.
        if (usable (entry))
            cache[entry.bundle.getFullPathName()] = { element->getStringAttribute ("fingerprint"), entry };
    }
    return cache;
}

std::unique_ptr<juce::XmlElement> cacheDocument (const CacheMap& cache)
{
    auto root = std::make_unique<juce::XmlElement> ("PLUGINCACHE");
    root->setAttribute ("version", 1);

    for (const auto& [path, record] : cache)
    {
        const auto& entry = record.entry;
        auto* element = root->createNewChildElement ("BUNDLE");
        element->setAttribute ("path", path);
        element->setAttribute ("fingerprint", record.fingerprint);
        element->setAttribute ("state", stateText (entry.state));
        element->setAttribute ("name", entry.name);
        element->setAttribute ("vendor", entry.vendor);
        if (entry.problem.isNotEmpty())
            element->setAttribute ("problem", entry.problem);

        // addChildElement takes ownership of the raw pointer, hence the release.
        for (const auto& description : entry.descriptions)
            element->addChildElement (description.createXml().release());
    }
    return root;
}

bool writeCache (const juce::XmlElement& document, const juce::File& file)
{
    // The folder must exist before the file can be written; if making it fails, nothing is written
    // and the result is false.
    return file.getParentDirectory().createDirectory() && document.writeTo (file);
}
} // namespace trelka::plugin

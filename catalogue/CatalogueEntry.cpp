/*
 * Makes the entry a bundle has before its scan; state keeps its default, listed, and problem and
 * descriptions stay empty.
 */
#include "catalogue/CatalogueEntry.h"

#include "processor/ModuleInfo.h"

namespace trelka::plugin
{
CatalogueEntry listedEntry (const juce::File& bundle)
{
    CatalogueEntry entry;
    entry.bundle = bundle;
    if (! readModuleInfo (bundle, entry.name, entry.vendor))
    {
        entry.name = bundle.getFileNameWithoutExtension();
        entry.vendor = {};
    }
    return entry;
}
} // namespace trelka::plugin

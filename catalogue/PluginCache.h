#pragma once

#include "catalogue/CatalogueEntry.h"

#include <memory>

namespace trelka::plugin
{
// "Plugin Cache.xml" in the data folder, beside "Settings.xml".
juce::File cacheFile();

// The records of a cache file. A missing, oversized, too deeply nested or malformed file, or one
// whose root is not "PLUGINCACHE", gives none. Of the "BUNDLE" elements only those stored as
// "scanned" (with at least one readable plug-in of their own bundle) or "failed" (with a
// problem) are kept; a later element for the same path replaces an earlier one. Any thread.
CacheMap readCache (const juce::File& file);

// The cache document: "PLUGINCACHE" version 1 with one "BUNDLE" per record, in the map's order.
std::unique_ptr<juce::XmlElement> cacheDocument (const CacheMap& cache);

// Writes the document through a temporary file beside the target that then replaces it, so a
// reader finds the old file or the new one, never half of one. Makes the folder when missing.
bool writeCache (const juce::XmlElement& document, const juce::File& file);
} // namespace trelka::plugin

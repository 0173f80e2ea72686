#pragma once

#include "catalogue/CatalogueEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The identifiers the user starred, in the order they were starred, as stored under "favourites"
// in the settings file (one per line). Read afresh on every call, so a star set by another
// editor or process shows at the next read. Message thread.
juce::StringArray loadFavourites();

// Stars the identifier, or unstars it (every copy) when it is a favourite, and saves the settings
// file when that changed it. An empty list leaves no "favourites" value behind, so starring and
// unstarring a plug-in gives back the file as it was. Message thread.
void toggleFavourite (const juce::String& identifier);

// The favourites with the star of every bundle that has been scanned since it was starred handed
// on to the plug-in types found in it, in its place and in the scanner's order (a type starred
// already keeps its own place). A bundle not scanned yet, or failed, keeps its own star.
juce::StringArray favouritesAfterScans (const juce::StringArray& favourites, const std::vector<CatalogueEntry>& entries);

// Reads the favourites, hands the stars of the bundles scanned since on to their plug-in types,
// saves the settings file when that changed them, and returns them. Message thread.
juce::StringArray followScannedBundles (const std::vector<CatalogueEntry>& entries);
} // namespace trelka::plugin

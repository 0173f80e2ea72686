#pragma once

#include "catalogue/CatalogueEntry.h"

#include <vector>

namespace trelka::plugin
{
// One line of the plug-in browser: what it shows, and what the main view loads from it.
struct BrowserRow
{
    juce::String name;       // NAME column, searched
    juce::String maker;      // MAKER column, searched
    juce::String type;       // TYPE column
    juce::String identifier; // what a star remembers
    bool loadable = true;    // false for a bundle that failed to open
    bool loadAsFile = false; // a bundle without a description: load `file` as if chosen by hand
    juce::PluginDescription description; // the plug-in type to load; empty for bundle rows
    juce::File file;                     // the bundle of a bundle row; empty otherwise
};

// The browser's tabs, in the order of their keys.
enum BrowserTab
{
    installedTab = 0,
    favouritesTab = 1,
    recentTab = 2,
    referencesTab = 3
};

// What the rows of every tab are made from, read by the browser at each rebuild.
struct BrowserSources
{
    std::vector<CatalogueEntry> entries;           // the catalogue's, in its order
    std::vector<juce::PluginDescription> recent;   // the recent list, newest first
    juce::StringArray favourites;
};

// JUCE's identifier string of the plug-in type: format, name, a hash of its file and its id.
juce::String descriptionIdentifier (const juce::PluginDescription& description);

// "file:" and the bundle's full path: the identifier of a bundle row.
juce::String fileIdentifier (const juce::File& bundle);

// The TYPE text of a plug-in type: "INSTRUMENT" or its category with " / " between the parts,
// upper case, then "  -  V" and its version when it has one ("FX / EQ  -  V2.1.0").
juce::String typeText (const juce::PluginDescription& description);

// One row per plug-in type of a scanned bundle, one bundle row per failed or listed one.
std::vector<BrowserRow> installedRows (const std::vector<CatalogueEntry>& entries);

// One row per built-in reference, in the reference list's order. Any thread.
std::vector<BrowserRow> referenceRows();

// One row per description of the recent list, in its order.
std::vector<BrowserRow> recentRows (const std::vector<juce::PluginDescription>& recent);

// The search text's words: split at spaces, blank ones dropped.
juce::StringArray searchWords (const juce::String& searchText);

// The rows a tab shows for a search text: every word must occur, ignoring case, in the name or
// the maker. Sorted by name ignoring case (stable), except the recent list, which keeps its order.
std::vector<BrowserRow> rowsForTab (int tab, const BrowserSources& sources, const juce::String& searchText);

// The selection limited to numRows rows: -1 with none, else within the rows.
int clampSelection (int selected, int numRows);

// The index of the first row with the identifier, -1 when there is none.
int rowWithIdentifier (const std::vector<BrowserRow>& rows, const juce::String& identifier);

// The selection after a rebuild: the first row with the identifier selected before, wherever the
// rebuild put it; without one, the former index limited to the rows.
int selectionAfterRebuild (const std::vector<BrowserRow>& rows, const juce::String& identifier, int selected);
} // namespace trelka::plugin

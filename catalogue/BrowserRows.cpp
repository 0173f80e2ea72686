/*
 * Builds the rows of each browser tab and keeps the selection meaningful when they change.
 * rowsForTab collects rows from the catalogue entries, the built-in references or the recent list,
 * then filters by favourites and search words, and finally sorts. Each row carries an identifier,
 * which links it to its star and lets a selection be found again after a rebuild. The functions
 * keep no state between calls, so the result follows from the arguments and the built-in
 * references.
 */
#include "catalogue/BrowserRows.h"

#include "references/BuiltinReferences.h"
#include "references/ReferenceSpec.h"

#include <algorithm>

namespace trelka::plugin
{
namespace
{
constexpr const char* separator = "  -  ";

BrowserRow descriptionRow (const juce::PluginDescription& description, const juce::String& type)
{
    BrowserRow row;
    row.name = description.name;
    row.maker = description.manufacturerName;
    row.type = type;
    row.identifier = descriptionIdentifier (description);
    row.description = description;
    return row;
}

BrowserRow bundleRow (const CatalogueEntry& entry)
{
    BrowserRow row;
    row.name = entry.name;
    row.maker = entry.vendor;
    // favouritesAfterScans compares stars with this same string, so both must go on using
    // fileIdentifier; otherwise a bundle's star would not pass to its types after a scan.
    row.identifier = fileIdentifier (entry.bundle);
    row.loadAsFile = true;
    row.file = entry.bundle;

    if (entry.state == CatalogueEntry::failed)
    {
        row.type = ("FAILS TO OPEN: " + entry.problem).toUpperCase();
        row.loadable = false;
    }
    else
    {
        row.type = "NOT SCANNED YET";
    }
    return row;
}

bool matchesEveryWord (const BrowserRow& row, const juce::StringArray& words)
{
    // Different words may match in different columns, so a maker's name plus part of a plug-in's
    // name finds the row. With no words all_of is true, and an empty search keeps every row.
    return std::all_of (words.begin(), words.end(), [&row] (const juce::String& word)
                        { return row.name.containsIgnoreCase (word) || row.maker.containsIgnoreCase (word); });
}
} // namespace

juce::String descriptionIdentifier (const juce::PluginDescription& description)
{
    return description.createIdentifierString();
}

juce::String fileIdentifier (const juce::File& bundle)
{
    return "file:" + bundle.getFullPathName();
}

juce::String typeText (const juce::PluginDescription& description)
{
    // A category of "Fx|EQ" becomes "FX / EQ"; an instrument's category is not shown at all.
    auto text = description.isInstrument ? juce::String ("INSTRUMENT")
                                         : description.category.replace ("|", " / ").toUpperCase();
    // The separator is dropped when the category is empty, leaving just "V2.1.0".
    if (description.version.isNotEmpty())
        text << (text.isEmpty() ? "" : separator) << "V" << description.version;
    return text;
}

std::vector<BrowserRow> installedRows (const std::vector<CatalogueEntry>& entries)
{
    std::vector<BrowserRow> rows;
    for (const auto& entry : entries)
    {
        // Failed and listed entries have no descriptions to loop over, so without this branch they
        // would vanish from the list.
        if (entry.state != CatalogueEntry::scanned)
        {
            rows.push_back (bundleRow (entry));
            continue;
        }
        for (const auto& description : entry.descriptions)
            rows.push_back (descriptionRow (description, typeText (description)));
    }
    return rows;
}

std::vector<BrowserRow> referenceRows()
{
    std::vector<BrowserRow> rows;
    for (const auto& [spec, summary] : builtinReferences())
    {
        juce::PluginDescription description;
        // A reference that can't be described is left out instead of giving an empty row.
        if (describeReference ("builtin:" + spec, description))
            rows.push_back (descriptionRow (description, ("REFERENCE" + juce::String (separator) + summary).toUpperCase()));
    }
    return rows;
}

std::vector<BrowserRow> recentRows (const std::vector<juce::PluginDescription>& recent)
{
    std::vector<BrowserRow> rows;
    for (const auto& description : recent)
        rows.push_back (descriptionRow (description, "RECENT" + juce::String (separator) + typeText (description)));
    return rows;
}

juce::StringArray searchWords (const juce::String& searchText)
{
    juce::StringArray words;
    words.addTokens (searchText, " ", {});
    words.removeEmptyStrings (true);
    return words;
}

std::vector<BrowserRow> rowsForTab (int tab, const BrowserSources& sources, const juce::String& searchText)
{
    std::vector<BrowserRow> rows;
    // The favourites tab starts from installed rows and references together, and is cut down to
    // the starred ones below.
    if (tab == installedTab || tab == favouritesTab)
        rows = installedRows (sources.entries);
    if (tab == favouritesTab || tab == referencesTab)
    {
        auto references = referenceRows();
        rows.insert (rows.end(), references.begin(), references.end());
    }
    if (tab == recentTab)
        rows = recentRows (sources.recent);

    // A star whose plug-in is in neither source shows no row, but the stored favourite stays
    // untouched.
    if (tab == favouritesTab)
        std::erase_if (rows, [&] (const BrowserRow& row) { return ! sources.favourites.contains (row.identifier); });

    const auto words = searchWords (searchText);
    std::erase_if (rows, [&] (const BrowserRow& row) { return ! matchesEveryWord (row, words); });

    // Stable, so types with equal names stay in catalogue order and don't swap places between
    // rebuilds.
    if (tab != recentTab)
        std::stable_sort (rows.begin(), rows.end(), [] (const BrowserRow& a, const BrowserRow& b)
                          { return a.name.compareIgnoreCase (b.name) < 0; });
    return rows;
}

int clampSelection (int selected, int numRows)
{
    // Handled first because jlimit needs a lower limit no greater than the upper one, and zero
    // rows would give 0 and -1.
    if (numRows <= 0)
        return -1;
    return juce::jlimit (0, numRows - 1, selected);
}

int rowWithIdentifier (const std::vector<BrowserRow>& rows, const juce::String& identifier)
{
    const auto match = std::find_if (rows.begin(), rows.end(),
                                     [&] (const BrowserRow& row) { return row.identifier == identifier; });
    return match != rows.end() ? static_cast<int> (std::distance (rows.begin(), match)) : -1;
}

int selectionAfterRebuild (const std::vector<BrowserRow>& rows, const juce::String& identifier, int selected)
{
    // If the row is gone, the index decides: 7 among 5 remaining rows becomes 4. A former
    // selection of -1 becomes row 0 as soon as there are rows.
    const auto found = identifier.isEmpty() ? -1 : rowWithIdentifier (rows, identifier);
    return found >= 0 ? found : clampSelection (selected, static_cast<int> (rows.size()));
}
} // namespace trelka::plugin

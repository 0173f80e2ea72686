/*
 * Keeps the user's stars in the settings file and moves them along when a scan replaces a bundle
 * row by plug-in rows. Each change reads the whole list, edits it and writes it back; no copy is
 * held here between calls. favouritesAfterScans does the moving on plain values, and
 * followScannedBundles wraps it with the reading and saving.
 */
#include "catalogue/Favourites.h"

#include "catalogue/BrowserRows.h"
#include "platform/ThreadContract.h"
#include "processor/SettingsFile.h"

#include <algorithm>

namespace trelka::plugin
{
namespace
{
constexpr const char* favouritesKey = "favourites";

void storeFavourites (const juce::StringArray& favourites)
{
    const auto settings = openSettingsFile();
    if (favourites.isEmpty())
        settings->removeValue (favouritesKey);
    else
        settings->setValue (favouritesKey, favourites.joinIntoString ("\n"));
    settings->saveIfNeeded();
}
} // namespace

juce::StringArray loadFavourites()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    juce::StringArray lines;
    lines.addTokens (openSettingsFile()->getValue (favouritesKey), "\n", {});
    lines.removeEmptyStrings (true);
    return lines;
}

void toggleFavourite (const juce::String& identifier)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    auto favourites = loadFavourites();
    if (favourites.contains (identifier))
        favourites.removeString (identifier);
    else
        favourites.add (identifier);
    storeFavourites (favourites);
}

juce::StringArray favouritesAfterScans (const juce::StringArray& favourites, const std::vector<CatalogueEntry>& entries)
{
    juce::StringArray followed;
    for (const auto& favourite : favourites)
    {
        // Only a scanned bundle with types can take over its star; otherwise the star would be
        // dropped with nothing in its place.
        const auto scannedBundle = std::find_if (entries.begin(), entries.end(), [&] (const CatalogueEntry& entry)
                                                 { return entry.state == CatalogueEntry::scanned
                                                       && ! entry.descriptions.empty()
                                                       && fileIdentifier (entry.bundle) == favourite; });
        if (scannedBundle == entries.end())
        {
            followed.add (favourite);
            continue;
        }
        for (const auto& description : scannedBundle->descriptions)
        {
            const auto type = descriptionIdentifier (description);
            // With stars "file:A", T2 and a scan of A finding T1 and T2, the result is T1, T2: T2
            // is skipped here and added at its own turn. The second test stops two bundles from
            // adding the same type twice.
            if (! favourites.contains (type) && ! followed.contains (type))
                followed.add (type);
        }
    }
    return followed;
}

juce::StringArray followScannedBundles (const std::vector<CatalogueEntry>& entries)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    const auto favourites = loadFavourites();
    const auto followed = favouritesAfterScans (favourites, entries);
    // Without a difference the settings file is not written.
    if (followed != favourites)
        storeFavourites (followed);
    return followed;
}
} // namespace trelka::plugin

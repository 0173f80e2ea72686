#include "catalogue/Favourites.h"

#include "processor/SettingsFile.h"

namespace trelka::plugin
{
namespace
{
constexpr const char* favouritesKey = "favourites";
} // namespace

juce::StringArray loadFavourites()
{
    juce::StringArray lines;
    lines.addTokens (openSettingsFile()->getValue (favouritesKey), "\n", {});
    lines.removeEmptyStrings (true);
    return lines;
}

void toggleFavourite (const juce::String& identifier)
{
    auto favourites = loadFavourites();
    if (favourites.contains (identifier))
        favourites.removeString (identifier);
    else
        favourites.add (identifier);

    const auto settings = openSettingsFile();
    if (favourites.isEmpty())
        settings->removeValue (favouritesKey);
    else
        settings->setValue (favouritesKey, favourites.joinIntoString ("\n"));
    settings->saveIfNeeded();
}
} // namespace trelka::plugin

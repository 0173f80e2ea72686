/*
 * Joins the parts of the status line in a fixed order. The bundle count is there every time; each
 * later part brings its own leading separator, so skipping one leaves no stray dash.
 */
#include "catalogue/BrowserStatus.h"

#include "platform/CountText.h"

#include <algorithm>

namespace trelka::plugin
{
juce::String browserStatus (const std::vector<CatalogueEntry>& entries,
                            const PluginCatalogue::Progress& progress,
                            const juce::String& catalogueStatus)
{
    constexpr const char* separator = "  -  ";
    juce::String text;
    text << countText ((juce::int64) entries.size(), "VST3 BUNDLE", "VST3 BUNDLES");

    if (progress.scanning)
        text << separator << "SCANNING " << progress.done << " / " << progress.total << ", EACH IN ITS OWN PROCESS";

    // Counted from the entries, not from the scan's progress, so failures still show when no scan
    // is running.
    const auto failed = (int) std::count_if (entries.begin(), entries.end(), [] (const CatalogueEntry& entry)
                                             { return entry.state == CatalogueEntry::failed; });
    if (failed > 0)
        text << separator << countText (failed, "FAILS TO OPEN AND IS KEPT OUT", "FAIL TO OPEN AND ARE KEPT OUT");

    if (catalogueStatus.isNotEmpty())
        text << separator << catalogueStatus.toUpperCase();

    return text;
}
} // namespace trelka::plugin

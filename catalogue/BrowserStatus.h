#pragma once

#include "catalogue/PluginCatalogue.h"

namespace trelka::plugin
{
// The browser's status line: the number of bundles, the scan's progress while it runs, the
// failed bundles and the catalogue's own status, for example
// "42 VST3 BUNDLES  -  SCANNING 2 / 10, EACH IN ITS OWN PROCESS  -  1 FAILS TO OPEN AND IS KEPT OUT".
juce::String browserStatus (const std::vector<CatalogueEntry>& entries,
                            const PluginCatalogue::Progress& progress,
                            const juce::String& catalogueStatus);
} // namespace trelka::plugin

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace trelka::plugin
{
// Opens the user-wide settings file "Settings.xml" in the data folder (recent plug-ins,
// favourites). Every call reads the file afresh; a missing file gives an empty set. The object
// saves pending changes when it is destroyed. Message thread: there is no lock around the file,
// so its last writer wins.
std::unique_ptr<juce::PropertiesFile> openSettingsFile();
} // namespace trelka::plugin

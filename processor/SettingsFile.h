#pragma once

#include "platform/XmlReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace trelka::plugin
{
// Bounds for reading the settings file and the XML values stored in it: a few dozen entries.
inline constexpr trelka::XmlLimits settingsLimits { .maxBytes = 4u * 1024 * 1024 };

// Opens the user-wide settings file "Settings.xml" in the data folder (recent plug-ins,
// favourites). Every call reads the file afresh; a missing file gives an empty set. The object
// saves pending changes when it is destroyed. Message thread: there is no lock around the file,
// so its last writer wins.
//
// The file is outside input, and JUCE reads it with its own XML parser as soon as the object is
// made and parses every value again when it saves. So the file is read first with the outside
// XML reader and, unless it is exactly what JUCE's writer makes of the values found, replaced by
// that: a value is kept as text when it holds no "<", or as one XML element that reads soundly
// and nowhere mixes text with elements; anything else (an unreadable file, such values) is
// dropped. When the file
// cannot be replaced, the object holds the values read but cannot save them.
std::unique_ptr<juce::PropertiesFile> openSettingsFile();
} // namespace trelka::plugin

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
// XML reader and, unless it is exactly what JUCE's writer makes of the values found, rewritten
// into that, value for value: a text value stays text unless it starts (after white space) with
// "<", as JUCE's writer decides, and then must be one XML element that reads soundly and nowhere
// mixes text with elements. A file that does not read soundly, or holds a value that JUCE cannot
// be handed as it is, is never rewritten to fewer values: it is kept aside whole (see
// keepAsideUnlessSound) and the set starts empty. When the file cannot be replaced or moved,
// the object holds the values read but cannot save them.
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

// What a settings file the bench cannot read soundly is renamed to end with, beside itself.
inline constexpr const char* unreadableSuffix = ".unreadable";

// For a settings file in JUCE's format that JUCE will read with its own parser: unless the
// outside XML reader reads it within the limits and every value could be handed to JUCE as it
// is, it is renamed with unreadableSuffix (a free name beside it; never deleted or written
// over), so that JUCE starts from defaults. True when the file is absent, sound, or moved;
// false when it stays where it is. Any thread.
bool keepAsideUnlessSound (const juce::File& file, const trelka::XmlLimits& limits);

// Once for every file kept aside since the last call, the line that tells the user ("Unreadable
// Settings.xml kept aside: defaults used"); empty when there is none. Any thread.
juce::String takeSettingsNotice();
} // namespace trelka::plugin

#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// A walk of a hostile bundle stops here; what it saw is then marked with a trailing "+".
inline constexpr int maximumFingerprintFiles = 20000;
inline constexpr int maximumFingerprintDepth = 16;

// What changes when a bundle is rebuilt or replaced: the total size of its counted files, "/",
// and their latest modification time in milliseconds since 1970 ("0/0" with none).
//
// For a folder the counted files are every file under its "Contents" folder, at any depth and
// through symbolic links, except "moduleinfo.json" (which the bundle's installer may rewrite)
// and files whose name begins with "TrelkaScanner" (the bench's own scanner inside its bundle).
// A folder reached a second time through a link is not walked again, and the walk stops after
// maximumFingerprintFiles files or below maximumFingerprintDepth levels under Contents. A
// single-file bundle counts itself; a path that does not exist gives "0/0". Reads only sizes
// and times; any thread.
juce::String fingerprint (const juce::File& bundle);
} // namespace trelka::plugin

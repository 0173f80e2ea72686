#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// The identifiers the user starred, in the order they were starred, as stored under "favourites"
// in the settings file (one per line). Read afresh on every call, so a star set by another
// editor or process shows at the next read. Message thread.
juce::StringArray loadFavourites();

// Stars the identifier, or unstars it (every copy) when it is a favourite, and saves the settings
// file when that changed it. An empty list leaves no "favourites" value behind, so starring and
// unstarring a plug-in gives back the file as it was. Message thread.
void toggleFavourite (const juce::String& identifier);
} // namespace trelka::plugin

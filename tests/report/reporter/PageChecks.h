#pragma once

#include <juce_graphics/juce_graphics.h>

namespace trelka::test
{
// Runs a program to its end (at most a minute) and returns what it wrote on standard output.
juce::String runProgram (const juce::StringArray& arguments, int& exitCode);

// What `tidy -q -e` says about the page; its exit code is 0 when it found neither errors nor
// warnings.
juce::String tidyPage (const juce::File& page, int& exitCode);

// Opens a copy of the page in headless Chromium (profile in `profile`) and returns, for each of
// its images in page order, "<complete>/<natural width>" joined by commas ("true/1400,...").
juce::String imagesChromiumLoads (const juce::File& page, const juce::File& profile);

// The page as headless Chromium draws it in a window of that size; invalid when it could not.
juce::Image chromiumScreenshot (const juce::File& page, const juce::File& profile, int width, int height);
} // namespace trelka::test

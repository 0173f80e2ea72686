/*
 * Makes one whole report while the object is constructed, then reads its page and folder for the
 * checks. A failed load or start leaves the report null, so callers must test it before asking for
 * names, headings or images; printing the figures copes with null.
 */
#include "FinishedReport.h"
#include "tests/report/AllMatches.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <iostream>

namespace trelka::test
{
FinishedReport::FinishedReport (const juce::String& pluginA, const juce::String& pluginB, double sampleRate,
                                const juce::File& programFile)
{
    if (! bench.load (0, pluginA) || (pluginB.isNotEmpty() && ! bench.load (1, pluginB)))
        return;
    juce::String error;
    if (programFile != juce::File() && ! bench.processor->loadProgram (programFile, error))
    {
        ADD_FAILURE() << error;
        return;
    }

    // Capturing starts after the early returns, because googletest allows one stdout capture at a
    // time and each must be ended before the next.
    testing::internal::CaptureStdout();
    if (bench.start (error, bench.processor->getProgramAudio(), sampleRate))
        report = bench.waitForReport (0, 600000);
    else
        ADD_FAILURE() << error;
    console = testing::internal::GetCapturedStdout();
    if (report == nullptr)
        return;

    const auto json = report->folder.getChildFile ("results.json");
    if (json.existsAsFile())
        results = juce::JSON::parse (json.loadFileAsString());
}

juce::StringArray FinishedReport::pngNames() const
{
    juce::StringArray names;
    for (const auto& file : report->folder.findChildFiles (juce::File::findFiles, false, "*.png"))
        names.add (file.getFileName());
    // The folder search promises no order, so a case-sensitive sort makes the list comparable.
    names.sort (false);
    return names;
}

juce::StringArray FinishedReport::headings() const
{
    // A heading with a tag inside it is not matched, since the group stops at the first <.
    return allMatches (report->page.loadFileAsString(), "<h2>([^<]*)</h2>");
}

juce::StringArray FinishedReport::images() const
{
    return allMatches (report->page.loadFileAsString(), "<img src=\"([^\"]*)\"");
}

void FinishedReport::printFigures (const juce::String& name) const
{
    std::cout << name << ": report " << (report != nullptr ? report->seconds : 0.0) << " s\n";
    // Each status stands from when it was first seen to when the next one was.
    for (size_t i = 0; i + 1 < bench.statusSeenAt.size(); ++i)
        std::cout << "  " << bench.statusesSeen[static_cast<int> (i)] << " "
                  << juce::String (bench.statusSeenAt[i + 1] - bench.statusSeenAt[i], 2) << " s\n";
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in kilobytes. It is the peak since the process started, so earlier
    // reports in the same run count too.
    std::cout << "  peak memory of the process " << usage.ru_maxrss / 1024 << " MB\n";
}

} // namespace trelka::test

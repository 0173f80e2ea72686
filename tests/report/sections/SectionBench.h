#pragma once

#include "report/HtmlPage.h"
#include "report/ReportWriter.h"
#include "tests/JucePrinters.h"
#include "tests/ScratchFolder.h"
#include "tests/report/JsonReading.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace trelka::test
{
// One section written as a report writes it: into a scratch folder, onto a page (or none), with
// the plug-ins named "Gain" (A) and "Gain 2" (B). Keeps what the section printed.
struct SectionBench
{
    explicit SectionBench (bool withPage = true);

    // Writes the section and returns the lines it printed on the console.
    juce::StringArray write (const std::function<void (plugin::ReportWriter&)>& section);

    // The key the section set on results.json; void when it set none.
    juce::var json (const char* key) const;

    // The charts in the folder, by name; the figures, headings and paragraphs on the page, in
    // page order.
    juce::StringArray pngs() const;
    juce::StringArray figures() const;
    juce::StringArray captions() const;
    juce::StringArray headings() const;
    juce::StringArray paragraphs() const;

    struct Table
    {
        juce::StringArray header;
        std::vector<juce::StringArray> rows;
    };
    // The tables on the page, their cells unescaped.
    std::vector<Table> tables() const;

    ScratchFolder scratch;
    plugin::HtmlPage page { "Report" };
    plugin::ReportWriter writer;
};

// Two channels of a sine of `hz` at `amplitude`, the right channel at half of it.
juce::AudioBuffer<float> stereoSine (double hz, double amplitude, double sampleRate, int samples);
} // namespace trelka::test

/*
 * Runs a section with its console output captured, then recovers what it left behind. Page content
 * is found by matching regular expressions against the page body, charts by listing the scratch
 * folder, and results through the writer's JSON object. The readers look at the current state, so
 * they follow the call that writes the section.
 */
#include "SectionBench.h"
#include "tests/report/AllMatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace trelka::test
{
namespace
{
juce::String unescape (const juce::String& text)
{
    // The ampersand goes last: text that read "&lt;" is escaped as "&amp;lt;", and undoing "&amp;"
    // first would turn it into "<".
    return text.replace ("&lt;", "<").replace ("&gt;", ">").replace ("&quot;", "\"").replace ("&amp;", "&");
}
} // namespace

SectionBench::SectionBench (bool withPage)
{
    writer.folder = scratch.get();
    // Points into this object, so the writer is usable only while the bench stays where it was
    // built.
    writer.page = withPage ? &page : nullptr;
    writer.nameA = "Gain";
    writer.nameB = "Gain 2";
}

juce::StringArray SectionBench::write (const std::function<void (plugin::ReportWriter&)>& section)
{
    // The section must return normally here, since an exception would skip the call that ends the
    // capture.
    testing::internal::CaptureStdout();
    section (writer);
    return juce::StringArray::fromLines (juce::String (testing::internal::GetCapturedStdout()).trimCharactersAtEnd ("\n"));
}

juce::var SectionBench::json (const char* key) const
{
    return writer.json->getProperty (key);
}

juce::StringArray SectionBench::pngs() const
{
    juce::StringArray names;
    for (const auto& file : scratch.get().findChildFiles (juce::File::findFiles, false, "*.png"))
        names.add (file.getFileName());
    // Directory listings come in no promised order; sorting lets tests compare whole lists.
    names.sort (false);
    return names;
}

juce::StringArray SectionBench::figures() const
{
    return allMatches (page.body, "<img src=\"([^\"]*)\"");
}

juce::StringArray SectionBench::captions() const
{
    auto captions = allMatches (page.body, "<figcaption>([^<]*)</figcaption>");
    for (auto& caption : captions)
        caption = unescape (caption);
    return captions;
}

juce::StringArray SectionBench::headings() const
{
    auto headings = allMatches (page.body, "<h2>([^<]*)</h2>");
    for (auto& heading : headings)
        heading = unescape (heading);
    return headings;
}

juce::StringArray SectionBench::paragraphs() const
{
    // Entities stay escaped here, unlike in captions and headings.
    return allMatches (page.body, "<p>([^<]*)</p>");
}

std::vector<SectionBench::Table> SectionBench::tables() const
{
    std::vector<Table> tables;
    for (const auto& table : allMatches (page.body, "<table>([\\s\\S]*?)</table>"))
    {
        Table parsed;
        for (const auto& cell : allMatches (table, "<th>([^<]*)</th>"))
            parsed.header.add (unescape (cell));
        // Only rows made of td cells match, which keeps the header row out. The inner group does
        // not capture, so the match is the whole run of cells.
        for (const auto& row : allMatches (table, "<tr>((?:<td>[^<]*</td>)*)</tr>"))
        {
            juce::StringArray cells;
            for (const auto& cell : allMatches (row, "<td>([^<]*)</td>"))
                cells.add (unescape (cell));
            parsed.rows.push_back (cells);
        }
        tables.push_back (parsed);
    }
    return tables;
}

juce::AudioBuffer<float> stereoSine (double hz, double amplitude, double sampleRate, int samples)
{
    juce::AudioBuffer<float> audio (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto value = amplitude * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate);
        audio.setSample (0, i, static_cast<float> (value));
        audio.setSample (1, i, static_cast<float> (0.5 * value));
    }
    return audio;
}
} // namespace trelka::test

/*
 * Sends each piece of a report to the page, the console and the report's folder. Without a page,
 * text and tables still reach the console and files are still written. A failed file does not stop
 * the report: it is logged and collected in unwritten, which the job reads at the end.
 */
#include "report/ReportWriter.h"

#include "engine/AudioFile.h"
#include "report/ChartRenderer.h"
#include "report/ConsoleLog.h"
#include "report/FileReplacement.h"

namespace trelka::plugin
{
void ReportWriter::section (const juce::String& title)
{
    logLine ("\n== " + title);
    if (page != nullptr)
        page->heading (title, 2);
}

void ReportWriter::paragraph (const juce::String& text)
{
    if (page != nullptr)
        page->paragraph (text);
    logLine ("  " + text);
}

void ReportWriter::table (const juce::StringArray& header, const std::vector<juce::StringArray>& rows)
{
    if (page != nullptr)
        page->table (header, rows);
    for (const auto& line : consoleTableLines (header, rows))
        logLine (line);
}

void ReportWriter::lineChart (const PlotSpec& spec, const juce::String& name, const juce::String& caption)
{
    const auto file = folder.getChildFile (name + ".png");
    if (! renderLineChart (spec, file, chartWidth, chartHeight))
        couldNotWrite (file);
    // Only the file's name goes to the page, since ReportJob writes report.html into the same
    // folder.
    if (page != nullptr)
        page->figure (file.getFileName(), caption);
}

void ReportWriter::spectrogramChart (const SpectrogramSpec& spec, const juce::String& name, const juce::String& caption)
{
    const auto file = folder.getChildFile (name + ".png");
    if (! renderSpectrogram (spec, file, chartWidth, chartHeight))
        couldNotWrite (file);
    if (page != nullptr)
        page->figure (file.getFileName(), caption);
}

void ReportWriter::wavFile (const juce::String& fileName, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto file = folder.getChildFile (fileName);
    // The callback writes to the temporary file it is handed, not to the final name, so a failed
    // write is not made on the file itself.
    const auto written = replaceFile (file, [&] (const juce::File& temporary)
    {
        return trelka::writeWavFile (temporary, audio, sampleRate);
    });
    if (! written)
        couldNotWrite (file);
}

juce::String ReportWriter::subtitle (const trelka::Device& deviceA, const trelka::Device* deviceB) const
{
    auto text = "A: " + nameA;
    if (deviceB != nullptr)
        text << "   |   B: " << nameB;
    // 44100 Hz reads "44.1 kHz"; the rate is taken from A alone, also when B is given.
    return text + "   |   " + juce::String (deviceA.sampleRate() / 1000.0, 1) + " kHz";
}

void ReportWriter::couldNotWrite (const juce::File& file)
{
    logLine ("  ! could not write " + file.getFullPathName());
    // Order matters: ReportJob names the first entry in its error when the page and results.json
    // were both written.
    unwritten.add (file);
}
} // namespace trelka::plugin

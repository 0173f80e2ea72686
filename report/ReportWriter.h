#pragma once

#include "engine/Device.h"
#include "hosting/ProgramAudio.h"
#include "report/HtmlPage.h"
#include "report/PlotSpec.h"
#include "report/SectionParts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace trelka::plugin
{
// What every report section writes through, for one report on the report thread: the folder
// its files go into, the page, the root of results.json, the channel the engine measures and
// the plug-ins' names. Sections log to the console, append to the page (none when `page` is
// null) and set one key of `json` each.
struct ReportWriter
{
    juce::File folder;
    HtmlPage* page = nullptr; // not owned
    juce::DynamicObject::Ptr json { new juce::DynamicObject() };
    int channel = 0;
    juce::String nameA, nameB; // nameB is read only when a section is given a B device

    // The lag at which the null test looks for B against A: the difference of the delays the
    // response measured beyond the latencies A and B report, when it found both; else 0.
    int expectedNullLag = 0;

    // Logs an empty line and "== " + title; on the page, an h2.
    void section (const juce::String& title);

    // On the page, then on the console.
    void table (const juce::StringArray& header, const std::vector<juce::StringArray>& rows);

    // A paragraph on the page; on the console, the text indented.
    void paragraph (const juce::String& text);

    // Renders the chart at 1400 × 780 as name + ".png" in the folder and places it on the page
    // with its caption; a file that cannot be written is logged and still linked.
    void lineChart (const PlotSpec& spec, const juce::String& name, const juce::String& caption);
    void spectrogramChart (const SpectrogramSpec& spec, const juce::String& name, const juce::String& caption);

    // Writes the audio as a 32-bit float WAV file of that name in the folder, through a
    // temporary sibling; a file that cannot be written is logged.
    void wavFile (const juce::String& fileName, const juce::AudioBuffer<float>& audio, double sampleRate);

    // "A: " + nameA, with B "   |   B: " + nameB, then "   |   " + A's rate in kHz with one decimal.
    juce::String subtitle (const trelka::Device& deviceA, const trelka::Device* deviceB) const;

    // The same for a chart or table a section made.
    void lineChart (const SectionChart& chart) { lineChart (chart.spec, chart.name, chart.caption); }
    void table (const SectionTable& t) { table (t.header, t.rows); }

    // The measured sections, in the order a report writes them. Each measures device A and,
    // with the same settings, device B when one is given (nameB then names it), writes its
    // charts, tables and console lines and sets its key of `json`. Report thread. Cancelled and
    // every other exception of a measurement pass through: the section is then left unfinished
    // and its key unset.
    void writeResponse (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double sweepSeconds);
    void writeHarmonics (trelka::Device& deviceA, trelka::Device* deviceB, const std::vector<double>& levelsDb,
                         int highestOrder, double sweepSeconds);
    void writeSineSpectrum (trelka::Device& deviceA, trelka::Device* deviceB, double freqHz, double levelDb);
    void writeThd (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double freqHz);
    void writeAliasing (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double sweepSeconds);
    void writeIntermodulation (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double dfdCentreHz);
    void writeDynamics (trelka::Device& deviceA, trelka::Device* deviceB, double freqHz);
    void writeScope (trelka::Device& deviceA, trelka::Device* deviceB, double freqHz, const std::vector<double>& levelsDb);

    // The program material before (`dry`, two channels) and after A and B (aligned with it, as
    // long; `outputB` null without B), named by its file's name with extension. With `source`,
    // what was done to the file to play it (a rate converted, one channel played on both) is
    // said on the page and its own rate and channels go into results.json.
    void writeProgram (const juce::AudioBuffer<float>& dry, double sampleRate, const juce::AudioBuffer<float>& outputA,
                       const juce::AudioBuffer<float>* outputB, const juce::String& fileName,
                       const ProgramAudio* source = nullptr);
    // B's render of the program material nulled against A's, with the residual as a WAV file.
    void writeNullTest (const juce::AudioBuffer<float>& outputA, const juce::AudioBuffer<float>& outputB, double sampleRate,
                        const juce::String& fileName);

    // What the copies' memory did to the figures, when it did anything (a plug-in that never fell
    // silent, one still ringing at the longest settle): the section "Plug-in memory" with a line
    // per note and the key "memory" (each slot's notes, null for none). Nothing at all without a note.
    void writeMemory (const juce::StringArray& notesA, const juce::StringArray& notesB);

    // Logs "  ! could not write " + the path and notes the file.
    void couldNotWrite (const juce::File& file);

    // Every file the report could not write, in the order it tried them.
    juce::Array<juce::File> unwritten;

    static constexpr int chartWidth = 1400;
    static constexpr int chartHeight = 780;
};
} // namespace trelka::plugin

/*
 * Puts the memory notes of both plug-ins into the report, as one paragraph per note with A's
 * first, and as a "memory" object in the JSON.
 */
#include "report/ConsoleLog.h"
#include "report/ReportJson.h"
#include "report/ReportWriter.h"

namespace trelka::plugin
{
void ReportWriter::writeMemory (const juce::StringArray& notesA, const juce::StringArray& notesB)
{
    // Without a note on either side the section leaves neither a heading nor a "memory" property.
    if (notesA.isEmpty() && notesB.isEmpty())
        return;

    section ("Plug-in memory");
    for (const auto& [slot, name, notes] : { std::tuple { "A", nameA, notesA }, std::tuple { "B", nameB, notesB } })
        for (const auto& note : notes)
            paragraph (juce::String (slot) + " (" + name + "): " + note + ".");

    const auto toJson = [] (const juce::StringArray& notes)
    {
        // Reached when only the other side has notes: null, not an empty list.
        if (notes.isEmpty())
            return juce::var();
        juce::Array<juce::var> list;
        for (const auto& note : notes)
            list.add (note);
        return juce::var (list);
    };
    json->setProperty ("memory", makeJsonObject ({ { "A", toJson (notesA) }, { "B", toJson (notesB) } }));
}
} // namespace trelka::plugin

#include "report/ConsoleLog.h"
#include "report/ReportJson.h"
#include "report/ReportWriter.h"

namespace trelka::plugin
{
void ReportWriter::writeMemory (const juce::String& noteA, const juce::String& noteB)
{
    if (noteA.isEmpty() && noteB.isEmpty())
        return;

    section ("Plug-in memory");
    for (const auto& [slot, name, note] : { std::tuple { "A", nameA, noteA }, std::tuple { "B", nameB, noteB } })
    {
        if (note.isEmpty())
            continue;
        const auto line = juce::String (slot) + " (" + name + "): " + note + ".";
        if (page != nullptr)
            page->paragraph (line);
        logLine ("  " + line);
    }
    const auto orNull = [] (const juce::String& note) { return note.isEmpty() ? juce::var() : juce::var (note); };
    json->setProperty ("memory", makeJsonObject ({ { "A", orNull (noteA) }, { "B", orNull (noteB) } }));
}
} // namespace trelka::plugin

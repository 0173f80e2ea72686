/*
 * Builds the preset, listen and export menus and the LISTEN key's text from plain values, without
 * touching the editor. Item ids start at 1 because showMenuFor drops 0 as a dismissed menu.
 */
#include "editor/ViewMenus.h"

#include "editor/Presets.h"

namespace trelka::plugin
{
juce::PopupMenu makePresetMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Measure for");
    for (int i = 0; i < static_cast<int> (presets.size()); ++i)
    {
        const auto& preset = presets[static_cast<size_t> (i)];
        // The id is the table index plus one, so a handler must subtract 1 to find the preset.
        menu.addItem (i + 1, juce::String (preset.name) + "  -  " + preset.description);
    }
    return menu;
}

juce::PopupMenu makeListenMenu (int listenIndex, bool slotBLoaded)
{
    juce::PopupMenu menu;
    menu.addItem (1, "A", true, listenIndex == 0);
    // The tick follows the index alone, so B can be ticked while it is greyed out.
    menu.addItem (2, "B", slotBLoaded, listenIndex == 1);
    menu.addItem (3, "Dry (the input)", true, listenIndex == 2);
    return menu;
}

juce::String listenKeyText (int listenIndex)
{
    static const juce::StringArray texts { "LISTEN A", "LISTEN B", "LISTEN DRY" };
    return texts[juce::jlimit (0, 2, listenIndex)];
}

juce::PopupMenu makeExportMenu (bool slotALoaded, bool reportBusy, double sequenceSeconds)
{
    juce::PopupMenu menu;
    menu.addItem (exportChartPng, "Save the chart as PNG...");
    menu.addItem (exportCurvesCsv, "Save the curves as CSV...");
    menu.addItem (copyCurvesCsv, "Copy the curves as CSV");
    menu.addSeparator();
    menu.addItem (exportFullReport, "Full report (HTML)...", slotALoaded && ! reportBusy);
    menu.addItem (exportProbeSequence, "Save the probe sequence (WAV)...", sequenceSeconds > 0.0);
    return menu;
}
} // namespace trelka::plugin

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelka::plugin
{
// The main view's pop-up menus, built from plain inputs; the view shows them and hands their
// results to its handlers.

// "Measure for", then the presets with the ids 1 to 5 in table order: "EQ  -  frequency
// response at -18 dBFS" and so on.
juce::PopupMenu makePresetMenu();

// "A", "B" and "Dry (the input)" with the ids 1 to 3, the listened one ticked (the index is
// the "listen" choice); B is offered only when slot B holds a plug-in.
juce::PopupMenu makeListenMenu (int listenIndex, bool slotBLoaded);

// The LISTEN key's text for a "listen" index, limited to 0..2.
juce::String listenKeyText (int listenIndex);

// The export menu's ids.
enum ExportItem
{
    exportChartPng = 1,
    exportCurvesCsv = 2,
    copyCurvesCsv = 3,
    exportFullReport = 4,
    exportProbeSequence = 5
};

// The three chart exports, a separator, the full report (only with a plug-in in slot A and no
// report running) and the probe sequence (only once it exists: its length in seconds above 0).
juce::PopupMenu makeExportMenu (bool slotALoaded, bool reportBusy, double sequenceSeconds);

// Shows the menu in `look` beside `target`, inside the target's window (a key near the window's
// edge would otherwise open it across the edge, onto the desktop). Its result reaches
// `handler (view, id)` later, on the message thread, only while the view exists and never for 0
// (dismissed).
template <typename View, typename Handler>
void showMenuFor (juce::PopupMenu menu, juce::LookAndFeel& look, juce::Component& target, View& view, Handler handler)
{
    menu.setLookAndFeel (&look);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (
                            target.getTopLevelComponent()),
                        [safe = juce::Component::SafePointer<View> (&view), handler] (int id)
                        {
                            if (safe != nullptr && id != 0)
                                handler (*safe, id);
                        });
}
} // namespace trelka::plugin

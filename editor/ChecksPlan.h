#pragma once

#include "jobs/Inspection.h"
#include "ui/Fonts.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace trelka::plugin
{
// One thing the checks panel draws: a line of white text in the embedded typeface, or a status
// icon in a square.
struct ChecksItem
{
    bool icon = false;
    juce::String text;
    juce::Rectangle<int> area;
    float height = 10.0f;
    ui::FontWeight weight = ui::Regular;
    float kerning = 0.0f;
    float alpha = 1.0f; // of an icon: the opacity it is drawn with
    CheckStatus status = CheckStatus::notApplicable; // of an icon
};

// How much lines that are not the plug-in's as it is now keep of their opacity: in the panel, and
// in the status block's summary of them.
inline constexpr float staleAlpha = 0.45f;

// What ends the status block's summary of checks made before slot A's settings changed; that
// line is drawn dimmed as the lines it sums up are.
inline constexpr const char* staleSummaryMark = "  -  BEFORE THE SETTINGS CHANGED";

// What the panel draws, in order, and the height its two sections take.
struct ChecksPlan
{
    std::vector<ChecksItem> items;
    float bottom = 0.0f;
};

// What the panel shows, as the main view hands it over.
struct ChecksInput
{
    const Inspection* checks = nullptr;   // the inspector's last checks; may be for another plug-in
    const Inspection* analyser = nullptr; // its last verification of the analyser
    juce::String pluginName;              // slot A's; empty when slot A is empty
    juce::String status;                  // the inspector's progress while it works
    SettingsStamp now;                    // what slot A and the bench are at now
};

// The panel's two sections for a panel `width` pixels wide: the checks of the plug-in in slot A
// (a result for another plug-in counts as none) and the analyser's verification, each a title
// and its lines, "Stopped: " and the error, or a message saying what to do. Lines made at other
// settings than slot A's now, or being checked again, are dimmed under a line that says so.
ChecksPlan planChecksPanel (const ChecksInput& input, int width);
} // namespace trelka::plugin

#pragma once

#include "jobs/Inspection.h"
#include "jobs/LiveAnalyser.h"
#include "jobs/ProbeEngine.h"
#include "jobs/ProgramNull.h"
#include "jobs/Twin.h"
#include "processor/SettingIds.h"
#include "ui/Chart.h"
#include "editor/HeldCurves.h"

#include <memory>
#include <optional>
#include <vector>

namespace trelka::plugin
{
// Everything the chart of a tab is built from, copied on the message thread: the settings that
// choose what is drawn, the slots, the twins' latest results and the held ones.
struct ChartInput
{
    Tab tab = Tab::linear;
    int view = 0;  // LINEAR: 0 MAGNITUDE, 1 PHASE, 2 DELAY, 3 IMPULSE
    int hview = 0; // HARMONICS: 0 HARMONICS, 1 HAMMERSTEIN
    bool difference = false;

    bool slotALoaded = false;
    bool slotBLoaded = false;
    std::shared_ptr<const Twin::Result> resultA, resultB;
    HeldResults held;        // oldest first
    juce::String twinErrorA; // why twin A could not be opened
    juce::String twinErrorB; // why twin B could not be opened, or was set aside
    bool twinALive = false;
    bool runPendingA = false; // RUN waits for twin A's long result

    // The views of the other tabs, as their SETTINGS choices hold them.
    int dview = 0, yview = 0, tview = 0, aview = 0, iview = 0, rview = 0, lview = 0;
    int qmode = 0, qview = 0, pview = 0;

    double sampleRate = 0.0; // the processor's; not above 0 before it is prepared
    int blockSize = 0;       // likewise
    juce::String slotAName;
    bool programLoaded = false; // program audio is loaded
    std::shared_ptr<const ProgramNull::Result> nulled;
    std::shared_ptr<const LiveAnalyser::Snapshot> live;
    std::shared_ptr<const ProbeEngine::Outcome> probe;
    std::shared_ptr<const Inspection> load; // the inspector's load table (mode 1)
    std::vector<float> loadHistory;         // slot A's load in the DAW, percent, oldest first
    juce::String audioStoppedBy;            // the plug-in the audio thread is stuck in; empty while audio runs
};

// What a chart shows, as a builder plans it and the view hands it to the chart: the curves,
// the axes and the range where the view sets them (what a plan leaves unset keeps the chart's
// last value), the legend's place and the message shown while there is nothing to draw.
struct CurvePlan
{
    enum class Range
    {
        keep,      // the chart's last range mode stays
        automatic, // fitted to the curves from the y axis given
        fixed      // exactly the y axis given
    };

    std::vector<ui::Curve> curves;
    std::optional<ui::Chart::Axis> xAxis, yAxis;
    Range range = Range::keep;
    bool symmetric = false;     // automatic only: around 0, from the steps
    std::vector<double> steps;  // automatic only
    bool legendAtBottom = false;

    enum class Picture
    {
        keep, // the chart's spectrogram stays (cleared already on every tab without one)
        set,  // `spectrogram` is shown
        clear
    };
    Picture picture = Picture::keep;
    ui::Chart::Spectrogram spectrogram;

    // The program-material pair to hand to the null worker; empty when there is none.
    std::shared_ptr<const Twin::Result> nullA, nullB;

    juce::String viewMessage;   // the builder's own reason why nothing can be drawn
    juce::String message;       // what the chart says while it has no curve
    juce::String note;          // what it says below the legend while it has curves
};
} // namespace trelka::plugin

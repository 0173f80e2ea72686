#pragma once

#include "jobs/Inspection.h"
#include "jobs/LiveAnalyser.h"
#include "jobs/ProbeEngine.h"
#include "jobs/ProgramNull.h"
#include "jobs/Twin.h"
#include "hosting/ProgramAudio.h"
#include "editor/MeasuringLine.h"
#include "processor/SettingIds.h"

#include <array>
#include <memory>
#include <vector>

namespace trelka::plugin
{
// What the status block shows of one slot.
struct StatusSlot
{
    bool loaded = false;          // the slot holds a plug-in instance
    bool missing = false;         // it keeps a plug-in that could not be opened
    juce::String name;            // the slot's name: the plug-in's, or the missing one's
    juce::String descriptionName; // of the loaded plug-in
    juce::String manufacturer;
    int latency = 0;              // samples, as the plug-in reports it
    juce::StringArray clampNotes; // what a reference's spec asked for out of range, and runs at instead
};

// Everything the status block reads, copied from the processor and its workers on the message
// thread.
struct StatusInput
{
    std::array<StatusSlot, 2> slots; // A, B
    std::shared_ptr<const Twin::Result> resultA, resultB;
    Tab tab = Tab::linear;
    MeasurementKind viewKind = MeasurementKind::response; // what the twins measure for the tab's view
    int rview = 0, pview = 0, lview = 0;

    double sampleRate = 0.0; // the processor's; not above 0 before it is prepared
    int blockSize = 0;
    std::vector<float> loadHistory; // slot A's load in the DAW, percent of real time, oldest first

    bool inspectorBusy = false;
    juce::String inspectorStatus;
    std::shared_ptr<const Inspection> checks; // the inspector's mode 0
    SettingsStamp checksNow;                  // what slot A and the bench are at now
    std::shared_ptr<const Inspection> load;   // and mode 1

    juce::String probeStatus;
    double sequenceSeconds = 0.0;
    std::shared_ptr<const ProbeEngine::Outcome> probeOutcome;

    std::shared_ptr<const LiveAnalyser::Snapshot> live;
    std::shared_ptr<const ProgramAudio> program;
    std::shared_ptr<const ProgramNull::Result> nulled;

    bool reportBusy = false;
    juce::String reportStatus; // the report thread's, while it is busy

    int qmode = 0;
    juce::String audioStoppedBy; // the plug-in the audio thread is stuck in; empty while audio runs

    std::array<juce::String, 2> twinErrors; // why twin A or B could not be opened
    std::array<std::optional<MeasuringJob>, 2> measuring; // what twin A and B are rendering now
    juce::String statusLine;                // the view's own one-line message
};

// The lines of the status block, top first, in upper case: the slots, the last measurement of
// A and what it found on the current tab (on a tab the twins measure, only a measurement of its
// view: while another view's result is all there is, its figures are not shown beside the wait), the tab's own read-outs, then the messages: that the
// audio stopped, while the audio thread is stuck inside a plug-in (on LIVE, PROBE and in the DAW
// it takes the place of the read-outs of the audio), the report's progress, the twins' errors,
// what a loaded reference's spec asked for out of range and runs at instead,
// the slots whose plug-ins gave no signal back and what the twins are measuring now (on the tabs
// that show the twins' results) and the view's status line, unless it only says that RUN waits
// for what the measuring line tells. At most six come back (the most the block draws) unless there are
// more messages: when more are collected, the last read-outs give way, so that an error or a
// command's outcome is never cut, and a line in their place names them (cutReadOutsText).
juce::StringArray buildStatusLines (const StatusInput& input);

// What a read-out line is called: its words before the first figure (or a word in its place:
// "NONE", "N/A", "SILENT", ...), dash or parenthesis, up to
// a comma or colon, at most three ("THD", "WORST LINE", "BETWEEN THE TONES"); empty for a line that starts with a figure.
juce::String readOutHead (const juce::String& line);

// The line that stands for read-outs cut to make room for the messages under them: how many, and
// their heads when each has one ("2 READ-OUTS CUT FOR THE LINES BELOW: THD, SPUR").
juce::String cutReadOutsText (const juce::StringArray& cut);
} // namespace trelka::plugin

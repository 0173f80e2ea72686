#pragma once

#include "engine/Device.h"
#include "engine/JobControl.h"
#include "hosting/ProgramAudio.h"
#include "report/ReportWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace trelka::plugin
{
// What every step of one report works with, on the report thread.
struct ReportRun
{
    ReportWriter& writer;
    trelka::Device& deviceA;
    trelka::Device* deviceB;               // null without slot B
    const trelka::JobControl& job;         // for waiting on the message thread
    const ProgramAudio* audio;             // null without program material
    juce::AudioBuffer<float> dry;          // the program material as two channels...
    juce::AudioBuffer<float> outputA;      // ...and through A and B, aligned with it,
    juce::AudioBuffer<float> outputB;      // once renderProgram has run
};

// One step of a report, in the order the report runs them. While it runs the status reads its
// text followed by "..."; a report cancelled in it says "cancelled during " + its text.
struct ReportStep
{
    juce::String text;
    std::function<void (ReportRun&)> call;
};

// Makes the steps of one report from what it measures: the program material (null or empty
// when none is loaded) and whether slot B takes part.
using ReportStepTable = std::function<std::vector<ReportStep> (const ProgramAudio* audio, bool withB)>;

// The steps of a full report: the measured sections in their fixed order, then, with program
// material, its rendering and analysis and, with slot B, the null test of B against A.
std::vector<ReportStep> reportSteps (const ProgramAudio* audio, bool withB);

// The step that renders the program material: `dry` two channels of it (a mono file on both),
// `outputA` and `outputB` it through A and B, latency removed, as long as the material.
void renderProgram (ReportRun& run);
} // namespace trelka::plugin

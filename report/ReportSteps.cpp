/*
 * Lists the steps of a report as texts with callbacks, which the job later runs in list order on
 * one shared ReportRun. The program material's steps depend on each other: rendering fills the
 * run's buffers, which the analysis and the null test then read.
 */
#include "report/ReportSteps.h"

#include "engine/SineAnalysis.h"
#include "engine/SweepSettings.h"

namespace trelka::plugin
{
std::vector<ReportStep> reportSteps (const ProgramAudio* audio, bool withB)
{
    std::vector<ReportStep> steps {
        { "Frequency response", [] (ReportRun& run) { run.writer.writeResponse (run.deviceA, run.deviceB, -18.0, 8.0); } },
        { "Harmonics", [] (ReportRun& run) { run.writer.writeHarmonics (run.deviceA, run.deviceB, { -18.0, -6.0 }, trelka::refinedHarmonicOrders, 8.0); } },
        { "Spectrum of a sine", [] (ReportRun& run) { run.writer.writeSineSpectrum (run.deviceA, run.deviceB, trelka::testSineHz, -12.0); } },
        { "THD against frequency and level", [] (ReportRun& run) { run.writer.writeThd (run.deviceA, run.deviceB, -12.0, trelka::testSineHz); } },
        { "Aliasing", [] (ReportRun& run) { run.writer.writeAliasing (run.deviceA, run.deviceB, -6.0, 8.0); } },
        { "Intermodulation", [] (ReportRun& run) { run.writer.writeIntermodulation (run.deviceA, run.deviceB, -6.0, 12000.0); } },
        { "Dynamics", [] (ReportRun& run) { run.writer.writeDynamics (run.deviceA, run.deviceB, 1000.0); } },
        { "Scope", [] (ReportRun& run) { run.writer.writeScope (run.deviceA, run.deviceB, 100.0, { -18.0, -6.0, 0.0 }); } },
    };

    // Without samples there is nothing to render, so the list ends with the measured sections.
    if (audio == nullptr || audio->audio.getNumSamples() == 0)
        return steps;

    const auto fileName = audio->file.getFileName();
    steps.push_back ({ "Rendering " + fileName, renderProgram });
    // The file name is captured by value because the callback runs after this function has
    // returned.
    steps.push_back ({ "Analysing " + fileName, [fileName] (ReportRun& run)
    {
        run.writer.writeProgram (run.dry, run.audio->sampleRate, run.outputA, run.deviceB != nullptr ? &run.outputB : nullptr, fileName,
                                 run.audio);
    } });
    // withB must agree with the run's deviceB: without that device outputB stays empty.
    // ReportJob's callers derive both from whether B has an instance.
    if (withB)
        steps.push_back ({ "Null test", [fileName] (ReportRun& run)
        {
            run.writer.writeNullTest (run.outputA, run.outputB, run.audio->sampleRate, fileName);
        } });
    return steps;
}

void renderProgram (ReportRun& run)
{
    const auto& program = run.audio->audio;
    const auto length = program.getNumSamples();
    const auto channels = program.getNumChannels();
    run.dry.setSize (2, length);
    // Mono material gives source channel 0 for both: jmin (1, 0) is 0. Channels past the second
    // are left out. The material needs at least one channel, or the index would be -1.
    for (int c = 0; c < 2; ++c)
        run.dry.copyFrom (c, 0, program, juce::jmin (c, channels - 1), 0, length);

    run.outputA = run.deviceA.renderAligned (run.dry);
    if (run.deviceB != nullptr)
        run.outputB = run.deviceB->renderAligned (run.dry);
}
} // namespace trelka::plugin

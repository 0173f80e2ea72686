#include "report/ReportSteps.h"

namespace trelka::plugin
{
std::vector<ReportStep> reportSteps (const ProgramAudio* audio, bool)
{
    std::vector<ReportStep> steps;
    if (audio != nullptr && audio->audio.getNumSamples() > 0)
        steps.push_back ({ "Rendering " + audio->file.getFileName(), renderProgram });
    return steps;
}

void renderProgram (ReportRun& run)
{
    const auto& program = run.audio->audio;
    const auto length = program.getNumSamples();
    const auto channels = program.getNumChannels();
    run.dry.setSize (2, length);
    for (int c = 0; c < 2; ++c)
        run.dry.copyFrom (c, 0, program, juce::jmin (c, channels - 1), 0, length);

    run.outputA = run.deviceA.renderAligned (run.dry);
    if (run.deviceB != nullptr)
        run.outputB = run.deviceB->renderAligned (run.dry);
}
} // namespace trelka::plugin

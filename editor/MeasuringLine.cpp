/*
 * Turns the jobs the two twins are running into the one line the status block shows. measuringJob
 * makes a snapshot of a running job with its age in seconds, and measuringLine joins the snapshots
 * of A and B into text, leaving out jobs that are still too young. Nothing is kept between calls,
 * so the caller compares the new line with the last one to see whether to repaint.
 */
#include "editor/MeasuringLine.h"

#include "ui/NumberText.h"

#include <algorithm>
#include <cmath>

namespace trelka::plugin
{
namespace
{
// The measurement a kind makes, as its tab and view name it.
juce::String kindName (MeasurementKind kind)
{
    switch (kind)
    {
        case MeasurementKind::response: return "RESPONSE";
        case MeasurementKind::harmonics: return "HARMONICS";
        case MeasurementKind::sineSpectrum: return "SPECTRUM OF A SINE";
        case MeasurementKind::thdAgainstLevel: return "THD AGAINST LEVEL";
        case MeasurementKind::thdAgainstFrequency: return "THD AGAINST FREQUENCY";
        case MeasurementKind::responseAtLevels: return "RESPONSE AT LEVELS";
        case MeasurementKind::staticCurve: return "STATIC CURVE";
        case MeasurementKind::attackRelease: return "ATTACK AND RELEASE";
        case MeasurementKind::scope: return "SCOPE";
        case MeasurementKind::decay: return "DECAY";
        case MeasurementKind::noise: return "NOISE";
        case MeasurementKind::aliasingSpectrogram: return "ALIASING SPECTROGRAM";
        case MeasurementKind::aliasingWorstLines: return "WORST LINES";
        case MeasurementKind::imdSmpte: return "SMPTE IMD";
        case MeasurementKind::imdCcif: return "CCIF IMD";
        case MeasurementKind::imdDfd: return "DFD IMD";
        case MeasurementKind::multitone: return "MULTITONE";
        case MeasurementKind::program: return "AUDIO FILE";
        default: return "MEASUREMENT";
    }
}

juce::String jobText (const MeasuringJob& job)
{
    return (job.refined ? "REFINED " : "") + kindName (job.settings.kind);
}
} // namespace

std::optional<MeasuringJob> measuringJob (const std::optional<Twin::Running>& running, juce::uint32 nowMs)
{
    if (! running.has_value())
        return std::nullopt;
    // The subtraction is unsigned, so it stays right when the millisecond counter wraps: started
    // at 4294967000 and read at 704 gives 1000 ms, that is 1.0 s.
    return MeasuringJob { running->settings, running->refined, static_cast<double> (nowMs - running->startedMs) / 1000.0 };
}

juce::String measuringLine (const std::array<std::optional<MeasuringJob>, 2>& jobs)
{
    // The limit itself counts as told: 0.99 s is silent, 1.0 s is not.
    const auto told = [] (const std::optional<MeasuringJob>& job)
    { return job.has_value() && job->seconds >= measuringToldAfterSeconds; };
    const auto& a = jobs[0];
    const auto& b = jobs[1];
    // Past this point at least one job is told, which is what lets the last branch below read B
    // whenever A is not told.
    if (! told (a) && ! told (b))
        return {};

    juce::String who, what;
    // The texts are compared, not the settings, so two jobs of the same kind and refinement share
    // one wording even if their other settings differ.
    if (told (a) && told (b) && jobText (*a) == jobText (*b))
    {
        who = "A AND B";
        what = jobText (*a);
    }
    else if (told (a) && told (b))
    {
        who = "A AND B";
        what = jobText (*a) + ", " + jobText (*b);
    }
    else
    {
        who = told (a) ? "A" : "B";
        what = jobText (told (a) ? *a : *b);
    }
    // An untold job counts as 0. With A at 12.7 s and B at 3.2 s the line ends in 12 S, and
    // rounding down keeps the text unchanged within each second.
    const auto longest = std::max (told (a) ? a->seconds : 0.0, told (b) ? b->seconds : 0.0);
    return "MEASURING " + who + ": " + what + "  -  " + ui::wholeText (std::floor (longest)) + " S";
}
} // namespace trelka::plugin

/*
 * Carries out one measurement job: measureTwinKind switches on the kind in the job's settings and
 * fills the matching fields of the caller's Result, leaving the others as they were. The
 * sweep-based kinds start from sweepFor, and the decay and the responses at several levels then
 * adjust that sweep before playing it. Test signals reach the plug-in through job.chosen, while
 * program material goes through job.instance. The longJob flag picks between a quick pass and a
 * slower, finer one. No state is kept here between calls, so a job's outcome lives in the Result
 * it was handed.
 */
#include "jobs/TwinMeasurement.h"

#include "engine/DecayBand.h"
#include "engine/IdentityDevice.h"
#include "engine/ResponseReader.h"
#include "hosting/ProgramAudio.h"
#include "jobs/CheckSignals.h"
#include "jobs/PluginMemory.h"

#include <algorithm>

namespace trelka::plugin
{
// Sets values common to all sweeps first, then lets the branch for the kind override them, so the
// order matters. A kind without a branch of its own, such as the plain response, gets the last
// one: 4 s long or 0.34 s quick, with one harmonic order.
trelka::SweepSettings sweepFor (MeasurementKind kind, bool longJob, double levelDb)
{
    trelka::SweepSettings sweep;
    sweep.startHz = 10.0;
    sweep.endHz = 0.0;
    sweep.levelDb = levelDb;
    sweep.harmonics = 1;
    sweep.minWindowSeconds = 0.06;
    sweep.keepPreRinging = true;
    sweep.impulseSeconds = 0.0;
    sweep.tailSeconds = longJob ? 0.5 : 0.15;
    sweep.preSilenceSeconds = longJob ? 0.25 : 0.08;
    sweep.windowFollowsRing = longJob;

    if (kind == MeasurementKind::harmonics)
    {
        sweep.seconds = longJob ? 8.0 : 0.9;
        sweep.harmonics = longJob ? trelka::refinedHarmonicOrders : 5;
        sweep.minWindowSeconds = longJob ? 0.06 : 0.015;
        sweep.keepPreRinging = false;
    }
    else if (kind == MeasurementKind::responseAtLevels)
    {
        sweep.seconds = longJob ? 2.0 : 0.34;
        // Its harmonics' windows show where products folded back from above Nyquist reach the
        // curves; three orders need no longer a sweep than the refined one plays.
        sweep.harmonics = longJob ? 3 : 1;
    }
    else if (kind == MeasurementKind::decay)
    {
        sweep.seconds = longJob ? 4.0 : 1.0;
        // Tail and impulse lengths are only minimums here; measureDecay raises both when the
        // plug-in rings longer.
        sweep.tailSeconds = longJob ? 8.0 : 2.0;
        sweep.impulseSeconds = longJob ? 8.0 : 2.0;
        sweep.windowFollowsRing = false; // the decay reads the impulse response itself
    }
    else
    {
        sweep.seconds = longJob ? 4.0 : 0.34;
    }
    return sweep;
}

namespace
{
// From -60 dBFS up to 0 in equal steps, 0 included.
std::vector<double> levelsUpToFullScale (double stepDb)
{
    std::vector<double> levels;
    // The 0.001 margin keeps 0 dB in the list even if repeated adding lands slightly above it. A
    // step of 6 gives 11 levels and a step of 2 gives 31. The step must be positive, or the loop
    // would not end.
    for (auto level = -60.0; level <= 0.001; level += stepDb)
        levels.push_back (level);
    return levels;
}

// The responses at each level, in order: each recording read while the next level's sweep plays.
std::vector<trelka::FrequencyResponse> measureAtLevels (const TwinJob& job, trelka::SweepSettings sweep,
                                                        const std::vector<double>& levels)
{
    trelka::ResponseReader reader (job.chosen.job);
    for (const auto level : levels)
    {
        // The sweep is a by-value copy, so whatever level the caller put in it is replaced here
        // without touching the caller's settings.
        sweep.levelDb = level;
        reader.read (trelka::recordFrequencyResponse (job.chosen, sweep, job.channel));
    }
    return reader.results();
}

void measureDecay (Twin::Result& result, const TwinJob& job, trelka::SweepSettings sweep)
{
    sweep.impulseSeconds = decayResponseSeconds (sweep.impulseSeconds, job.chosen.ringOutSeconds());
    // The tail must last at least as long as the impulse response to be read. If a quick job's
    // response grows from 2 s to 6 s, its 2 s tail grows to 6 s too.
    sweep.tailSeconds = std::max (sweep.tailSeconds, sweep.impulseSeconds);
    result.response = trelka::measureFrequencyResponse (job.chosen, sweep, job.channel);

    // The measurement system's own response through a wire is the reference the decay is read
    // net of and the tail must rise above.
    trelka::IdentityDevice wire (job.chosen.sampleRate(), job.chosen.blockSize());
    // The wire shares the job, sample rate, block size and sweep of the real measurement, so the
    // two responses differ only by what the plug-in does.
    wire.job = job.chosen.job;
    const auto own = trelka::measureFrequencyResponse (wire, sweep, 0);

    const auto band = trelka::throughDecayBand (result.response.decayResponse, result.response.decayPeak, own.decayResponse,
                                                own.decayPeak, job.chosen.sampleRate(), result.response.startHz,
                                                result.response.endHz);
    result.decay = trelka::analyseDecay (band.response, band.start, job.chosen.sampleRate(), &band.reference, band.referenceStart);
    // Set after analyseDecay, because that assignment replaces the whole decay struct and would
    // wipe an earlier value.
    result.decay.start = result.response.measuredLatency;
    // The raw response has served its purpose once the band has been cut from it; dropping it
    // sooner would leave throughDecayBand nothing to read.
    result.response.decayResponse = {};
}

// Program material goes through the instance itself, whatever the channel choice.
void measureProgram (Twin::Result& result, const TwinJob& job)
{
    const auto* program = job.audio;
    if (program == nullptr || program->audio.getNumSamples() == 0)
    {
        result.message = "Drop an audio file here, or press LOAD AUDIO";
        return;
    }

    auto length = program->audio.getNumSamples();
    // A quick job takes at most the first ten seconds, 480000 samples at 48 kHz; shorter material
    // is used whole.
    if (! job.longJob)
        length = juce::jmin (length, static_cast<int> (10.0 * program->sampleRate));

    juce::AudioBuffer<float> input (2, length);
    // A mono file feeds both sides, since the index is capped at its last channel: min(1, 0) is 0.
    // Channels past the second are ignored.
    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 0, program->audio, juce::jmin (c, program->audio.getNumChannels() - 1), 0, length);

    auto output = job.instance.renderAligned (input);
    result.program = trelka::analyseProgram (input, output, program->sampleRate);
    // The buffer is moved, not copied, so this must follow the analysis that reads it.
    result.programOutput = std::make_shared<const juce::AudioBuffer<float>> (std::move (output));
    result.programId = program->id;
    result.programName = program->file.getFileName();
}
} // namespace

double decayResponseSeconds (double minimumSeconds, double ringOutSeconds)
{
    // Twice the ring-out, held between the minimum and a cap. With a minimum of 2 s, a ring-out of
    // 0.5 s gives 2 s, and one of 3 s gives 6 s if the cap allows. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    return std::clamp (2.0 * ringOutSeconds, minimumSeconds, std::max (minimumSeconds, 2.0 * longestRingOutSeconds));
}

bool noSignalCameOut (const Twin::Result& result)
{
    // If nothing was played in, silence at the output proves nothing, so the answer is false; a
    // Result with untouched peaks lands here too.
    return ! trelka::isNoLevel (result.inputPeakDb) && ! holdsSignal (result.outputPeakDb, result.inputPeakDb);
}

void measureTwinKind (Twin::Result& result, const TwinJob& job)
{
    const auto kind = job.settings.kind;
    const auto longJob = job.longJob;
    const double level = job.settings.levelDb;
    const double frequency = job.settings.frequencyHz;

    // There is no default case: a kind added to the enum without a case here would leave the
    // result unfilled.
    switch (kind)
    {
        case MeasurementKind::response:
        case MeasurementKind::harmonics:
            result.response = trelka::measureFrequencyResponse (job.chosen, sweepFor (kind, longJob, level), job.channel);
            break;

        case MeasurementKind::sineSpectrum:
        {
            trelka::SineSettings sine;
            sine.freqHz = frequency;
            sine.levelDb = level;
            sine.settleSeconds = longJob ? 0.5 : 0.1;
            // At 48 kHz, 65536 points put the bins about 0.73 Hz apart, and 16384 points about 2.9
            // Hz.
            sine.fftSize = longJob ? 65536 : 16384;
            sine.maxHarmonic = 400;
            sine.kaiserBeta = 20.0;
            result.sine = trelka::measureSine (job.chosen, sine, job.channel);
            break;
        }

        case MeasurementKind::thdAgainstLevel:
            result.thd = trelka::measureThdAgainstLevel (job.chosen, frequency, levelsUpToFullScale (longJob ? 2.0 : 6.0),
                                                         job.channel);
            break;

        case MeasurementKind::thdAgainstFrequency:
        {
            const auto frequencies = longJob ? trelka::thirdOctaveFrequencies (20.0, 20000.0)
                                             : std::vector<double> { 31.5, 63.0, 125.0, 250.0, 500.0,
                                                                     1000.0, 2000.0, 4000.0, 8000.0, 16000.0 };
            result.thd = trelka::measureThdAgainstFrequency (job.chosen, frequencies, level, job.channel);
            break;
        }

        case MeasurementKind::responseAtLevels:
        {
            const auto levels = longJob ? std::vector<double> { -40.0, -30.0, -20.0, -12.0, -6.0, -3.0, 0.0 }
                                        : std::vector<double> { -40.0, -20.0, -10.0, 0.0 };
            // The 0.0 is only a placeholder, as measureAtLevels sets the level anew for each
            // sweep.
            result.levelResponses = measureAtLevels (job, sweepFor (kind, longJob, 0.0), levels);
            // Stored in the order the sweeps were played, so a reader can match levels to
            // responses by index.
            result.levelsDb = levels;
            break;
        }

        case MeasurementKind::staticCurve:
            result.staticCurve = trelka::measureStaticCurve (job.chosen, frequency, -60.0, 0.0, longJob ? 1.0 : 6.0,
                                                             longJob ? 0.3 : 0.1, job.channel);
            // The fit works from the curve just measured, so it has to come second.
            result.compression = trelka::fitCompression (result.staticCurve);
            break;

        case MeasurementKind::attackRelease:
            result.attackRelease = trelka::measureAttackRelease (job.chosen, frequency, -40.0, -10.0, longJob ? 1.0 : 0.5,
                                                                 longJob ? 2.0 : 1.0, job.channel);
            break;

        case MeasurementKind::scope:
            result.scope = trelka::measureScope (job.chosen, frequency, { -24.0, -12.0, -6.0, 0.0 }, job.channel);
            break;

        case MeasurementKind::decay:
            measureDecay (result, job, sweepFor (kind, longJob, level));
            break;

        case MeasurementKind::noise:
            result.noise = trelka::measureNoise (job.chosen, longJob ? 3.0 : 0.5, job.channel);
            break;

        case MeasurementKind::aliasingSpectrogram:
        {
            trelka::AliasingSettings aliasing;
            aliasing.levelDb = level;
            aliasing.sweepSeconds = longJob ? 6.0 : 1.5;
            aliasing.sweep = true;
            aliasing.overlap = longJob ? 4 : 8;
            aliasing.settleSeconds = 0.25;
            aliasing.fftSize = 0;
            result.aliasing = trelka::measureAliasing (job.chosen, aliasing, job.channel);
            break;
        }

        case MeasurementKind::aliasingWorstLines:
        {
            trelka::AliasingSettings aliasing;
            aliasing.levelDb = level;
            aliasing.sweepSeconds = 10.0;
            aliasing.sweep = false;
            aliasing.overlap = 4;
            // The argument is inverted: this function is given true for a quick job, unlike the
            // longJob flag used elsewhere.
            aliasing.frequencies = trelka::aliasingFrequencies (! longJob);
            aliasing.settleSeconds = longJob ? 0.25 : 0.1;
            aliasing.fftSize = longJob ? 0 : 16384;
            result.aliasing = trelka::measureAliasing (job.chosen, aliasing, job.channel);
            break;
        }

        case MeasurementKind::imdSmpte:
        case MeasurementKind::imdCcif:
        case MeasurementKind::imdDfd:
        {
            trelka::ImdSettings imd;
            // The case labels admit just three kinds, so the final branch can only be imdDfd.
            imd.kind = kind == MeasurementKind::imdSmpte ? "smpte" : kind == MeasurementKind::imdCcif ? "ccif" : "dfd";
            imd.levelDb = level;
            imd.centreHz = frequency;
            imd.settleSeconds = longJob ? 0.5 : 0.1;
            imd.analysisSeconds = longJob ? 1.3 : 0.65;
            result.imd = trelka::measureIntermodulation (job.chosen, imd, job.channel);
            break;
        }

        case MeasurementKind::multitone:
        {
            // The tones are built for the device's own sample rate and must be played through that
            // same device.
            const auto tones = trelka::makeMultitone (job.chosen.sampleRate(), longJob ? 65536 : 16384,
                                                      longJob ? 61 : 31, level);
            result.multitone = trelka::measureMultitone (job.chosen, tones, longJob ? 0.5 : 0.1, job.channel);
            break;
        }

        case MeasurementKind::program:
            measureProgram (result, job);
            break;
    }
}
} // namespace trelka::plugin

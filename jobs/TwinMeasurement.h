#pragma once

#include "engine/Device.h"
#include "engine/SweepSettings.h"
#include "jobs/Twin.h"

namespace trelka::plugin
{
// One twin job: the devices it renders through and what it renders.
struct TwinJob
{
    trelka::Device& chosen;   // the instance device or its mid-side wrapper, by channel
    int channel;              // the analysed output channel of `chosen`
    trelka::Device& instance; // the instance device itself: program material ignores the channel
    const Twin::Settings& settings;
    bool longJob;
    const ProgramAudio* audio; // null without program material
};

// The sweep of the kinds that measure a response (0, 1, 5 and 9), for a quick or a long job at
// the given level.
trelka::SweepSettings sweepFor (MeasurementKind kind, bool longJob, double levelDb);

// How much of the impulse response the decay measurement keeps (and records after its sweep),
// s: twice the device's ring-out, so that a decay reaches 120 dB below its start, where a
// float measurement meets its noise; never less than the job's own minimum, and at most twice
// the longest ring-out the bench settles for.
double decayResponseSeconds (double minimumSeconds, double ringOutSeconds);

// Whether a result holds no signal from the plug-in, by the rule the checks judge their outputs
// by (holdsSignal): something went in and nothing made of it came out, as with an instrument,
// which plays nothing without notes. A job that played silence (the noise measurement) never
// counts: its silence is what it measures.
bool noSignalCameOut (const Twin::Result& result);

// Renders the job's kind with its quick or long settings into the result's field for that kind.
// A kind outside 0 ... 17 renders nothing. Throws what the engine throws (Cancelled among it).
void measureTwinKind (Twin::Result& result, const TwinJob& job);
} // namespace trelka::plugin

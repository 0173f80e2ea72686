/*
 * Runs four analyses in a row on one device. A replaying device hands out its recorded parts in
 * render order, so the part indices used for clearing hold only while each analysis renders
 * exactly once, in this order.
 */
#include "engine/ProbeMeasurements.h"

namespace trelka
{
void runProbeMeasurements (Device& device, ProbeResult& result)
{
    constexpr int channel = 0;

    // In a replay, a render whose length, tail included, differs from its recorded part throws,
    // which skips the analyses after it.
    SweepSettings sweep;
    sweep.startHz = 10.0;
    sweep.endHz = 0.0;
    sweep.seconds = 4.0;
    sweep.levelDb = -18.0;
    sweep.harmonics = 5;
    sweep.tailSeconds = 0.5;
    sweep.minWindowSeconds = 0.06;
    sweep.keepPreRinging = true;
    sweep.preSilenceSeconds = 0.25;
    sweep.impulseSeconds = 0.0;
    result.response = measureFrequencyResponse (device, sweep, channel);

    SineSettings sine;
    sine.freqHz = testSineHz;
    sine.levelDb = -12.0;
    sine.settleSeconds = 0.5;
    sine.fftSize = 65536;
    sine.maxHarmonic = 400;
    sine.kaiserBeta = 20.0;
    result.sine = measureSine (device, sine, channel);

    ImdSettings imd;
    imd.kind = "smpte";
    imd.levelDb = -6.0;
    imd.centreHz = 12000.0;
    imd.settleSeconds = 0.5;
    imd.analysisSeconds = 1.3;
    result.intermodulation = measureIntermodulation (device, imd, channel);

    // Built at the device's rate, which a replay reports as the sequence's.
    const auto multitone = makeMultitone (device.sampleRate(), 65536, 61, -12.0);
    result.multitone = measureMultitone (device, multitone, 0.25, channel);
}

void clearProbeReading (ProbeResult& result, size_t part)
{
    // Clear only after the list has run, or the analysis would fill the field again; an index past
    // the list changes nothing.
    switch (part)
    {
        case probeResponsePart: result.response = {}; break;
        case probeSinePart: result.sine = {}; break;
        case probeImdPart: result.intermodulation = {}; break;
        case probeMultitonePart: result.multitone = {}; break;
        default: break;
    }
}
} // namespace trelka

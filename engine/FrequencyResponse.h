#pragma once

#include "engine/Device.h"
#include "engine/ResponseBins.h"
#include "engine/SweepSettings.h"

#include <memory>
#include <vector>

namespace trelka
{
// One synchronized-sweep measurement: the linear response on a 600-point logarithmic grid, the
// measured delay, an impulse view, harmonic distortion and the Hammerstein kernels.
struct FrequencyResponse
{
    double levelDb = 0.0;
    double sweepRate = 0.0;
    double sweepSeconds = 0.0;
    double startHz = 0.0;
    double endHz = 0.0;
    int harmonics = 0;
    int reportedLatency = 0;
    int measuredLatency = 0;           // −1 when nothing clear arrived (see noClearArrivalNote)
    std::vector<double> freq;
    std::vector<double> magnitudeDb;
    // Unwrapped, read from the bins. Whole turns such that, with the measured delay beyond the
    // reported latency left out, it lies within ±180° at 1 kHz (lower for a delay of more than
    // 0.1 ms): a delay's phase is -360° · f · delay, its turns counted from 0 Hz.
    std::vector<double> phaseDeg;
    std::vector<double> groupDelayMs;  // beyond the reported latency
    // The magnitude, phase and group delay at every bin from the grid's first frequency to its
    // last, which the grid's phase and delay are read from: what the grid steps over is read
    // there. Shared by every copy of the result; null in a response not measured.
    std::shared_ptr<const ResponseBins> bins;
    std::vector<std::vector<double>> harmonicDbc; // orders 2 .. H, on freq as the fundamental
    // Where a harmonic's reading is left out of harmonicDbc (NaN) because another order's folded
    // harmonic, as loud as the device makes that order in the band's top octave (or as loud as
    // the orders read say it can be past them), can lie in its window within 34 dB of it: that
    // level, dBc; NaN elsewhere.
    // Orders 2 .. H, on freq as the fundamental.
    std::vector<std::vector<double>> foldedDbc;
    // Where a harmonic's reading is left out of harmonicDbc (NaN) because its window holds as
    // much of something else: the device's own linear response (a ring longer than the recording,
    // cut at its end), its neighbouring orders' ringing, or what the window holds beside the
    // harmonic's arrival that neither noise nor the sweep's leakage explains: the most the
    // harmonic can be, dBc; NaN elsewhere. Orders 2 .. H, on freq as the fundamental.
    std::vector<std::vector<double>> floorDbc;
    // THD of the orders kept; NaN where those left out could hold 4.7 % of its power (0.2 dB), or
    // where those under the floor could (thdFloorDb then holds the most it can be, dB; NaN
    // elsewhere).
    std::vector<double> thdDbc;
    std::vector<double> thdFloorDb;
    std::vector<std::vector<double>> hammersteinDb; // orders 1 .. H, on freq as the output frequency
    // How long after its peak the linear response was read over, s: the sweep's tail, which a
    // refined response lengthens (up to 16 s) to hold what the device rings, or its arrival alone
    // (25 ms) for a device that does not ring but folds products back; stillChanging when it
    // still changed at the longest window or at the finest bins (1/40 Hz) it was read in.
    double windowSeconds = 0.0;
    bool stillChanging = false;
    // Read at the arrival alone: where the products folded back from above Nyquist that cross it
    // may move the response by 0.1 dB (standing within 40 dB of it), their level under it, dB;
    // NaN elsewhere. On freq; empty for a response read over its whole window.
    std::vector<double> foldedDb;
    std::vector<double> impulseMs;     // from the start of the stimulus
    std::vector<double> impulse;
    std::vector<double> decayResponse;
    int decayPeak = 0;
    juce::String note;                 // why the sweep was lengthened, and/or noClearArrivalNote
};

// What `note` says (after the plan's reason, if any) when the deconvolved response has no peak
// standing clear of its own noise within the searched range: the device was silent, or its
// output came later than the measurement lasted.
inline constexpr const char* noClearArrivalNote = "nothing clear arrived within the measurement, so its latency is not measured";

// What the response says (in its note) when it still changed at the longest window or the finest
// bins it could be read in: "still changing when read over 16.0 s in bins of 0.023 Hz, the most the
// bench reads: what rings longer or is narrower reads shallower".
juce::String stillChangingNote (const FrequencyResponse& response);

// What a chart of the harmonics says of the readings left out for aliasing: "H2, H4 and THD left
// out where aliasing falls in their windows"; empty when none was.
juce::String aliasingNote (const FrequencyResponse& response);

// The readings left out for aliasing, as the notes name them: "H2, H4 and THD" from the orders
// (2 up) whose row of foldedDbc holds a level somewhere, and THD where `thdLeftOut`; empty when none.
juce::String aliasedReadings (const std::vector<std::vector<double>>& foldedDbc, bool thdLeftOut);

// What is said of the readings (from aliasedReadings) under the analysis' floor, whose curves
// have gaps there: "H2 and THD under the floor where they have gaps", "H3 under the floor where
// it has gaps"; empty when there are none.
juce::String underFloorNote (const juce::String& readings);
// That of the response's harmonics and THD; and of the Hammerstein branches, which rest on them.
juce::String underFloorNote (const FrequencyResponse& response);
juce::String branchesUnderFloorNote (const FrequencyResponse& response);

// A THD named with the orders it counts up to `highestOrder`: "THD H2-H9" for nine, "THD H2" for
// two, "THD" for one (it counts none).
juce::String thdName (int highestOrder);
// That of the response's THD, which counts the orders of its harmonicDbc.
juce::String thdName (const FrequencyResponse& response);
// The same of the Hammerstein branches, which rest on those readings; empty when none was left out.
juce::String branchesAliasingNote (const FrequencyResponse& response);

// floatNoiseText of the harmonics and of the distortion branches: nothing where a reading was left
// out for aliasing or under a floor, which lies above the float noise.
juce::String harmonicsFloatNoiseText (const FrequencyResponse& response);
juce::String branchesFloatNoiseText (const FrequencyResponse& response);

// The highest frequency a harmonic or a Hammerstein branch is read at, of a sweep played up to
// endHz at sampleRate.
double highestHarmonicHz (double endHz, double sampleRate);

// The Hammerstein branches of order 2 and up: the first is the linear response, no distortion.
std::vector<std::vector<double>> distortionBranches (const FrequencyResponse& response);

// The response's magnitude, phase or group delay on its 600-point grid.
const std::vector<double>& gridValues (const FrequencyResponse& response, ResponseValue which);

// The response's magnitude, phase or group delay as a chart of 20 Hz to 20 kHz draws it: its bins in
// drawnColumns steps, each from its lowest to its highest bin; a response without bins gives its
// grid's points.
void drawnResponse (const FrequencyResponse& response, ResponseValue which, std::vector<double>& hz,
                    std::vector<double>& values);

// Plays one sweep through the device and analyses the given output channel (clamped to the
// channels the device returns). Lets Cancelled and every other exception of the device pass.
FrequencyResponse measureFrequencyResponse (Device& device, const SweepSettings& settings, int channel);

// The same in two parts: recordFrequencyResponse asks the device for all the measurement needs of
// it (its renders, and what it knows of itself), readFrequencyResponse makes the figures of that,
// on any thread, so that the next measurement's renders need not wait for them. The read throws
// Cancelled once the job given is cancelled; without one it runs to the end.
struct RecordedResponse;
std::shared_ptr<const RecordedResponse> recordFrequencyResponse (Device& device, const SweepSettings& settings, int channel);
FrequencyResponse readFrequencyResponse (const RecordedResponse& recorded, const JobControl* job = nullptr);
} // namespace trelka

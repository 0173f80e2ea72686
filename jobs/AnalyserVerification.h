#pragma once

#include "engine/Device.h"
#include "engine/FrequencyResponse.h"
#include "engine/SampleRates.h"
#include "jobs/Inspection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace trelka::plugin
{
// What every self-verification check is given besides its device.
struct VerificationContext
{
    double sampleRate = defaultSampleRate;
    const trelka::JobControl* job = nullptr;
};

// A check of one reference: measures through the device and appends its lines.
using ReferenceCheck = std::function<void (trelka::Device&, juce::AudioPluginInstance&,
                                           const VerificationContext&, std::vector<CheckLine>&)>;

// The analyser measured against seven references whose responses are known exactly: ten lines,
// each passed or failed, in a fixed order. Throws Cancelled when the job is cancelled.
std::vector<CheckLine> verifyAnalyser (double sampleRate, const trelka::JobControl* job);

// Builds the reference of `spec` ("delay:256"), prepares it at the context's rate with blocks of
// 512 on the calling thread, and runs the check through a device over it. A spec the parser
// refuses adds nothing.
void verifyReference (const juce::String& spec, const ReferenceCheck& check,
                      const VerificationContext& context, std::vector<CheckLine>& lines);

// The seven checks, for "peak:1000:1:6", "delay:256", "poly:0.1:0.05", "clip:0.5",
// "comp:-20:4:5:100", "comb:1:241" and "gain:0".
void verifyBell (trelka::Device&, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>&);
void verifyDelay (trelka::Device&, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>&);
void verifyPolynomial (trelka::Device&, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>&);
void verifyClipAliasing (trelka::Device&, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>&);
void verifyCompressor (trelka::Device&, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>&);
void verifyComb (trelka::Device&, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>&);
void verifySilence (trelka::Device&, juce::AudioPluginInstance&, const VerificationContext&, std::vector<CheckLine>&);

// The two bell lines from a measured response: its magnitude and phase against the +6 dB,
// Q 1, 1 kHz bell's at every grid frequency from 30 Hz to 18 kHz. A line with no finite point
// to compare fails.
void addBellLines (const trelka::FrequencyResponse& response, double sampleRate, std::vector<CheckLine>& lines);

// The curve's value at the grid frequency nearest to `hz` in log distance (the first one on a
// tie); 0 for an empty curve.
double valueAtFrequency (const trelka::FrequencyResponse& response, const std::vector<double>& curve, double hz);
} // namespace trelka::plugin

#pragma once

#include "engine/Levels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace trelka::plugin
{
// Two channels of uniform noise in ±amplitude: channel 0 first, then channel 1, from one
// generator with this seed, so a seed always gives the same noise.
juce::AudioBuffer<float> makeNoise (int samples, double amplitude, std::int32_t seed);

// How far below the peak of two outputs their difference may lie and still be only the float
// noise of the arithmetic that made them: a float carries 24 bits, so one rounding moves a sample
// by up to 2^-24 of the peak (-144.5 dB), and a chain of filters, gains and mixes stays within 16
// times that (2^-20, -120.4 dB). Every fault the checks look for lies far above it.
inline constexpr double arithmeticBelowPeakDb = -120.41199826559248; // 20 log10 (2^-20)

// How two outputs differ, sample for sample over the channels and samples both have.
struct Difference
{
    double largestDb = trelka::noLevelDb; // the largest difference of two finite samples, dB
    int nonFinite = 0;                     // samples where one is NaN or infinite and the other is not the same
    double peakDb = trelka::noLevelDb;    // the larger of the two outputs' finite peaks, dB

    // Bit for bit, NaN at the same samples included.
    bool none() const;
    // Under the float noise of the arithmetic (none at all included), with no NaN or infinity apart.
    bool withinArithmetic() const;
    // Whether the finite samples alone differ by no more than the arithmetic.
    bool finiteWithinArithmetic() const;
    // At or below a level (dB), with no NaN or infinity apart.
    bool atMost (double db) const;
};

// NaN against NaN, and an infinity against the same infinity, is no difference: the two put out
// the same. A NaN or infinity against anything else is counted, never turned into a level.
Difference compareOutputs (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// A difference's peak with its scale, since a level in dB alone reads as a change of level:
// "-40.0 dBFS, 27.9 dB under the output's peak" ("level with", "over" where it is not under);
// only the dBFS where the output is silent.
juce::String differencePeakText (double differenceDb, double outputPeakDb);

// What a difference says in words: "the same, bit for bit", "the same within the arithmetic",
// "differ by up to -120.3 dBFS, 108.3 dB under the output's peak", or, where one puts out NaN or infinity and the other does not, how many
// samples ("NaN or infinity apart at 412 samples") followed by how the rest compares.
juce::String differenceText (const Difference& difference);

// Whether `other` is `reference` times one factor at every sample, within the arithmetic: a level
// fault rather than another sound. Found only where the reference holds finite signal.
struct ConstantGain
{
    bool found = false;
    double db = 0.0;       // 20 log10 |factor|
    bool inverted = false; // the factor is negative

    // "18.1 dB quieter", "5.9 dB louder", "inverted and 6.0 dB quieter", "inverted".
    juce::String text() const;
};

ConstantGain constantGain (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other);

// No NaN or infinity in any channel from `first` on.
bool allFinite (const juce::AudioBuffer<float>& buffer, int first);

// The largest finite sample magnitude over all channels from `first` up to `end` (the buffer's
// end by default), in dB; −300 when there is none. NaN and infinity are passed over: allFinite
// tells of them.
double peakLevelDb (const juce::AudioBuffer<float>& buffer, int first, int end = std::numeric_limits<int>::max());

// How far below the peak of the input that made it an output's peak may lie and still count as
// signal from the plug-in. A plug-in that works on its input leaves far more of it: −60 dB is a
// quiet but real output, while rounding residue and a silent instrument's leaks lie at −140 dB
// and below.
inline constexpr double signalBelowInputDb = 100.0;

// Whether an output of this peak level holds signal made from an input of that peak level: it
// is not silence and lies less than signalBelowInputDb below the input. A check whose output
// holds none has nothing to judge.
bool holdsSignal (double outputPeakDb, double inputPeakDb);

// Subnormal samples (non-zero with a zero exponent) over all channels.
int countDenormals (const juce::AudioBuffer<float>& buffer);

// "silence" at −299 dB and below, else the level with one decimal and " dB".
juce::String levelText (double db);


// |x[n] − 2 x[n−1] + x[n−2]| of one channel, n ≥ 2.
double secondDifference (const juce::AudioBuffer<float>& buffer, int channel, int n);

// The largest second difference over all channels for n in [max(2, from), min(to, length));
// 0 for an empty range. NaN never raises it.
double peakSecondDifference (const juce::AudioBuffer<float>& buffer, int from, int to);

// What a change at sample `at` did to the waveform. Where the signal before (60 to 2 ms) and
// after (40 to 90 ms) it holds no signal against `inputPeakDb` (see holdsSignal), a bend just
// after it is a click out of silence, read as its peak in dBFS; otherwise the sharpest bend just
// after it (to 20 ms) is read against the sharpest bend of the undisturbed signal around it.
struct Click
{
    int at = 0; // the sample the reading is about
    double db = trelka::noLevelDb; // the bend against those around it; not set for a click out of silence
    bool outOfSilence = false;
    double peakDbfs = trelka::noLevelDb; // out of silence: the peak from the change to 20 ms after it, dBFS
    bool heard = false;       // anything at all came out from 60 ms before to 90 ms after it

    // Whether a listener hears it as a click: a bend 12 dB above those around it, or anything
    // that holds signal coming out of silence.
    bool clicks (double inputPeakDb) const;
    // "+23 dB", or "a click out of silence at -40.0 dBFS".
    juce::String text() const;
};

// With `undisturbed`, the same signal rendered without the change, its own bends just after
// `at` count among those around: a bend the plug-in makes anyway is no click of the change.
Click clickAt (const juce::AudioBuffer<float>& buffer, int at, double sampleRate, double inputPeakDb,
               const juce::AudioBuffer<float>* undisturbed = nullptr);

// The worst click read at every 10 ms from `from` to `to` (each bend lies in one reading's first
// 20 ms): a change that comes out late, where a plug-in applies it, is heard wherever it comes.
// One that does not click (heard false) when none was heard.
Click worstClickBetween (const juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& undisturbed, int from,
                         int to, double sampleRate, double inputPeakDb);

// The frequency of the checks' test sine: trelka::testSineHz, unless one of these delays
// (samples, at this rate) holds it within a sixth of a whole number of cycles, where a switch
// between the sine and its delayed self would barely bend it (997 Hz over exactly 1 s); then the
// frequency within 10 Hz of it, in steps of 0.01 Hz, whose delays all come nearest half a cycle,
// among those where neither the sine nor its difference from any delayed self is near zero at
// the jump (sample `jumpAt`): a step there is as big as what it steps from.
double sineHzShowingDelays (double rate, const std::vector<int>& delays, int jumpAt);

// The share (0 to 1) of the power of samples from..to of all channels that a sine of this
// frequency holds, each channel's sine fitted in amplitude and phase: 1 for a sine (delayed,
// filtered or not) out of a linear, time-invariant processor, far less where the output of a sine
// lies at other frequencies. 0 for silence.
double sineShare (const juce::AudioBuffer<float>& buffer, int from, int to, double hz, double rate);

// "997 Hz", "997.5 Hz": a frequency with as many decimals (up to two) as it needs.
juce::String hertzText (double hz);
} // namespace trelka::plugin

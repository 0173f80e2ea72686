/*
 * Renders the probe sequence through known changes (a muted part, an echo, an earlier layout, a
 * cut, a delay, a filter), decodes the result with decodeProbeCapture and compares the figures
 * with what the change must give. The central check is the arrival of each of the four parts, and
 * expectReadings ties that list to the result: a missing part leaves its reading at the default,
 * while a received or echoed one fills it. The last test repeats the main devices at three rates,
 * taking its sequences from sequenceAt. Expected figures come from theory or from measureSine, not
 * from stored results.
 */
#include "engine/ProbeDecoder.h"

#include "engine/Levels.h"
#include "tests/engine/ProbeRenders.h"
#include "tests/engine/ProbeTestSequence.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>

namespace
{
using trelka::PartArrival;
using trelka::ProbeSource;
using trelka::test::probeSequence48k;
namespace render = trelka::test;

constexpr auto received = PartArrival::received;
constexpr auto missing = PartArrival::missing;
constexpr auto echo = PartArrival::echo;

const juce::String anotherVersion = "the sequence was made by another version of the Trelka";

// Whether each reading of the list holds a measurement or stands at its default.
void expectReadings (const trelka::ProbeResult& r, const std::vector<PartArrival>& arrivals)
{
    // The list is indexed from 0 to 3 below, so a wrong length stops here. The assertion leaves
    // only this helper; the calling test goes on. The order is that of the sequence's parts:
    // sweep, sine, intermodulation, multitone.
    ASSERT_EQ (arrivals.size(), 4u);
    EXPECT_EQ (r.response.freq.empty(), arrivals[0] == missing);
    EXPECT_EQ (r.sine.fundamentalDb == trelka::noLevelDb, arrivals[1] == missing);
    EXPECT_EQ (r.intermodulation.kind.isEmpty(), arrivals[2] == missing);
    EXPECT_EQ (r.multitone.toneCount == 0, arrivals[3] == missing);
}

// Each rate is built once: 48 kHz comes from the shared probeSequence48k, the others stay in a
// static map until the process ends. A returned reference survives the adding of another rate,
// because std::map does not move its elements on insertion.
const trelka::ProbeSequence& sequenceAt (double rate)
{
    if (rate == 48000.0)
        return probeSequence48k();
    static std::map<double, trelka::ProbeSequence> built;
    auto [place, made] = built.try_emplace (rate);
    if (made)
        place->second = trelka::buildProbeSequence (rate);
    return place->second;
}

TEST (ProbeArrival, APartThatDidNotComeBackIsNamedAndHoldsNoFigure)
{
    const auto& s = probeSequence48k();
    // Muted, 80 dB under the rest (60 dB under the chirps is the limit), or a constant in its
    // place: nothing of the stimulus came back, so no reading is made of it.
    struct Change { const char* name; std::function<float (float)> change; };
    const Change changes[] = {
        { "silent", [] (float) { return 0.0f; } },
        { "80 dB under", [] (float x) { return x * 1e-4f; } },
        { "DC only", [] (float) { return 0.1f; } },
    };
    for (size_t part = 0; part < s.parts.size(); ++part)
        for (const auto& c : changes)
        {
            SCOPED_TRACE (testing::Message() << "part " << part << " " << c.name);
            const auto r = trelka::decodeProbeCapture (s, render::padded (render::withPart (s, part, c.change), 7000),
                                                       ProbeSource::file);
            ASSERT_TRUE (r.found) << r.message;
            std::vector<PartArrival> expected (4, received);
            expected[part] = missing;
            EXPECT_EQ (r.arrivals, expected);
            expectReadings (r, expected);
            // Part 1 is the sine. Whichever other part is lost, its gain must still read 0 dB, so
            // one part's absence does not leak into another's figure.
            if (part != 1)
                EXPECT_NEAR (r.sine.gainDb, 0.0, 0.01);
        }

    // 40 dB under the rest is a device's own reading, not a part that went missing.
    const auto quieter = trelka::decodeProbeCapture (s, render::withPart (s, 1, [] (float x) { return x * 0.01f; }));
    ASSERT_TRUE (quieter.found) << quieter.message;
    EXPECT_EQ (quieter.arrivals, std::vector<PartArrival> (4, received));
    EXPECT_NEAR (quieter.sine.gainDb, -40.0, 0.01);
}

TEST (ProbeArrival, WhatRingsIntoTheGapsIsAnEchoOfEarlierParts)
{
    const auto& s = probeSequence48k();
    struct Case { const char* name; juce::AudioBuffer<float> capture; std::vector<PartArrival> arrivals; };
    // 2 s at 48 kHz: the chirp's echo falls in the sweep part, which the gap before it cannot show;
    // every later gap holds the part before it (or, fed back, all of them).
    const Case cases[] = {
        { "a wire", render::padded (s.audio, 7000), { received, received, received, received } },
        { "one echo 2 s later at half",
          render::echoed (render::padded (s.audio, 0, 96000), 96000, 0.5, false), { received, echo, echo, echo } },
        { "a feedback delay of 2 s at half", render::echoed (s.audio, 96000, 0.5, true), { received, echo, echo, echo } },
        { "a 16-bit wire, its gaps at the same rounding",
          render::shaped (s.audio, [] (double x) { return std::round (x * 32768.0) / 32768.0 + 1e-5; }),
          { received, received, received, received } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = trelka::decodeProbeCapture (s, c.capture);
        ASSERT_TRUE (r.found) << r.message;
        // In the 16-bit case the silent gaps hold a constant 1e-5 (−100 dB), under half a rounding
        // step of 1/32768 ≈ 3.1e-5. The gaps are therefore not zero, yet this must not be taken
        // for an echo.
        EXPECT_EQ (r.arrivals, c.arrivals);
        expectReadings (r, c.arrivals);
    }
}

TEST (ProbeArrival, AFileOfThePreviousVersionIsAnotherVersionNotADrift)
{
    // Its multitone 10 ms shorter moves the closing chirp 480 samples closer: read from the chirps
    // alone, a drift of −480 / 615334 = −780 ppm.
    const auto& s = probeSequence48k();
    struct Case { const char* name; juce::AudioBuffer<float> capture; };
    // 780 ppm is inside the 0.1 % the decoder corrects, so the chirps' spacing alone cannot turn
    // these files away. In the slow case the spacing is 614854 · 1.0001 ≈ 614915.5 samples, which
    // would read as about −680 ppm, also inside.
    const Case cases[] = {
        { "after 7000 zeros", render::padded (render::previousVersion (s), 7000) },
        { "from its sync chirp", render::previousVersion (s) },
        { "100 ppm slow", render::stretched (render::previousVersion (s), 1.0001) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = trelka::decodeProbeCapture (s, c.capture, ProbeSource::file);
        EXPECT_FALSE (r.found);
        EXPECT_EQ (r.message, anotherVersion);
        EXPECT_TRUE (r.arrivals.empty());
        // A refused file has an empty arrivals list, so the expected one is spelt out here: no
        // reading may be left half filled.
        expectReadings (r, { missing, missing, missing, missing });
    }

    // This version's own file 780 ppm slow is a drift, and the wire it went through.
    const auto drifted = trelka::decodeProbeCapture (s, render::stretched (s.audio, 1.0 - 780e-6), ProbeSource::file);
    // The chirps lie the same 480 samples closer as in the files above, but here everything
    // between them shrank in proportion. Undoing the drift therefore puts the multitone back on
    // its bins, which the −140 dB limit below proves.
    ASSERT_TRUE (drifted.found) << drifted.message;
    EXPECT_NEAR (drifted.driftPpm, -780.0, 1e-5);
    EXPECT_LT (drifted.multitone.tdnDb, -140.0);
}

TEST (ProbeArrival, ACaptureThatEndsBeforeTheSequenceSaysSo)
{
    const auto& s = probeSequence48k();
    const auto n = static_cast<int> (s.chirp.size());
    // 2 s of lead: long enough as a whole, but it ends before the sequence does from where it was found.
    const auto lead = render::padded (s.audio, 96000);
    // closingStart and the parts' starts count from the beginning of the sequence's audio, so the
    // 96000 samples of lead are added to place the cuts in the padded buffer.
    const auto inClosing = render::cutAt (lead, 96000 + s.closingStart + n / 2);
    const auto inMultitone = render::cutAt (lead, 96000 + s.parts.back().start + s.parts.back().length / 2);
    // Guards the premise of the test: the shorter cut must still be as long as the sequence from
    // its sync chirp on. Otherwise the decoder would answer that the file is shorter than the
    // sequence, and the message under test would not be reached.
    ASSERT_GE (inMultitone.getNumSamples(), s.audio.getNumSamples() - s.syncStart);

    struct Case { const char* name; juce::AudioBuffer<float> capture; ProbeSource source; juce::String message; };
    const Case cases[] = {
        { "file cut in the closing chirp", inClosing, ProbeSource::file,
          "the file ends before the sequence does: render all of it, to its last sample" },
        { "file cut in the multitone", inMultitone, ProbeSource::file,
          "the file ends before the sequence does: render all of it, to its last sample" },
        { "capture cut in the closing chirp", inClosing, ProbeSource::capture, "the capture ends before the sequence does" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = trelka::decodeProbeCapture (s, c.capture, c.source);
        EXPECT_FALSE (r.found);
        EXPECT_EQ (r.message, c.message);
        // The sync chirp is intact in these captures, so its match stays near 1 even though the
        // decoding fails.
        EXPECT_NEAR (r.chirpMatch, 1.0, 0.01);
    }
}

// The phase read at the response's grid points near `hz`, against the theory's there.
void expectPhase (const trelka::FrequencyResponse& response, const std::function<double (double hz)>& theoryDeg)
{
    ASSERT_FALSE (response.freq.empty());
    for (const auto hz : { 100.0, 1000.0, 10000.0, 19000.0 })
    {
        size_t j = 0;
        for (size_t i = 0; i < response.freq.size(); ++i)
            if (std::abs (response.freq[i] - hz) < std::abs (response.freq[j] - hz))
                j = i;
        // The theory is taken at the grid point's own frequency, not at hz. A delay of 0.37
        // samples at 48 kHz turns the phase by 360 · 0.37 / 48000 ≈ 0.0028° per Hz, so a grid
        // point 11 Hz away would use up the whole tolerance. Phases are compared without
        // unwrapping, so the theory has to stay well inside ±180°.
        EXPECT_NEAR (response.phaseDeg[j], theoryDeg (response.freq[j]), 0.03) << response.freq[j] << " Hz";
    }
}

TEST (ProbeArrival, LatencyCountsWholeSamplesAndThePhaseTheRestWithOrWithoutDrift)
{
    const auto& s = probeSequence48k();
    const auto fs = s.sampleRate;
    const auto peak = render::Biquad::peak (fs, 1000.0, 6.0, 1.0);
    // A delay lowers the phase in proportion to frequency: 0.37 samples at 1000 Hz and 48 kHz give
    // −2.775°.
    const auto delayed = [fs] (double hz) { return -360.0 * hz * 0.37 / fs; };
    const auto peaked = [&peak, fs] (double hz) { return std::arg (peak.at (fs, hz)) * 180.0 / std::numbers::pi; };

    struct Case { const char* name; juce::AudioBuffer<float> capture; double ppm; std::function<double (double)> theory; };
    // The filter runs before the stretch, as a device on the sequence's clock with a recorder off
    // it. In the other order the peak would move by 300 ppm once the drift is corrected.
    const Case cases[] = {
        { "wire 0.37 samples late", render::stretched (s.audio, 1.0, 0.37), 0.0, delayed },
        { "wire 0.37 samples late, 0.5 ppm", render::stretched (s.audio, 1.0 + 0.5e-6, 0.37), 0.5, delayed },
        { "peak filter", render::filtered (s.audio, peak), 0.0, peaked },
        { "peak filter, -300 ppm", render::stretched (render::filtered (s.audio, peak), 1.0 - 300e-6), -300.0, peaked },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = trelka::decodeProbeCapture (s, c.capture);
        ASSERT_TRUE (r.found) << r.message;
        EXPECT_NEAR (r.driftPpm, c.ppm, 1e-5);
        // The whole start is counted with the drift taken out. At −300 ppm a sync chirp at sample
        // 12000 lands at 12000 · 0.9997 = 11996.4 in the capture, and 12000 is still expected. The
        // 0.37 samples do not round into it either; they are left to the phase.
        EXPECT_EQ (r.wholeStart, s.syncStart);
        expectPhase (r.response, c.theory);
    }
}

TEST (ProbeArrival, EveryRateThroughKnownDevices)
{
    // At −12 dB (A ≈ 0.251) the square term puts the second harmonic at about 0.1 · A / 2 ≈ 1.26 %
    // of the fundamental, near −38 dB; the cubic adds a much smaller third.
    const auto polynomial = [] (double x) { return x + 0.1 * x * x + 0.05 * x * x * x; };
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto& s = sequenceAt (rate);
        const auto peak = render::Biquad::peak (rate, 1000.0, 6.0, 1.0);
        const auto echoDelay = static_cast<int> (2.0 * rate);

        const auto wire = trelka::decodeProbeCapture (s, render::padded (s.audio, 7000));
        ASSERT_TRUE (wire.found) << wire.message;
        EXPECT_EQ (wire.wholeStart, s.syncStart + 7000);
        EXPECT_EQ (wire.arrivals, std::vector<PartArrival> (4, received));
        EXPECT_NEAR (wire.sine.gainDb, 0.0, 0.01);
        EXPECT_LT (wire.multitone.tdnDb, -140.0);

        // The cookbook's peak: |H| and arg H at each grid frequency.
        const auto filtered = trelka::decodeProbeCapture (s, render::filtered (s.audio, peak));
        ASSERT_TRUE (filtered.found) << filtered.message;
        EXPECT_EQ (filtered.arrivals, std::vector<PartArrival> (4, received));
        for (size_t j = 0; j < filtered.response.freq.size(); j += 50)
            EXPECT_NEAR (filtered.response.magnitudeDb[j], 20.0 * std::log10 (std::abs (peak.at (rate, filtered.response.freq[j]))), 0.002)
                << filtered.response.freq[j];
        expectPhase (filtered.response, [&] (double hz) { return std::arg (peak.at (rate, hz)) * 180.0 / std::numbers::pi; });

        // The polynomial as the bench measures it directly.
        const auto shaped = trelka::decodeProbeCapture (s, render::shaped (s.audio, polynomial));
        ASSERT_TRUE (shaped.found) << shaped.message;
        trelka::test::ShaperDevice device (rate, [&polynomial] (double x, int, int) { return polynomial (x); });
        // The level has to equal that of the sequence's sine, because this curve's distortion
        // grows with amplitude and the two THD figures are held to 0.01 dB.
        trelka::SineSettings sine;
        sine.freqHz = 997.0;
        sine.levelDb = -12.0;
        sine.settleSeconds = 0.5;
        sine.fftSize = 65536;
        sine.maxHarmonic = 400;
        sine.kaiserBeta = 20.0;
        EXPECT_NEAR (shaped.sine.thdDb, trelka::measureSine (device, sine, 0).thdDb, 0.01);

        // echoed keeps its input's length, so the tail of echoDelay samples leaves room for the
        // closing chirp's echo.
        const auto echoed = trelka::decodeProbeCapture (s, render::echoed (render::padded (s.audio, 0, echoDelay), echoDelay, 0.5, false));
        ASSERT_TRUE (echoed.found) << echoed.message;
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        EXPECT_EQ (echoed.arrivals, (std::vector<PartArrival> { received, echo, echo, echo }));
    }
}
} // namespace

#include "engine/ProbeDecoder.h"

#include "engine/SineAnalysis.h"
#include "tests/engine/ProbeRenders.h"
#include "tests/engine/ProbeTestSequence.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>

namespace
{
using trelka::test::probeSequence48k;
using trelka::test::stretched;

// What the caller shows after "Sequence not found in ...: ", so never "not found" again.
const juce::String notFound = "play it from a Trelka in SEND, and check the routing";

// The sequence's own audio after `leadingZeros` samples of silence, in 1 or 2 channels.
juce::AudioBuffer<float> capture (int leadingZeros = 0, int channels = 2)
{
    const auto& audio = probeSequence48k().audio;
    juce::AudioBuffer<float> c (channels, leadingZeros + audio.getNumSamples());
    c.clear();
    for (int ch = 0; ch < channels; ++ch)
        c.copyFrom (ch, leadingZeros, audio, ch, 0, audio.getNumSamples());
    return c;
}

void expectIdentityResults (const trelka::ProbeResult& r)
{
    ASSERT_EQ (r.response.magnitudeDb.size(), 600u);
    for (size_t j = 0; j < r.response.magnitudeDb.size(); ++j)
        ASSERT_NEAR (r.response.magnitudeDb[j], 0.0, 0.05) << r.response.freq[j];
    EXPECT_EQ (r.response.measuredLatency, 0);
    EXPECT_NEAR (r.sine.fundamentalDb, -12.0, 0.01);
    EXPECT_LT (r.sine.thdDb, -100.0);
    EXPECT_EQ (r.intermodulation.kind, "smpte");
    EXPECT_LT (r.intermodulation.imdDb, -100.0);
    ASSERT_EQ (r.multitone.toneCount, 61);
    for (const auto gain : r.multitone.toneGainDb)
        ASSERT_NEAR (gain, 0.0, 0.01);
    EXPECT_LT (r.multitone.tdnDb, -100.0);
}

TEST (ProbeDecoder, OwnAudioDecodesLikeAWire)
{
    const auto& s = probeSequence48k();
    const auto r = trelka::decodeProbeCapture (s, s.audio);
    ASSERT_TRUE (r.found) << r.message;
    EXPECT_TRUE (r.message.isEmpty());
    EXPECT_EQ (r.startSample, 12000.0);
    EXPECT_NEAR (r.driftPpm, 0.0, 0.5);
    EXPECT_NEAR (r.chirpMatch, 1.0, 0.01);
    expectIdentityResults (r);
}

TEST (ProbeDecoder, FindsTheStartToTheSample)
{
    const auto& audio = probeSequence48k().audio;

    // Cut at the sync chirp: the shortest capture that can hold the sequence.
    juce::AudioBuffer<float> fromSync (2, audio.getNumSamples() - 12000);
    for (int c = 0; c < 2; ++c)
        fromSync.copyFrom (c, 0, audio, c, 12000, fromSync.getNumSamples());

    struct Case { const char* name; juce::AudioBuffer<float> capture; double start; };
    const Case cases[] = {
        { "777 leading zeros", capture (777), 12777.0 },
        { "mono, 777 leading zeros", capture (777, 1), 12777.0 },
        { "cut at the sync chirp", fromSync, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = trelka::decodeProbeCapture (probeSequence48k(), c.capture);
        ASSERT_TRUE (r.found) << r.message;
        EXPECT_EQ (r.startSample, c.start);
        EXPECT_NEAR (r.driftPpm, 0.0, 0.5);
        EXPECT_NEAR (r.chirpMatch, 1.0, 0.01);
        EXPECT_NEAR (r.sine.fundamentalDb, -12.0, 0.01);
        EXPECT_NEAR (r.multitone.toneGainDb.front(), 0.0, 0.01);
    }
}

TEST (ProbeDecoder, CorrectsEveryClockDriftWithinATenthOfAPercent)
{
    const auto& s = probeSequence48k();

    // A wire whose recorder runs fast or slow. A drift left in moves the multitone's lines off
    // their bins: across its 65536-sample period a tone near 0.45 fs drifts 0.45 · 65536 · r
    // bins, so 1.9 ppm leaks at about −30 dB and under −140 dB needs the drift to 3e-12. The
    // chirps, read as band-limited correlations, give it far closer than that.
    for (const auto ppm : { 0.0, 1.9, -1.9, 3.0, 20.0, 100.0, 1000.0, -1000.0 })
    {
        SCOPED_TRACE (testing::Message() << ppm << " ppm");
        const auto factor = 1.0 + ppm * 1e-6;
        const auto r = trelka::decodeProbeCapture (s, stretched (s.audio, factor));
        ASSERT_TRUE (r.found) << r.message;
        EXPECT_NEAR (r.driftPpm, ppm, 1e-5);
        // The sync chirp's first sample, 12000 samples in, lands at 12000 · factor.
        EXPECT_NEAR (r.startSample, 12000.0 * factor, 1e-3);
        // The match is read at the whole sample nearest the unstretched chirp's best: up to half a
        // sample off, and at 0.1 % the chirp has grown 12 samples longer than its template.
        EXPECT_GT (r.chirpMatch, 0.6);
        EXPECT_LE (r.chirpMatch, 1.0 + 1e-6);
        expectIdentityResults (r);
        EXPECT_LT (r.multitone.tdnDb, -140.0);
    }

    // 0.2 % and 0.15 %: the closing chirp lies 0.001 · 615334 ≈ 615 samples beyond its window
    // (308 for 0.15 %), where it is still seen: the drift is said, not that nothing was found.
    struct Beyond { double factor; const char* message; };
    for (const auto& c : { Beyond { 1.002, "the drift, +2000 ppm, is beyond the 0.1 % the probe corrects" },
                           Beyond { 1.0 - 1500e-6, "the drift, -1500 ppm, is beyond the 0.1 % the probe corrects" } })
    {
        const auto beyond = trelka::decodeProbeCapture (s, stretched (s.audio, c.factor));
        EXPECT_FALSE (beyond.found);
        EXPECT_EQ (beyond.message, c.message);
        EXPECT_TRUE (beyond.response.freq.empty());
    }
}

TEST (ProbeDecoder, FailuresGiveTheirMessages)
{
    const auto& s = probeSequence48k();
    const auto length = s.audio.getNumSamples();

    auto silent = capture();
    silent.clear();

    juce::AudioBuffer<float> short1 (2, length - 12000 - 1);
    for (int c = 0; c < 2; ++c)
        short1.copyFrom (c, 0, s.audio, c, 12001, short1.getNumSamples());

    auto noClosing = capture();
    auto weakClosing = capture();
    for (int c = 0; c < 2; ++c)
    {
        noClosing.clear (c, s.closingStart, 12000);
        weakClosing.applyGain (c, s.closingStart, 12000, 0.25f);
    }

    // A file rendered elsewhere has no routing: what to check there is its rate, start and level.
    using trelka::ProbeSource;
    const juce::String notInTheFile = "check its rate (save the sequence at 48 kHz, the file's rate, and render it without "
                                      "conversion), its start (begin the render before the sequence) and its level (not far "
                                      "below the sequence's)";
    struct Case { const char* name; juce::AudioBuffer<float> capture; ProbeSource source; juce::String message; };
    const Case cases[] = {
        { "silence", silent, ProbeSource::capture, "nothing came back" },
        { "one sample too short", short1, ProbeSource::capture, "the capture is shorter than the sequence" },
        { "no channel", juce::AudioBuffer<float> (0, length), ProbeSource::capture, "the capture is shorter than the sequence" },
        { "only the sync chirp", noClosing, ProbeSource::capture, notFound },
        { "closing chirp at a quarter", weakClosing, ProbeSource::capture, notFound },
        { "a silent file", silent, ProbeSource::file, "the file is silent" },
        { "a file one sample too short", short1, ProbeSource::file, "the file is shorter than the sequence: render all of it, from its first sample" },
        { "a file with only the sync chirp", noClosing, ProbeSource::file, notInTheFile },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = trelka::decodeProbeCapture (s, c.capture, c.source);
        EXPECT_FALSE (r.found);
        EXPECT_EQ (r.message, c.message);
        EXPECT_TRUE (r.response.freq.empty());
        EXPECT_EQ (r.sine.fundamentalDb, -300.0);
    }
}

// One NaN or infinity anywhere (in a chirp, in any part, in either channel) is said where it is,
// never read as silence or a sequence not found: the correlation it enters is NaN throughout.
TEST (ProbeDecoder, ANonFiniteSampleIsSaidWhereItIs)
{
    const auto& s = probeSequence48k();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    using trelka::ProbeSource;
    struct Case { const char* name; int channel; int sample; float value; ProbeSource source; const char* message; };
    const Case cases[] = {
        // 100000 / 48000 = 2.0833 s
        { "a NaN in a file", 0, 100000, nan, ProbeSource::file, "the file holds a NaN in the left channel at sample 100000 (2.083 s)" },
        { "+inf in a capture", 1, 100000, inf, ProbeSource::capture,
          "the capture holds an infinity in the right channel at sample 100000 (2.083 s)" },
        { "-inf at the first sample", 1, 0, -inf, ProbeSource::file,
          "the file holds a negative infinity in the right channel at sample 0 (0.000 s)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bad = capture();
        bad.setSample (c.channel, c.sample, c.value);
        const auto r = trelka::decodeProbeCapture (s, bad, c.source);
        EXPECT_FALSE (r.found);
        EXPECT_EQ (r.message, c.message);
    }

    // In the middle of the sync chirp, of every part and of the closing chirp, in turn in each
    // channel and of each kind.
    std::vector<int> middles { s.syncStart + static_cast<int> (s.chirp.size()) / 2, s.closingStart + static_cast<int> (s.chirp.size()) / 2 };
    for (const auto& part : s.parts)
        middles.push_back (part.start + part.length / 2);
    const float values[] = { nan, inf, -inf };
    const char* words[] = { "a NaN", "an infinity", "a negative infinity" };
    for (size_t i = 0; i < middles.size(); ++i)
    {
        const auto channel = static_cast<int> (i % 2);
        auto bad = capture();
        bad.setSample (channel, middles[i], values[i % 3]);
        const auto r = trelka::decodeProbeCapture (s, bad, ProbeSource::file);
        EXPECT_FALSE (r.found) << middles[i];
        EXPECT_TRUE (r.message.startsWith (juce::String ("the file holds ") + words[i % 3] + (channel == 0 ? " in the left" : " in the right")
                                           + " channel at sample " + juce::String (middles[i]) + " ("))
            << r.message;
    }
}

TEST (ProbeDecoder, ChirpMatchFollowsTheLevel)
{
    struct Case { float gain; bool found; };
    for (const auto c : { Case { 0.005f, false }, Case { 0.02f, true } })
    {
        SCOPED_TRACE (c.gain);
        auto quiet = capture();
        quiet.applyGain (c.gain);
        const auto r = trelka::decodeProbeCapture (probeSequence48k(), quiet);
        EXPECT_EQ (r.found, c.found);
        EXPECT_EQ (r.message, c.found ? juce::String() : notFound);
        EXPECT_NEAR (r.chirpMatch, c.gain, 1e-3 * c.gain);
        if (c.found)
            EXPECT_NEAR (r.sine.gainDb, 20.0 * std::log10 (c.gain), 0.01);
    }
}

TEST (ProbeDecoder, ASequenceOfAnotherVersionIsNamed)
{
    // A longer sine part: the sweep still replays, the sine's render no longer fits.
    auto longerSine = probeSequence48k();
    longerSine.parts[1].length += 1;
    const auto a = trelka::decodeProbeCapture (longerSine, longerSine.audio);
    EXPECT_FALSE (a.found);
    EXPECT_EQ (a.message, "the sequence was made by another version of the Trelka");
    EXPECT_EQ (a.response.freq.size(), 600u);
    EXPECT_EQ (a.sine.fundamentalDb, -300.0);

    // One part fewer: the multitone finds nothing left to replay.
    auto fewer = probeSequence48k();
    fewer.parts.pop_back();
    const auto b = trelka::decodeProbeCapture (fewer, fewer.audio);
    EXPECT_FALSE (b.found);
    EXPECT_EQ (b.message, "the sequence has fewer parts than this version of the Trelka plays");
    EXPECT_NEAR (b.sine.fundamentalDb, -12.0, 0.01);
    EXPECT_EQ (b.intermodulation.kind, "smpte");
    EXPECT_EQ (b.multitone.toneCount, 0);
}

TEST (ProbeDecoder, MeasuresWhatTheCaptureWentThrough)
{
    const auto shape = [] (double x) { return std::tanh (x); };
    const auto& s = probeSequence48k();

    auto shaped = capture();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < shaped.getNumSamples(); ++i)
            shaped.setSample (c, i, static_cast<float> (shape (shaped.getSample (c, i))));
    const auto r = trelka::decodeProbeCapture (s, shaped);
    ASSERT_TRUE (r.found) << r.message;

    trelka::test::ShaperDevice device (48000.0, [&shape] (double x, int, int) { return shape (x); });
    trelka::SineSettings settings;
    settings.freqHz = 997.0;
    settings.levelDb = -12.0;
    const auto direct = trelka::measureSine (device, settings, 0);

    // tanh x ≈ x − x³/3 gives a third harmonic near A²/12 of the fundamental at A = 0.251: −45.6 dB.
    EXPECT_NEAR (direct.thdDb, -45.6, 1.0);
    EXPECT_NEAR (r.sine.thdDb, direct.thdDb, 0.1);
}

TEST (ProbeDecoder, ParabolicPeak)
{
    struct Case { std::vector<double> values; int index; double expected; };
    const Case cases[] = {
        { { 0.0, 1.0, 4.0, 1.0, 0.0 }, 2, 2.0 },                   // symmetric
        { { -0.89, 4.71, 8.31, 9.91, 9.51, 7.11, 2.71 }, 3, 3.3 }, // 10 − (x − 3.3)² exactly
        { { 0.0, -1.0, -4.0, -2.0, 0.0 }, 2, 2.1 },                // magnitudes: 2 + 0.5 · (1 − 2) / (1 − 8 + 2)
        { { 1.0, 1.0, 1.0 }, 1, 1.0 },                              // flat: no parabola
        { { 4.0, 1.0, 0.0 }, 0, 0.0 },                              // at either end it stays whole
        { { 0.0, 1.0, 4.0 }, 2, 2.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (trelka::parabolicPeak (c.values, c.index), c.expected, 1e-12) << c.index;
}

// Lowers the process's address-space limit to what it uses now plus `extra` bytes, for the life
// of the object: the next large allocation fails instead of being granted.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit (size_t extra)
    {
        getrlimit (RLIMIT_AS, &saved);
        size_t pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;
        auto lowered = saved;
        lowered.rlim_cur = std::min<rlim_t> (saved.rlim_max, pages * (size_t) sysconf (_SC_PAGESIZE) + extra);
        active = pages > 0 && setrlimit (RLIMIT_AS, &lowered) == 0;
    }

    ~AddressSpaceLimit() { setrlimit (RLIMIT_AS, &saved); }

    rlimit saved {};
    bool active = false;
};

TEST (ProbeDecoder, RunningOutOfMemoryIsNotFound)
{
    // 2^20 samples and the chirp: the correlation needs an FFT of 2^21 points, whose buffers
    // alone (16 MB each) are more than the limit leaves.
    const auto& s = probeSequence48k();
    juce::AudioBuffer<float> longCapture (1, 1 << 20);
    longCapture.clear();
    longCapture.copyFrom (0, 777, s.audio, 0, 0, s.audio.getNumSamples());

    trelka::ProbeResult r;
    {
        AddressSpaceLimit limit (8 << 20);
        ASSERT_TRUE (limit.active);
        r = trelka::decodeProbeCapture (s, longCapture);
    }
    EXPECT_FALSE (r.found);
    EXPECT_EQ (r.message, "not enough memory to search the capture");

    const auto unlimited = trelka::decodeProbeCapture (s, longCapture);
    EXPECT_TRUE (unlimited.found) << unlimited.message;
    EXPECT_EQ (unlimited.startSample, 12777.0);
}
} // namespace

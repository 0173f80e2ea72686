#include "MadeOnce.h"
#include "tests/CombTheory.h"
#include "tests/SanitizerSlowdown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

// Whole reports of plug-ins with memory: the reference comb, whose every section follows a sweep
// that sets it ringing for a second, a plug-in whose own noise never falls silent, and effect
// delays whose answer comes a second or two after the input.
namespace
{
using trelka::test::combGainDb;
using trelka::test::jsonKeys;
using trelka::test::jsonNumbers;
using trelka::test::MadeOnce;

struct Comb
{
    static constexpr const char* a = "builtin:comb:1:241";
    static constexpr const char* b = "";
    static constexpr const char* figures = "48 kHz, a comb ringing for 1 s in A";
};
class FullReportOfAComb : public MadeOnce<Comb>
{
};

TEST_F (FullReportOfAComb, ItsAliasingLinesHoldNothingOfTheSineBefore)
{
    const auto worst = jsonNumbers (results()["alias"]["A"]["worstSpurDbc"]);
    ASSERT_EQ (worst.size(), 12u);
    for (size_t i = 0; i < worst.size(); ++i)
        EXPECT_LE (worst[i], -50.0) << "test sine " << i;
}

TEST_F (FullReportOfAComb, ItsStaticCurveIsOneGainAndItsThdAgainstLevelFlat)
{
    const auto gains = jsonNumbers (results()["dynamics"]["A"]["gainDb"]);
    ASSERT_FALSE (gains.empty());
    for (const auto gain : gains)
        EXPECT_NEAR (gain, combGainDb (1000.0), 0.5);

    const auto thd = jsonNumbers (results()["thd"]["vsLevel"]["A"]["thdDb"]);
    ASSERT_FALSE (thd.empty());
    for (const auto point : thd)
        EXPECT_TRUE (std::isnan (point) || point <= -120.0) << point; // null: the float noise

    // It falls silent and rings for well under the longest settle: nothing to tell.
    EXPECT_FALSE (jsonKeys (results()).contains ("memory"));
}

struct Noise
{
    static constexpr const char* a = "vst3:TrelkaTestSharedNoise";
    static constexpr const char* b = "builtin:gain:0";
    static constexpr const char* figures = "48 kHz, a plug-in that never falls silent in A";
};
class FullReportOfANoise : public MadeOnce<Noise>
{
};

TEST_F (FullReportOfANoise, IsMeasuredWholeAndSaysWhatRemained)
{
    const auto& results = made->results;
    EXPECT_EQ (
        jsonKeys (results),
        juce::StringArray ({ "response", "harmonics", "sine", "thd", "alias", "imd", "dynamics", "scope", "memory" }));
    // Its noise peaks at 0.0005 of full scale, -66.0 dBFS.
    ASSERT_TRUE (results["memory"]["A"].isArray());
    EXPECT_EQ (results["memory"]["A"][0].toString(), "never fell silent: -66.0 dBFS remained between renders");
    EXPECT_EQ (results["memory"]["A"].size(), 1);
    EXPECT_TRUE (results["memory"]["B"].isVoid());
    EXPECT_TRUE (made->page().contains ("<h2>Plug-in memory</h2>"));
    EXPECT_TRUE (
        made->page().contains ("<p>A (TrelkaTestPlugin): never fell silent: -66.0 dBFS remained between renders.</p>"));
    EXPECT_TRUE (made->console.contains ("== Plug-in memory"));

    // Its rests wait for its level, not for the 20 s bound, after the first has found it.
    EXPECT_LT (made->report->seconds, 60.0 * trelka::test::sanitizerSlowdown);
}
// Effect delays of 1 s in A and 2 s in B, without their dry signal and without a latency
// reported: every section reads them as the unity-gain linear processors they are.
struct LateDelays
{
    static constexpr const char* a = "vst3:TrelkaTestDelay1s";
    static constexpr const char* b = "vst3:TrelkaTestDelay2s";
    static constexpr const char* figures = "48 kHz, delays of 1 s in A and 2 s in B";
};
class FullReportOfLateDelays : public MadeOnce<LateDelays>
{
};

TEST_F (FullReportOfLateDelays, ReadAsUnityGainWithTheirDelayShown)
{
    struct Case
    {
        const char* slot;
        int delaySamples;
    };
    for (const auto& c : { Case { "A", 48000 }, Case { "B", 96000 } })
    {
        const auto& response = results()["response"][c.slot];
        EXPECT_EQ (static_cast<int> (response["measuredLatency"]), c.delaySamples) << c.slot;
        for (const auto db : jsonNumbers (response["magnitudeDb"]))
            EXPECT_NEAR (db, 0.0, 0.01) << c.slot;
        // The delay's phase, -360 degrees x f x delay, its turns counted from 0 Hz.
        const auto freq = jsonNumbers (response["freq"]);
        const auto phase = jsonNumbers (response["phaseDeg"]);
        for (size_t j = 0; j < freq.size(); j += 50)
            EXPECT_NEAR (phase[j], -360.0 * freq[j] * c.delaySamples / 48000.0, 0.1) << c.slot << " at " << freq[j] << " Hz";

        // The sine and its THD at every frequency and level: the float's rounding, no more.
        const auto& sine = results()["sine"][c.slot];
        EXPECT_NEAR (static_cast<double> (sine["outDbfs"]), -12.0, 0.01) << c.slot;
        EXPECT_TRUE (sine["thdDb"].isVoid() || static_cast<double> (sine["thdDb"]) <= -140.0) << c.slot << " " << sine["thdDb"].toString();
        for (const auto* sweep : { "vsFrequency", "vsLevel" })
        {
            const auto& thd = results()["thd"][sweep][c.slot];
            for (const auto db : jsonNumbers (thd["thdDb"]))
                EXPECT_TRUE (std::isnan (db) || db <= -140.0) << c.slot << " " << sweep << " " << db; // null: the float noise
            for (const auto db : jsonNumbers (thd["gainDb"]))
                EXPECT_NEAR (db, 0.0, 0.01) << c.slot << " " << sweep;
        }

        // Two tones in, the same two tones out.
        EXPECT_LE (static_cast<double> (results()["imd"]["smpte"][c.slot]["imdPercent"]), 1.0e-5) << c.slot;

        // No line that is not a harmonic, and one gain at every level.
        for (const auto db : jsonNumbers (results()["alias"][c.slot]["worstSpurDbc"]))
            EXPECT_LE (db, -140.0) << c.slot;
        for (const auto db : jsonNumbers (results()["dynamics"][c.slot]["gainDb"]))
            EXPECT_NEAR (db, 0.0, 0.01) << c.slot;
    }

    // Nothing of their memory touched the figures.
    EXPECT_FALSE (jsonKeys (results()).contains ("memory"));
}
} // namespace

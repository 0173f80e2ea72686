/*
 * Runs one complete report and checks what it left behind: the chart files, the page, the results
 * tree, the console text and the status lines. The fixture makes the report once before the first
 * test, and the tests then only read it, so they can run in any order. Numbers come out of the
 * JSON as vectors through `jsonNumbers`, are cut to a frequency range by `between` and held to
 * limits by `allWithin`. Both slots are linear and do not vary with level, so distortion, aliasing
 * and time constants must come out as absent or at the noise, while gains must match their known
 * values.
 */
#include "FinishedReport.h"
#include "tests/report/reporter/PageChecks.h"

#include "report/ReportFolder.h"
#include "report/ReportValues.h"

#include <gtest/gtest.h>

#include <cmath>

// A whole report at 48 kHz with blocks of 512 samples: slot A a gain of -6 dB, slot B a bell of
// +6 dB at 1 kHz (Q 1), no program material. Both are exactly known, so every number the
// report writes about them can be held against theory.
namespace
{
using trelka::test::FinishedReport;
using trelka::test::jsonKeys;
using trelka::test::jsonNumbers;

// Shares one finished report between all its tests through a static pointer. A test that changed
// the report or its folder would change what the later ones see.
class FullReport : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        made = std::make_unique<FinishedReport> ("builtin:gain:-6", "builtin:peak:1000:1:6", 48000.0);
        made->printFigures ("48 kHz, A and B, no program");
    }
    // Destroys the report when the suite ends rather than at static destruction, when other
    // globals may already be gone.
    static void TearDownTestSuite() { made.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // `report` without checking it again.
        ASSERT_NE (made->report, nullptr);
        ASSERT_EQ (made->report->error, "");
    }

    static const juce::var& results() { return made->results; }

    static inline std::unique_ptr<FinishedReport> made;
};

// Every value of a JSON array of numbers lies within [low, high]; nulls count as outside.
::testing::AssertionResult allWithin (const std::vector<double>& values, double low, double high)
{
    // Without this an empty list would pass the loop below untouched, and a missing or misspelt
    // JSON key would look like a good result.
    if (values.empty())
        return ::testing::AssertionFailure() << "no values";
    // The condition is written as "not inside" because NaN compares false both ways: `value < low
    // || value > high` would let it through.
    for (size_t i = 0; i < values.size(); ++i)
        if (! (values[i] >= low && values[i] <= high))
            return ::testing::AssertionFailure() << "value " << i << " is " << values[i];
    return ::testing::AssertionSuccess();
}

// The values of `ys` whose `xs` lie within [from, to].
std::vector<double> between (const std::vector<double>& xs, const std::vector<double>& ys, double from, double to)
{
    // Pairs the two lists by index and stops at the shorter one. Nothing in range gives an empty
    // result, which `allWithin` reports as a failure.
    std::vector<double> kept;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
        if (xs[i] >= from && xs[i] <= to)
            kept.push_back (ys[i]);
    return kept;
}

// The 25 charts in the order the page shows them. The page test compares this order as it stands;
// the folder test sorts a copy. A new chart must go in at its place on the page, and the counts of
// 25 elsewhere must follow.
const juce::StringArray chartsInPageOrder {
    "response_magnitude.png", "response_phase.png", "response_group_delay.png", "response_impulse.png",
    "harmonics_m18.png", "hammerstein_m18.png", "harmonics_m6.png", "hammerstein_m6.png", "harmonics_thd.png",
    "sine_997_m12.png",
    "thd_vs_frequency.png", "thd_vs_level.png", "gain_vs_level.png",
    "alias_spectrogram_A.png", "alias_spectrogram_B.png", "alias_probes.png",
    "imd_smpte.png", "imd_ccif.png", "imd_dfd.png", "imd_multitone.png",
    "dynamics_static.png", "dynamics_gain.png", "dynamics_step.png",
    "scope_wave.png", "scope_xy.png",
};

TEST_F (FullReport, WritesItsChartsAtReportSizeAndNothingElse)
{
    auto expected = chartsInPageOrder;
    expected.sort (false);
    EXPECT_EQ (made->pngNames(), expected);
    for (const auto& name : made->pngNames())
    {
        const auto image = juce::ImageFileFormat::loadFrom (made->folder().getChildFile (name));
        EXPECT_EQ (image.getWidth(), 1400) << name;
        EXPECT_EQ (image.getHeight(), 780) << name;
    }
    EXPECT_FALSE (trelka::plugin::incompleteMarker (made->folder()).exists());
    // The 25 charts and two other entries. Directories count too, so a leftover subfolder would
    // fail this as a stray file would.
    EXPECT_EQ (made->folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 25 + 2);
}

TEST_F (FullReport, PageHoldsTheSectionsInTheirOrder)
{
    EXPECT_EQ (made->headings(), juce::StringArray ({ "Plug-ins", "Frequency response", "Harmonics against frequency",
                                                      "Sine 997Hz at -12 dBFS", "THD, stepped sines", "Aliasing", "Intermodulation",
                                                      "Dynamics", "Oscilloscope", "Processing load" }));
    EXPECT_EQ (made->images(), chartsInPageOrder);

    // Starts at -1 so that a checker that never sets it cannot pass for a success, which is 0.
    int exitCode = -1;
    const auto tidy = trelka::test::tidyPage (made->report->page, exitCode);
    EXPECT_EQ (exitCode, 0) << tidy;
}

TEST_F (FullReport, ABrowserLoadsEveryChart)
{
    const trelka::test::ScratchFolder profile ("trelka-chromium");
    juce::StringArray loaded;
    // Splits on commas with no quote characters. Each entry must end in 1400, the pixel width the
    // charts have on disk.
    loaded.addTokens (trelka::test::imagesChromiumLoads (made->report->page, profile.get()), ",", {});
    EXPECT_EQ (loaded.size(), 25);
    for (const auto& image : loaded)
        EXPECT_EQ (image, "true/1400");
}

// The console shows each section's heading in order, and the latencies of both copies.
TEST_F (FullReport, ConsoleFollowsTheSections)
{
    juce::StringArray headings;
    for (const auto& line : juce::StringArray::fromLines (made->console))
        if (line.startsWith ("== "))
            headings.add (line.substring (3));
    EXPECT_EQ (headings, juce::StringArray ({ "Frequency response", "Harmonics against frequency", "Sine 997Hz at -12 dBFS",
                                              "THD, stepped sines", "Aliasing", "Intermodulation", "Dynamics", "Oscilloscope" }));
    EXPECT_TRUE (made->console.contains ("\n  A latency 0 reported / 0 at the peak   B latency 0 reported / 0 at the peak\n"));
    EXPECT_FALSE (made->console.contains ("could not write"));
}

TEST_F (FullReport, ResultsHoldOneKeyPerSectionInOrder)
{
    EXPECT_EQ (jsonKeys (results()), juce::StringArray ({ "response", "harmonics", "sine", "thd", "alias", "imd", "dynamics", "scope" }));
}

TEST_F (FullReport, ResponseIsTheGainsAndTheBells)
{
    const auto& a = results()["response"]["A"];
    const auto& b = results()["response"]["B"];
    for (const auto* key : { "reportedLatency", "measuredLatency" })
    {
        // The type is checked first because a missing key converts to 0 and would satisfy the next
        // comparison.
        EXPECT_TRUE (a[key].isInt()) << key;
        EXPECT_EQ (static_cast<int> (a[key]), 0) << key;
        EXPECT_EQ (static_cast<int> (b[key]), 0) << key;
    }
    EXPECT_EQ (static_cast<double> (a["levelDb"]), -18.0);

    const auto freq = jsonNumbers (a["freq"]);
    EXPECT_EQ (freq.size(), 600u);
    EXPECT_TRUE (allWithin (between (freq, jsonNumbers (a["magnitudeDb"]), 20.0, 20000.0), -6.05, -5.95));
    EXPECT_TRUE (allWithin (between (freq, jsonNumbers (a["phaseDeg"]), 20.0, 20000.0), -1.0, 1.0));

    // The bell: RBJ peaking filter, f0 1 kHz, Q 1, +6 dB, sampled at 48 kHz: |H(e^jw)| in dB.
    struct Case
    {
        double hz, db;
    };
    // In the analogue prototype 100 Hz and 10 kHz, each a factor of ten from the centre, would
    // both read 0.065 dB. The bilinear transform squeezes the upper side towards half the rate, so
    // 10 kHz reads 0.048 dB, and 2 kHz a little less than 500 Hz.
    const Case bell[] = { { 100.0, 0.065 }, { 500.0, 1.879 }, { 1000.0, 6.000 }, { 2000.0, 1.866 }, { 10000.0, 0.048 } };
    const auto freqB = jsonNumbers (b["freq"]);
    const auto magnitudeB = jsonNumbers (b["magnitudeDb"]);
    for (const auto& c : bell)
        EXPECT_NEAR (trelka::plugin::interpolateLogFrequency (freqB, magnitudeB, c.hz), c.db, 0.1) << c.hz << " Hz";
}

TEST_F (FullReport, HarmonicsOfAGainAreNone)
{
    // `getArray` gives null when the value is no array, so this must stop the test before the
    // pointer is used.
    const auto* levels = results()["harmonics"].getArray();
    ASSERT_NE (levels, nullptr);
    ASSERT_EQ (levels->size(), 2);
    EXPECT_EQ (static_cast<double> ((*levels)[0]["levelDb"]), -18.0);
    EXPECT_EQ (static_cast<double> ((*levels)[1]["levelDb"]), -6.0);
    for (const auto& level : *levels)
    {
        const auto freq = jsonNumbers (level["A"]["freq"]);
        EXPECT_EQ (freq.size(), 600u);
        // The float noise of the arithmetic, which results.json gives as null beside its floor.
        for (const auto db : between (freq, jsonNumbers (level["A"]["thdDbc"]), 100.0, 10000.0))
            EXPECT_TRUE (std::isnan (db)) << db;
        EXPECT_EQ (static_cast<double> (level["A"]["floatNoiseDb"]), -150.0);
        EXPECT_EQ (level["A"]["harmonicDbc"].size(), 8); // orders 2 to 9, as the screen's
        EXPECT_EQ (level["A"]["hammersteinDb"].size(), 9);
        EXPECT_TRUE (level["B"].isObject());
    }
}

TEST_F (FullReport, SineOfAGainAndOfABell)
{
    const auto& a = results()["sine"]["A"];
    EXPECT_EQ (static_cast<double> (a["freq"]), 997.0);
    EXPECT_EQ (static_cast<double> (a["levelDb"]), -12.0);
    EXPECT_NEAR (static_cast<double> (a["gainDb"]), -6.0, 0.02);
    // The -12 dBFS sine through -6 dB: -12 - 6 = -18.
    EXPECT_NEAR (static_cast<double> (a["outDbfs"]), -18.0, 0.02);
    // Void is tested first because it converts to 0, which would fail the comparison with -100.
    EXPECT_TRUE (a["thdDb"].isVoid() || static_cast<double> (a["thdDb"]) < -100.0) << a["thdDb"].toString();
    // RBJ bell at 997 Hz: 5.9998 dB.
    EXPECT_NEAR (static_cast<double> (results()["sine"]["B"]["gainDb"]), 6.0, 0.02);
}

TEST_F (FullReport, ThdAgainstLevelKeepsEachGain)
{
    const auto& vsLevel = results()["thd"]["vsLevel"];
    EXPECT_EQ (jsonNumbers (vsLevel["A"]["x"]).size(), 25u);
    // The same gain at all 25 levels shows that the level played is divided out of the result.
    EXPECT_TRUE (allWithin (jsonNumbers (vsLevel["A"]["gainDb"]), -6.02, -5.98));
    EXPECT_TRUE (allWithin (jsonNumbers (vsLevel["B"]["gainDb"]), 5.98, 6.02));
    EXPECT_EQ (vsLevel["A"]["harmonicDbc"].size(), 4);

    // The third octaves from 20 Hz to 20 kHz, each played 0.213 % higher.
    const auto x = jsonNumbers (results()["thd"]["vsFrequency"]["A"]["x"]);
    // Three decades of ten steps each, plus the first: 31. It must be fatal, since `front` and
    // `back` are undefined on an empty vector.
    ASSERT_EQ (x.size(), 31u);
    EXPECT_NEAR (x.front(), 20.0 * 1.00213, 1e-6);
    EXPECT_NEAR (x.back(), 20000.0 * 1.00213, 1e-6);
}

TEST_F (FullReport, AliasingOfAGainIsNone)
{
    const auto& alias = results()["alias"];
    EXPECT_EQ (static_cast<double> (alias["levelDb"]), -6.0);
    EXPECT_EQ (jsonNumbers (alias["A"]["probeFreq"]).size(), 12u);
    EXPECT_EQ (jsonNumbers (alias["B"]["probeFreq"]).size(), 12u);
    // The lower limit admits -300, the mark for no level at all, while NaN still fails.
    EXPECT_TRUE (allWithin (jsonNumbers (alias["A"]["worstSpurDbc"]), -300.0, -100.0));
}

TEST_F (FullReport, IntermodulationOfAGainIsNone)
{
    const auto& imd = results()["imd"];
    EXPECT_EQ (jsonKeys (imd), juce::StringArray ({ "smpte", "ccif", "dfd", "multitone" }));
    for (const auto* kind : { "smpte", "ccif", "dfd" })
    {
        // A missing figure would convert to 0 and fail here, so silence in the results cannot pass
        // for low distortion.
        EXPECT_LT (static_cast<double> (imd[kind]["A"]["imdDb"]), -90.0) << kind;
        EXPECT_TRUE (imd[kind]["B"].isObject()) << kind;
    }
    // DFD around 12 kHz: tones 40 Hz either side.
    EXPECT_EQ (static_cast<double> (imd["dfd"]["A"]["f1"]), 11960.0);
    EXPECT_EQ (static_cast<double> (imd["dfd"]["A"]["f2"]), 12040.0);
    EXPECT_EQ (static_cast<int> (imd["multitone"]["A"]["tones"]), 61);
    EXPECT_LT (static_cast<double> (imd["multitone"]["A"]["tdnDb"]), -90.0);
    EXPECT_FALSE (imd["multitone"]["B"].hasProperty ("tones"));
}

TEST_F (FullReport, DynamicsOfFixedGainsMeasureNoTimes)
{
    const auto& dynamics = results()["dynamics"];
    struct Case
    {
        const char* slot;
        double gainDb;
    };
    // A gain that ignores level must read the same along the whole static curve and at both levels
    // of the step, for a cut as well as for a boost.
    for (const auto& c : { Case { "A", -6.0 }, Case { "B", 6.0 } })
    {
        const auto& slot = dynamics[c.slot];
        EXPECT_TRUE (allWithin (jsonNumbers (slot["gainDb"]), c.gainDb - 0.05, c.gainDb + 0.05)) << c.slot;
        EXPECT_EQ (jsonNumbers (slot["inDb"]).size(), 31u); // -60 to 0 dBFS in 2 dB steps
        EXPECT_EQ (static_cast<double> (slot["freqHz"]), 1000.0) << c.slot; // not the screen's 997 Hz
        EXPECT_NEAR (static_cast<double> (slot["gainLow"]), c.gainDb, 0.05) << c.slot;
        EXPECT_NEAR (static_cast<double> (slot["gainHigh"]), c.gainDb, 0.05) << c.slot;
        for (const auto* time : { "attack63Ms", "attack90Ms", "release63Ms", "release90Ms" })
            EXPECT_TRUE (slot[time].isVoid()) << c.slot << " " << time; // not measured
    }
}

TEST_F (FullReport, ScopeWritesItsSettingsOnly)
{
    const auto& scope = results()["scope"];
    EXPECT_EQ (jsonKeys (scope), juce::StringArray ({ "freq", "levelsDb" }));
    EXPECT_EQ (static_cast<double> (scope["freq"]), 100.0);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ (jsonNumbers (scope["levelsDb"]), (std::vector<double> { -18.0, -6.0, 0.0 }));
}

// The status follows the steps in their order and is empty once the report is published.
TEST_F (FullReport, StatusFollowsTheSteps)
{
    // The eight measuring steps, indices 2 to 9, must each have been seen; the others may pass too
    // quickly to be caught and are only held to their order.
    const juce::StringArray order { "Starting...", "Hearing the copies' settings...", "Frequency response...", "Harmonics...",
                                    "Spectrum of a sine...", "THD against frequency and level...", "Aliasing...",
                                    "Intermodulation...", "Dynamics...", "Scope...", "Writing the report...", "" };
    auto last = -1;
    for (const auto& status : made->bench.statusesSeen)
    {
        const auto at = order.indexOf (status);
        // Strictly greater, so a status that comes back or repeats fails, and so does an unknown
        // one, for which `indexOf` gives -1. A skipped step passes: positions 2, 3, 5 are in
        // order, 2, 3, 3 are not.
        EXPECT_GT (at, last) << "status " << status << " out of order";
        last = at;
    }
    // Every section takes long enough to be seen.
    for (int i = 2; i < 10; ++i)
        EXPECT_TRUE (made->bench.statusesSeen.contains (order[i])) << order[i];
}
} // namespace

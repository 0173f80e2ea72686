// What the screen shows of the bench's own references, measured as the twins measure them, against
// their closed forms: a sine's line at its level, the pointer and the drawn response at the
// response's full resolution, and no harmonic that is folded aliasing.

#include "ChartFixtures.h"
#include "tests/CombTheory.h"
#include "tests/NarrowFilterTheory.h"
#include "tests/ReferenceTwin.h"
#include "ShaperTheory.h"
#include "editor/DistortionChart.h"
#include "editor/HarmonicsChart.h"
#include "editor/LinearChart.h"
#include "references/BiquadDesign.h"

#include <algorithm>

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;
using trelka::testSineHz;
namespace ui = trelka::ui;

ResultPtr measured (const juce::String& spec, MeasurementKind kind, double levelDb, bool refined = true,
                    double rate = ReferenceTwin::rate)
{
    ReferenceTwin reference (spec, rate);
    auto result = std::make_shared<Twin::Result> (reference.measure (kind, levelDb, refined));
    result->pluginName = spec;
    result->settings.kind = kind;
    result->sampleRate = reference.sampleRate;
    return result;
}

// The highest point a curve draws between two frequencies.
double highestBetween (const ui::Curve& curve, double fromHz, double toHz)
{
    double highest = -1000.0;
    for (size_t i = 0; i < std::min (curve.x.size(), curve.y.size()); ++i)
        if (curve.x[i] >= fromHz && curve.x[i] <= toHz && std::isfinite (curve.y[i]))
            highest = std::max (highest, curve.y[i]);
    return highest;
}

TEST (ReferenceReadings, ASinesLineIsDrawnAtItsLevel)
{
    // A sine of -12 dBFS; the tanh's fundamental is the first Fourier coefficient of its output.
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    struct Case { const char* spec; double lineDbfs; };
    const Case cases[] = {
        { "gain:0", -12.0 },
        { "tanh:20", 20.0 * std::log10 (shapeHarmonic ([] (double x) { return std::tanh (20.0 * x) / 20.0; }, amplitude, 1)) },
    };
    for (const auto& c : cases)
    {
        auto input = twoSlots (2, measured (c.spec, MeasurementKind::sineSpectrum, -12.0));
        input.dview = 0;
        const auto plan = planDistortionChart (input);
        ASSERT_EQ (plan.curves.size(), 1u) << c.spec;
        EXPECT_NEAR (highestBetween (plan.curves[0], 0.97 * testSineHz, 1.03 * testSineHz), c.lineDbfs, 0.5) << c.spec;
    }
}

TEST (ReferenceReadings, ThePointerReadsTheResponseBetweenTheGridsPoints)
{
    // A bell of Q 10 and +24 dB at 1 kHz: 100 Hz wide, so the grid's 1.2 % steps (12 Hz) cut
    // through its top. Its gain is the filter's own response at each frequency.
    const auto bell = trelka::makePeakFilter (48000.0, 1000.0, 10.0, 24.0);
    const auto plan = planLinearChart (twoSlots (0, measured ("peak:1000:10:24", MeasurementKind::response, -18.0)));
    ASSERT_EQ (plan.curves.size(), 1u);
    for (const auto hz : { 1000.0, 994.0, 1006.0, 1050.0 })
    {
        const auto theory = 20.0 * std::log10 (std::abs (bell.response (hz, 48000.0)));
        EXPECT_NEAR (plan.curves[0].valueAt (hz, true), theory, 0.1) << hz << " Hz";
    }
    EXPECT_EQ (ui::Chart::curveReadout (1000.0, plan.curves, *plan.xAxis, { 1, -24.0, 24.0, "dB", 1 }),
               "1 kHz   A +24.0 dB");
}

// A notch and a resonance at the bottom of the band: the pointer reads each filter's own response
// at 20 Hz, its level, its phase and its group delay, at 44.1 and 48 kHz.
TEST (ReferenceReadings, ThePointerReadsANarrowFeatureAtTheBottomAsItsTheory)
{
    for (const auto& filter : narrowFiltersAt20Hz)
        for (const auto rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (juce::String (filter.spec) + " at " + juce::String (rate) + " Hz");
            const auto theory = theoryAt (filter, rate, 20.0);
            const auto result = measured (filter.spec, MeasurementKind::response, -18.0, true, rate);
            EXPECT_FALSE (result->response.stillChanging);

            struct Expected
            {
                int view;
                double theory, tolerance;
            };
            for (const auto& r : { Expected { 0, theory.levelDb, 0.3 },
                                   Expected { 1, theory.phaseDeg, 2.0 },
                                   Expected { 2, theory.groupDelayMs, 0.02 * std::abs (theory.groupDelayMs) } })
            {
                auto input = twoSlots (0, result);
                input.view = r.view;
                const auto plan = planLinearChart (input);
                ASSERT_EQ (plan.curves.size(), 1u);
                EXPECT_NEAR (plan.curves[0].valueAt (20.0, true), r.theory, r.tolerance) << "view " << r.view;
            }
        }
}

TEST (ReferenceReadings, EveryModeOfTheCombIsDrawnAtItsTop)
{
    // Modes every 48000 / 241 = 199.2 Hz, each about 2 Hz wide and peaking at 1 / (1 - g).
    const auto top = combGainDb (0.0);
    ASSERT_NEAR (top, 29.35, 0.01);
    const auto plan = planLinearChart (twoSlots (0, measured ("comb:1:241", MeasurementKind::response, -18.0)));
    ASSERT_EQ (plan.curves.size(), 1u);
    const auto spacing = 48000.0 / 241.0;
    for (int n = 1; n * spacing < 20000.0; ++n)
    {
        const auto drawn = highestBetween (plan.curves[0], (n - 0.5) * spacing, (n + 0.5) * spacing);
        EXPECT_LE (drawn, top + 0.1) << "mode " << n;
        EXPECT_GE (drawn, top - 1.0) << "mode " << n;
    }
}

TEST (ReferenceReadings, NoHarmonicIsDrawnThatIsFoldedAliasing)
{
    // At -18 dBFS. tanh:20 and clip:0.001 are odd: every even harmonic their sweep shows is a
    // product folded back from above Nyquist, and the chart says it left them out. Their odd
    // harmonics, the weak tanh's third and the asymmetric polynomial's second are the shapes'
    // own, drawn at their Fourier levels.
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    struct Case
    {
        const char* spec;
        std::function<double (double)> shape;
        int order;                // a harmonic the shape makes
        std::vector<double> atHz; // where it is read; the hard clip folds back too much above these
        bool odd;                 // no even harmonic exists
    };
    const Case cases[] = {
        { "tanh:20", [] (double x) { return std::tanh (20.0 * x) / 20.0; }, 3, { 500.0, 2000.0 }, true },
        { "clip:0.001", [] (double x) { return std::clamp (x, -0.001, 0.001); }, 3, { 100.0, 150.0 }, true },
        { "tanh:1", [] (double x) { return std::tanh (x); }, 3, { 500.0, 2000.0 }, true },
        { "poly:0.1:0", [] (double x) { return x + 0.1 * x * x; }, 2, { 500.0, 2000.0 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spec);
        const auto plan = planHarmonicsChart (twoSlots (1, measured (c.spec, MeasurementKind::harmonics, -18.0)));
        const auto* made = findCurve (plan, "H" + juce::String (c.order));
        ASSERT_NE (made, nullptr);
        for (const auto hz : c.atHz)
            EXPECT_NEAR (made->valueAt (hz, true), shapeHarmonicDbc (c.shape, amplitude, c.order), 0.2) << hz << " Hz";

        if (! c.odd)
            continue;
        for (const auto& curve : plan.curves)
            if (curve.name.startsWith ("H") && curve.name.getTrailingIntValue() % 2 == 0)
                EXPECT_LE (highestBetween (curve, 20.0, 20000.0), -60.0) << curve.name;
    }

    // What the chart says: the even orders, where their windows hold the folded odd ones, and the
    // floor they lie under where their windows hold more beside them than they read.
    const auto result = measured ("tanh:20", MeasurementKind::harmonics, -18.0);
    const auto plan = planHarmonicsChart (twoSlots (1, result));
    const auto aliased = trelka::aliasingNote (result->response);
    EXPECT_TRUE (aliased.startsWith ("H2, ") && aliased.contains ("H4, ") && aliased.contains ("H6, ")
                 && aliased.endsWith (" left out where aliasing falls in their windows"))
        << aliased;
    const auto under = trelka::underFloorNote (result->response);
    EXPECT_EQ (plan.note, under.isEmpty() ? aliased : aliased + "  -  " + under);
}
// HAMMERSTEIN solves its branches from the very readings HARMONICS shows, read at the output
// frequency: branch n at f rests on orders n, n + 2 ... at f, that is on each order p's reading
// for a fundamental of f / p. Where HARMONICS left such a reading out as folded aliasing (at a
// grid point beside f / p, where its curve has a gap), the branch is left out too, and the
// chart says why.
TEST (ReferenceReadings, HammersteinLeavesOutWhatHarmonicsLeaveOutAsAliasing)
{
    for (const auto* spec : { "tanh:20", "clip:0.001" })
    {
        SCOPED_TRACE (spec);
        const auto result = measured (spec, MeasurementKind::harmonics, -18.0);
        const auto& response = result->response;
        const auto& freq = response.freq;
        const auto orders = static_cast<int> (response.hammersteinDb.size());
        ASSERT_GE (orders, 5);

        const auto aliasedAt = [&] (int p, double fundamental)
        {
            const auto above = std::upper_bound (freq.begin(), freq.end(), fundamental);
            if (above == freq.begin() || above == freq.end())
                return false;
            const auto i = static_cast<size_t> (above - freq.begin());
            const auto& folded = response.foldedDbc[(size_t) p - 2];
            return std::isfinite (folded[i - 1]) || std::isfinite (folded[i]);
        };
        int leftOut = 0;
        for (size_t j = 0; j < freq.size(); ++j)
            for (int n = 2; n <= orders; ++n)
                for (int p = n; p <= orders; p += 2)
                    if (aliasedAt (p, freq[j] / p))
                    {
                        EXPECT_TRUE (std::isnan (response.hammersteinDb[(size_t) n - 1][j]))
                            << "branch " << n << " at " << freq[j] << " Hz rests on H" << p;
                        ++leftOut;
                        break;
                    }
        EXPECT_GT (leftOut, 100); // the shape does fold: the rule was put to the test

        auto input = twoSlots (1, result);
        input.hview = 1;
        const auto under = trelka::branchesUnderFloorNote (response);
        const juce::String aliased ("Branches left out where aliasing falls in the windows of the harmonics they rest on");
        EXPECT_EQ (planHarmonicsChart (input).note, under.isEmpty() ? aliased : aliased + "  -  " + under);
    }
}

TEST (ReferenceReadings, TheSweepsShowNoHarmonicAtTheBottomThatTheProcessorDoesNotMake)
{
    // At -18 dBFS, quick and refined. A gain makes no harmonic: all its sweep may show is the
    // rounding of its float output, under -140 dBc (a float holds 2^-24 of its value), though the
    // linear response's ringing at the sweep's lower edge reached the quick sweep's harmonic
    // windows at -35 dBc near 25 Hz. The shapes' own harmonics still read their Fourier levels
    // at the bottom of the chart: the refined sweep from its first points, the quick one's shorter windows
    // from 60 Hz.
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    struct Case
    {
        const char* spec;
        bool refined;
        std::function<double (double)> shape; // null: linear
        std::vector<double> atHz;
    };
    const auto tanh20 = [] (double x) { return std::tanh (20.0 * x) / 20.0; };
    const auto clip = [] (double x) { return std::clamp (x, -0.001, 0.001); };
    const Case cases[] = {
        { "gain:0", false, nullptr, {} },
        { "gain:0", true, nullptr, {} },
        { "gain:-6", false, nullptr, {} },
        { "gain:-6", true, nullptr, {} },
        { "tanh:20", false, tanh20, { 60.0, 100.0 } },
        { "tanh:20", true, tanh20, { 27.0, 40.0, 100.0 } },
        { "clip:0.001", true, clip, { 27.0, 40.0, 100.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.spec) + (c.refined ? " refined" : " quick"));
        const auto result = measured (c.spec, MeasurementKind::harmonics, -18.0, c.refined);
        const auto& response = result->response;
        if (c.shape == nullptr)
        {
            ASSERT_FALSE (response.harmonicDbc.empty());
            for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
                for (size_t j = 0; j < response.freq.size(); ++j)
                    if (std::isfinite (response.harmonicDbc[k][j]))
                        ASSERT_LE (response.harmonicDbc[k][j], -140.0) << "H" << k + 2 << " at " << response.freq[j] << " Hz";
            continue;
        }
        const auto plan = planHarmonicsChart (twoSlots (1, result));
        for (const auto order : { 3, 5 })
        {
            const auto* made = findCurve (plan, "H" + juce::String (order));
            ASSERT_NE (made, nullptr) << order;
            for (const auto hz : c.atHz)
                EXPECT_NEAR (made->valueAt (hz, true), shapeHarmonicDbc (c.shape, amplitude, order), 0.2)
                    << "H" << order << " at " << hz << " Hz";
        }
    }
}
TEST (ReferenceReadings, AnOddShapeShowsNoEvenHarmonic)
{
    // tanh and a symmetric clip are odd functions: they make no even harmonic. At the bottom of
    // the band each order rings into its neighbours' windows, where the quick sweep read H4 of
    // tanh:20 at -37 dBc near 20 Hz and the refined one H4 to H8 at -93 to -103 dBc; such a
    // reading is left out, not drawn. (The quick sweep's H2 still holds a ring of the linear
    // window's edge below 60 Hz; the refined sweep replaces it.)
    struct Case
    {
        const char* spec;
        bool refined;
        int fromOrder; // even orders from this one are checked
        double ceilingDbc;
    };
    const Case cases[] = {
        { "tanh:20", true, 2, -120.0 },
        { "clip:0.001", true, 2, -60.0 },
        { "tanh:20", false, 4, -60.0 },
        { "clip:0.001", false, 4, -60.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.spec) + (c.refined ? " refined" : " quick"));
        const auto result = measured (c.spec, MeasurementKind::harmonics, -18.0, c.refined);
        const auto& response = result->response;
        ASSERT_GE (response.harmonicDbc.size(), 3u);
        for (auto order = c.fromOrder; order <= static_cast<int> (response.harmonicDbc.size()) + 1; order += 2)
            for (size_t j = 0; j < response.freq.size(); ++j)
                if (const auto level = response.harmonicDbc[(size_t) order - 2][j]; std::isfinite (level))
                    ASSERT_LE (level, c.ceilingDbc) << "H" << order << " at " << response.freq[j] << " Hz";
    }
}

// "comb:1:241" delays by the slope of its phase: with M = 241 and g its feedback,
// τ(ω) = M·(g·cos Mω - g²) / (1 - 2g·cos Mω + g²) samples, M·g / (1 - g) = 142 ms at the top of
// each mode, about 2 Hz wide, and -M·g / (1 + g) = -2.5 ms midway between two.
double combDelayMs (double hz, double rate = 48000.0)
{
    const auto g = std::pow (10.0, -3.0 * 241.0 / rate);
    const auto c = std::cos (2.0 * juce::MathConstants<double>::pi * hz * 241.0 / rate);
    return 241.0 * (g * c - g * g) / (1.0 - 2.0 * g * c + g * g) * 1000.0 / rate;
}

TEST (ReferenceReadings, DelayAndDifferenceAreDrawnAndReadAtTheBins)
{
    // Every mode of the comb, 199.2 Hz apart, on its own and as A - B against a plain gain (B's
    // level aligned on A's by the median offset): the highest point drawn within each mode is the
    // theory's at the bin nearest its top (the top itself may fall between two), and the pointer
    // there reads it. The grid's points, 2.4 Hz apart at 200 Hz, cut the modes. The response is
    // kept for as long as the comb rings (a window of a second, its last 30 % faded, left out
    // echoes that hold 1.8 % of the delay at a mode's top), so its delay there is the whole
    // 142.6 ms. A delay reported as latency delays by nothing beyond it.
    const auto comb = measured ("comb:1:241", MeasurementKind::response, -18.0);
    const auto gain = measured ("gain:0", MeasurementKind::response, -18.0);
    const auto delay = measured ("delay:480", MeasurementKind::response, -18.0);
    const auto spacing = 48000.0 / 241.0;
    struct Case
    {
        const char* what;
        int view;
        ResultPtr a, b;
        std::function<double (double)> theory;
        double tolerance; // at the mode's top
    };
    const auto offset = medianOffset (*comb, *gain);
    const auto combTop = combDelayMs (0.0);
    const Case cases[] = {
        { "comb DELAY", 2, comb, nullptr, [] (double hz) { return combDelayMs (hz); }, 0.01 * combTop },
        { "comb - gain MAGNITUDE", 0, comb, gain, [offset] (double hz) { return combGainDb (hz) - offset; }, 0.1 },
        { "comb - gain DELAY", 2, comb, gain, [] (double hz) { return combDelayMs (hz); }, 0.01 * combTop },
        { "delay DELAY", 2, delay, nullptr, [] (double) { return 0.0; }, 0.01 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto input = twoSlots (0, c.a, c.b);
        input.view = c.view;
        input.difference = c.b != nullptr;
        const auto plan = planLinearChart (input);
        ASSERT_EQ (plan.curves.size(), 1u);
        const auto& curve = plan.curves[0];
        EXPECT_EQ (curve.name.upToFirstOccurrenceOf (" ", false, false), c.b != nullptr ? "A-B" : "A");
        const auto& bins = *c.a->response.bins;
        for (int n = 1; n * spacing < 20000.0; ++n)
        {
            const auto from = (n - 0.5) * spacing, to = (n + 0.5) * spacing;
            auto topHz = from;
            for (auto hz = bins.firstHz + std::ceil ((from - bins.firstHz) / bins.binHz) * bins.binHz; hz <= to; hz += bins.binHz)
                if (c.theory (hz) > c.theory (topHz))
                    topHz = hz;
            EXPECT_NEAR (highestBetween (curve, from, to), c.theory (topHz), c.tolerance) << "mode " << n;
            EXPECT_NEAR (curve.valueAt (topHz, true), c.theory (topHz), c.tolerance) << "mode " << n;
            // Midway, where the comb changes slowly.
            if (to < 20000.0)
                EXPECT_NEAR (curve.valueAt (to, true), c.theory (to), 0.05) << "after mode " << n;
        }
    }
}
} // namespace

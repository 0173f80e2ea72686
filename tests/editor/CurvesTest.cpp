// The chart plans of LINEAR and HARMONICS and the conventions every curve builder shares,
// computed from plain results without a display.

#include "editor/ChartPlan.h"
#include "editor/CurveConventions.h"
#include "editor/HarmonicGap.h"
#include "editor/HarmonicsChart.h"
#include "editor/LinearChart.h"
#include "engine/FoldedResponseNote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;
using trelka::ui::Curve;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using ResultPtr = std::shared_ptr<Twin::Result>;

// A flat response of `gainDb` on a small grid from 20 Hz to 20 kHz, with phase, group delay, an
// impulse from -2 to 20 ms and a THD curve of -60 dB.
ResultPtr response (const juce::String& plugIn, double gainDb, int kind = 0)
{
    auto result = std::make_shared<Twin::Result>();
    result->settings.kind = static_cast<MeasurementKind> (kind);
    result->pluginName = plugIn;
    auto& r = result->response;
    r.freq = { 20.0, 50.0, 100.0, 1000.0, 5000.0, 10000.0, 20000.0 };
    r.magnitudeDb.assign (r.freq.size(), gainDb);
    r.phaseDeg.assign (r.freq.size(), 10.0);
    r.groupDelayMs.assign (r.freq.size(), 0.5);
    r.thdDbc.assign (r.freq.size(), -60.0);
    r.impulseMs = { -2.0, 0.0, 20.0 };
    r.impulse = { 0.0, 1.0, 0.0 };
    return result;
}

std::vector<juce::String> names (const std::vector<Curve>& curves)
{
    std::vector<juce::String> result;
    for (const auto& curve : curves)
        result.push_back (curve.name);
    return result;
}

ChartInput both (ResultPtr a, ResultPtr b)
{
    ChartInput input;
    input.slotALoaded = true;
    input.slotBLoaded = true;
    input.resultA = std::move (a);
    input.resultB = std::move (b);
    return input;
}

TEST (CurveConventions, SourcesComeHeldFirstThenBThenAAndOnlyUsableOnesOfTheKind)
{
    auto held1 = response ("Tape", 0.0, 0);
    auto heldFailed = response ("Tape", 0.0, 0);
    heldFailed->message = "the plug-in produced NaN";
    auto heldOtherKind = response ("Tape", 0.0, 2);
    auto held2 = response ("Echo", 0.0, 0);
    auto b = response ("Eq B", 0.0, 0);
    auto a = response ("Eq A", 0.0, 0);

    auto input = both (a, b);
    input.held = { held1, heldFailed, heldOtherKind, held2 };
    struct Case
    {
        bool slotA, slotB;
        std::optional<MeasurementKind> kind;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        { true, true, MeasurementKind::response, { "H1  Tape", "H4  Echo", "B  Eq B", "A  Eq A" } },
        { true, true, anyKind, { "H1  Tape", "H3  Tape", "H4  Echo", "B  Eq B", "A  Eq A" } },
        { true, false, MeasurementKind::response, { "H1  Tape", "H4  Echo", "A  Eq A" } }, // a result of an empty slot is not drawn
        { false, true, MeasurementKind::response, { "H1  Tape", "H4  Echo", "B  Eq B" } },
        { true, true, MeasurementKind::sineSpectrum, { "H3  Tape" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind.has_value() ? static_cast<int> (*c.kind) : -1) + (c.slotA ? " A" : "")
                      + (c.slotB ? " B" : ""));
        input.slotALoaded = c.slotA;
        input.slotBLoaded = c.slotB;
        std::vector<juce::String> labels;
        for (const auto& source : gatherCurveSources (input, c.kind))
            labels.push_back (curveLabel (input.held, source));
        EXPECT_EQ (labels, std::vector<juce::String> (c.expected.begin(), c.expected.end()));
    }

    // A result that is not in the held list reads HOLD.
    EXPECT_EQ (curveLabel (input.held, { response ("Tape", 0.0).get(), Curve::heldStyle }), "HOLD  Tape");
}

TEST (CurveConventions, StylesLevelsClippingAndAppending)
{
    struct Style
    {
        int style;
        float alpha, width;
        bool dashed, glow;
    };
    // From a curve a view made dashed at width 2.0.
    for (const auto& s : { Style { Curve::aStyle, 0.96f, 2.0f, true, true }, Style { Curve::bStyle, 0.72f, 1.4f, true, false },
                           Style { Curve::heldStyle, 0.36f, 1.2f, true, false } })
    {
        Curve curve;
        curve.width = 2.0f;
        curve.dashed = true;
        curve.setStyle (s.style);
        EXPECT_FLOAT_EQ (curve.alpha, s.alpha) << s.style;
        EXPECT_FLOAT_EQ (curve.width, s.width) << s.style;
        EXPECT_EQ (curve.dashed, s.dashed) << s.style;
        EXPECT_EQ (curve.glow, s.glow) << s.style;
    }

    const auto cleaned = cleanLevels ({ -150.0, -150.01, inf, -inf, nan, 3.0 });
    EXPECT_EQ (cleaned[0], -150.0);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_TRUE (std::isnan (cleaned[i])) << i;
    EXPECT_EQ (cleaned[5], 3.0);

    Curve clipped;
    clipped.x = { 10.0, 25.0, 1000.0, 3000.0, 3000.1 };
    clipped.y = { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0 }; // one y more than x: left as it is
    clipped.clipFrequency (3000.0);
    EXPECT_TRUE (std::isnan (clipped.y[0]));
    EXPECT_EQ (clipped.y[1], 2.0);
    EXPECT_EQ (clipped.y[3], 4.0);
    EXPECT_TRUE (std::isnan (clipped.y[4]));
    EXPECT_EQ (clipped.y[5], 6.0);

    std::vector<Curve> curves;
    Curve gaps;
    gaps.x = { 1.0, 2.0 };
    gaps.y = { nan, inf, 5.0 }; // the finite value has no x: it does not count
    EXPECT_FALSE (appendCurve (curves, gaps));
    gaps.y[1] = -1.0;
    EXPECT_TRUE (appendCurve (curves, gaps));
    EXPECT_EQ (curves.size(), 1u);
}

TEST (LinearChart, MedianOffsetAndWrappedPhase)
{
    // Differences of A - B at 100, 1000, 5000 and 10000 Hz; 20, 50 and 20000 Hz lie outside.
    struct Case
    {
        std::vector<double> differences;
        double offset;
    };
    const Case cases[] = {
        { { 1, 2, 3, 4 }, 3 },  // even: the upper middle value
        { { 9, 1, 5, nan }, 5 }, // three finite values
        { { nan, nan, nan, nan }, 0 },
    };
    for (const auto& c : cases)
    {
        auto a = response ("A", 0.0);
        auto b = response ("B", 0.0);
        for (size_t i = 0; i < 4; ++i)
            a->response.magnitudeDb[i + 2] = c.differences[i];
        a->response.magnitudeDb[0] = 100.0; // 20 Hz
        b->response.magnitudeDb[6] = -100.0; // 20 kHz
        EXPECT_EQ (medianOffset (*a, *b), c.offset);
    }

    const std::pair<double, double> angles[] = { { 190, -170 }, { 180, -180 }, { -190, 170 }, { -180, -180 },
                                                 { 540, -180 }, { 0, 0 }, { 359, -1 } };
    for (const auto& [angle, wrapped] : angles)
        EXPECT_EQ (wrapDegrees (angle), wrapped) << angle;
}

TEST (LinearChart, TheDifferenceNamesBsLevelUnderA)
{
    struct Case
    {
        double a, b;
        const char* name;
    };
    const Case cases[] = {
        { 0.0, -1.25, "A-B  (B +1.25 dB)" }, // B 1.25 dB below A
        { 0.0, 1.25, "A-B  (B -1.25 dB)" },
        { -6.0, 0.0, "A-B  (B -6.00 dB)" },
        { 0.0, 0.0, "A-B  (B +0.00 dB)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = both (response ("A", c.a), response ("B", c.b));
        input.difference = true;
        const auto plan = planLinearChart (input);
        ASSERT_EQ (plan.curves.size(), 1u);
        EXPECT_EQ (plan.curves[0].name, c.name);
        for (const auto y : plan.curves[0].y)
            EXPECT_NEAR (y, 0.0, 1e-12); // a plain gain difference does not show
        EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.96f);
        EXPECT_FALSE (plan.curves[0].dashed);
    }

    // No point from 100 Hz to 10 kHz where both are finite: offset 0.
    auto a = response ("A", 2.0);
    for (size_t i = 2; i < 6; ++i)
        a->response.magnitudeDb[i] = nan;
    auto input = both (a, response ("B", 0.0));
    input.difference = true;
    const auto plan = planLinearChart (input);
    EXPECT_EQ (plan.curves.at (0).name, "A-B  (B +0.00 dB)");
    EXPECT_EQ (plan.curves[0].y[0], 2.0);
}

TEST (LinearChart, PhaseAndDelayDifferencesAndWhenThereIsNone)
{
    auto a = response ("A", 0.0);
    auto b = response ("B", 0.0);
    a->response.phaseDeg.assign (7, 100.0);
    b->response.phaseDeg.assign (7, -90.0);
    a->response.groupDelayMs.assign (7, 1.5);
    auto input = both (a, b);
    input.difference = true;

    input.view = 1;
    auto plan = planLinearChart (input);
    ASSERT_EQ (names (plan.curves), std::vector<juce::String> { "A-B" });
    EXPECT_EQ (plan.curves[0].y[3], -170.0); // 190 degrees wrapped

    input.view = 2;
    plan = planLinearChart (input);
    ASSERT_EQ (names (plan.curves), std::vector<juce::String> { "A-B" });
    EXPECT_EQ (plan.curves[0].y[3], 1.0);

    // IMPULSE, grids of other lengths, or B failed: B and A drawn as they are.
    input.view = 3;
    EXPECT_EQ (names (planLinearChart (input).curves), (std::vector<juce::String> { "B  B", "A  A" }));
    input.view = 0;
    b->response.freq.push_back (22000.0);
    EXPECT_EQ (names (planLinearChart (input).curves), (std::vector<juce::String> { "B  B", "A  A" }));
    b->response.freq.pop_back();
    b->message = "the plug-in produced NaN";
    EXPECT_EQ (names (planLinearChart (input).curves), std::vector<juce::String> { "A  A" });
}

TEST (LinearChart, AxesAndRangeFollowTheView)
{
    struct Case
    {
        int view;
        int xScale;
        double xMin, xMax, yMin, yMax;
        const char* unit;
        int decimals;
        CurvePlan::Range range;
        bool symmetric;
        std::vector<double> steps;
    };
    const Case cases[] = {
        { 0, 0, 20, 20000, -12, 12, "dB", 1, CurvePlan::Range::automatic, true, { 1, 3, 6, 12, 24, 48, 96 } },
        { 1, 0, 20, 20000, -180, 180, "deg", 0, CurvePlan::Range::automatic, true, { 45, 90, 180, 360, 720, 1440, 2880 } },
        { 2, 0, 20, 20000, -1, 1, "ms", 2, CurvePlan::Range::automatic, false, {} },
        { 3, 1, 0, 1, -1, 1, "FS", 2, CurvePlan::Range::fixed, false, {} }, // no usable result: 0 to 1 ms, of full scale
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.view);
        ChartInput input;
        input.view = c.view;
        const auto plan = planLinearChart (input);
        ASSERT_TRUE (plan.xAxis.has_value() && plan.yAxis.has_value());
        EXPECT_EQ (plan.xAxis->scale, c.xScale);
        EXPECT_EQ (plan.xAxis->min, c.xMin);
        EXPECT_EQ (plan.xAxis->max, c.xMax);
        EXPECT_EQ (plan.xAxis->unit, c.xScale == 0 ? "Hz" : "ms");
        EXPECT_EQ (plan.xAxis->decimals, c.xScale == 0 ? 0 : 1);
        EXPECT_EQ (plan.yAxis->scale, 1);
        EXPECT_EQ (plan.yAxis->min, c.yMin);
        EXPECT_EQ (plan.yAxis->max, c.yMax);
        EXPECT_EQ (plan.yAxis->unit, c.unit);
        EXPECT_EQ (plan.yAxis->decimals, c.decimals);
        EXPECT_EQ (plan.range, c.range);
        EXPECT_EQ (plan.symmetric, c.symmetric);
        EXPECT_EQ (plan.steps, c.steps);
        EXPECT_FALSE (plan.legendAtBottom);
        EXPECT_TRUE (plan.curves.empty());
    }

    // The impulse range spans A's and B's impulses, whether or not their slots are loaded.
    auto a = response ("A", 0.0);
    auto b = response ("B", 0.0);
    b->response.impulseMs = { -3.5, 30.0 };
    ChartInput input;
    input.view = 3;
    input.resultA = a;
    input.resultB = b;
    auto plan = planLinearChart (input);
    EXPECT_EQ (plan.xAxis->min, -3.5);
    EXPECT_EQ (plan.xAxis->max, 30.0);
    b->message = "failed";
    plan = planLinearChart (input);
    EXPECT_EQ (plan.xAxis->min, -2.0);
    EXPECT_EQ (plan.xAxis->max, 20.0);
}

TEST (LinearChart, HeldCurvesComeFirstAndTheResponsesAreDrawnAsMeasured)
{
    auto linear = response ("Tape", 0.0, 0);
    auto harmonics = response ("Drive", 0.0, 1);
    auto distortion = std::make_shared<Twin::Result>(); // a sine spectrum carries no response
    distortion->settings.kind = MeasurementKind::sineSpectrum;
    distortion->pluginName = "Clip";
    auto silent = response ("Mute", 0.0, 0);
    silent->response.magnitudeDb.assign (7, nan);

    auto a = response ("Eq", 0.0);
    auto b = response ("Ref", 0.0);
    auto input = both (a, b);
    input.held = { linear, distortion, harmonics, silent };
    auto plan = planLinearChart (input);
    EXPECT_EQ (names (plan.curves), (std::vector<juce::String> { "H1  Tape", "H3  Drive", "H4  Mute", "B  Ref", "A  Eq" }));
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (plan.curves[i].alpha, 0.36f);
        EXPECT_FLOAT_EQ (plan.curves[i].width, 1.2f);
        EXPECT_FALSE (plan.curves[i].dashed);
        EXPECT_FALSE (plan.curves[i].glow);
    }
    EXPECT_TRUE (plan.curves[3].dashed);
    EXPECT_FLOAT_EQ (plan.curves[4].width, 1.8f);
    EXPECT_TRUE (plan.curves[4].glow);

    // With the difference on, held curves stay and the difference replaces B and A.
    input.difference = true;
    plan = planLinearChart (input);
    EXPECT_EQ (names (plan.curves),
               (std::vector<juce::String> { "H1  Tape", "H3  Drive", "H4  Mute", "A-B  (B +0.00 dB)" }));

    // Impulses: B dashed at 1.4, A at 1.3 without glow; no level clean-up on this tab.
    input.difference = false;
    input.held.clear();
    input.view = 3;
    a->response.impulse = { 0.0, -200.0, nan };
    plan = planLinearChart (input);
    ASSERT_EQ (plan.curves.size(), 2u);
    EXPECT_TRUE (plan.curves[0].dashed);
    EXPECT_FLOAT_EQ (plan.curves[0].width, 1.4f);
    EXPECT_FLOAT_EQ (plan.curves[1].width, 1.3f);
    EXPECT_FALSE (plan.curves[1].glow);
    EXPECT_EQ (plan.curves[1].x, a->response.impulseMs);
    EXPECT_EQ (plan.curves[1].y[1], -200.0);
}

// A response read over the longest window the bench measures that still changed there says so under
// the legend, for the slot it belongs to; one that held still says nothing.
TEST (LinearChart, AResponseStillChangingAtTheLongestWindowIsSaid)
{
    auto a = response ("Plate", 0.0);
    auto b = response ("Eq", 0.0);
    a->response.windowSeconds = 16.0;
    a->response.stillChanging = true;
    EXPECT_EQ (planLinearChart (both (a, b)).note, "A " + trelka::stillChangingNote (a->response));
    b->response.stillChanging = true;
    EXPECT_EQ (planLinearChart (both (a, b)).note,
               "A " + trelka::stillChangingNote (a->response) + "  -  B " + trelka::stillChangingNote (b->response));
    a->response.stillChanging = b->response.stillChanging = false;
    EXPECT_TRUE (planLinearChart (both (a, b)).note.isEmpty());
}

// Named by the closest of the folded products to the response and the lowest frequency they
// move it at, on every view but the impulse.
TEST (LinearChart, FoldedProductsThatMoveTheResponseAreSaid)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> freq, foldedDb;
        const char* note;
    };
    const Case cases[] = {
        { { 1000.0, 3890.0, 12000.0 }, { nan, -20.4, -7.6 }, "folded products, up to 8 dB under it, move the response from 3.89 kHz" },
        { { 500.0, 782.0, 12000.0 }, { nan, -30.0, 8.6 }, "folded products, up to 9 dB over it, move the response from 782 Hz" },
        { { 1000.0, 12000.0 }, { nan, nan }, "" },
        { { 1000.0, 12000.0 }, {}, "" }, // read over its whole window
    };
    for (const auto& c : cases)
    {
        auto a = response ("Curve", 0.0);
        a->response.freq = c.freq;
        a->response.foldedDb = c.foldedDb;
        EXPECT_EQ (trelka::foldedResponseNote (a->response), c.note);
        auto input = both (a, response ("Eq", 0.0));
        EXPECT_EQ (planLinearChart (input).note, juce::String (c.note).isEmpty() ? juce::String() : "A " + juce::String (c.note));
        input.view = 3;
        EXPECT_TRUE (planLinearChart (input).note.isEmpty());
    }
}

// A result of the harmonics measurement: rows H2.. of constant levels, THD, Hammerstein
// branches 1.. of constant levels.
ResultPtr harmonicsResult (const juce::String& plugIn, std::vector<double> rows, double thd,
                           std::vector<double> branches = {})
{
    auto result = response (plugIn, 0.0, 1);
    auto& r = result->response;
    r.freq = { 20.0, 24.0, 25.0, 1000.0, 2999.0, 3001.0, 5999.0, 6001.0, 9000.0, 9001.0, 17999.0, 18001.0 };
    for (const auto level : rows)
        r.harmonicDbc.emplace_back (r.freq.size(), level);
    r.thdDbc.assign (r.freq.size(), thd);
    for (const auto level : branches)
        r.hammersteinDb.emplace_back (r.freq.size(), level);
    return result;
}

bool gapsWhere (const Curve& curve, std::function<bool (double)> gap)
{
    for (size_t i = 0; i < curve.x.size(); ++i)
        if (std::isnan (curve.y[i]) != gap (curve.x[i]))
            return false;
    return true;
}

TEST (HarmonicsChart, TheRangeFollowsTheHighestCurveAndFloorsTheRest)
{
    struct Case
    {
        double highest;
        double bottom, top;
    };
    // top = min(10, 10 ceil((m + 6) / 10)) with m at least -60; bottom = top - 120.
    const Case cases[] = { { -3, -110, 10 }, { -37, -150, -30 }, { 20, -110, 10 }, { -100, -170, -50 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.highest);
        ChartInput input;
        input.tab = Tab::harmonics;
        input.slotALoaded = true;
        input.resultA = harmonicsResult ("Drive", { c.highest }, -140.0);
        const auto plan = planHarmonicsChart (input);
        ASSERT_TRUE (plan.yAxis.has_value());
        EXPECT_EQ (plan.yAxis->min, c.bottom);
        EXPECT_EQ (plan.yAxis->max, c.top);
        EXPECT_EQ (plan.yAxis->unit, "dBc");
        EXPECT_EQ (plan.range, CurvePlan::Range::fixed);
        EXPECT_TRUE (plan.legendAtBottom);
    }

    // No curves at all: -170 to -50.
    ChartInput empty;
    empty.tab = Tab::harmonics;
    auto plan = planHarmonicsChart (empty);
    EXPECT_EQ (plan.yAxis->min, -170.0);
    EXPECT_EQ (plan.yAxis->max, -50.0);

    // With the range -150 to -30: -135 stays, -151 (below the clean-up's -150) is a gap; a curve
    // left without a point goes, the others keep their order.
    ChartInput input;
    input.slotALoaded = true;
    input.resultA = harmonicsResult ("Drive", { -37.0, -135.0, -151.0, -149.0 }, -200.0);
    plan = planHarmonicsChart (input);
    EXPECT_EQ (plan.yAxis->min, -150.0);
    EXPECT_EQ (names (plan.curves), (std::vector<juce::String> { "H2", "H3", "H5" }));
    EXPECT_EQ (plan.curves[1].y[3], -135.0);

    // A point that passes the clean-up but lies below the range becomes a gap.
    input.resultA = harmonicsResult ("Drive", { -3.0, -115.0 }, -140.0);
    plan = planHarmonicsChart (input);
    EXPECT_EQ (plan.yAxis->min, -110.0);
    EXPECT_EQ (names (plan.curves), (std::vector<juce::String> { "H2" })); // H3 and THD lie below -110
}

TEST (HarmonicsChart, EachHarmonicStopsAt18kHzAndTheThdAt6kHz)
{
    ChartInput input;
    input.slotALoaded = true;
    input.slotBLoaded = true;
    input.resultA = harmonicsResult ("Drive", { -20, -30, -40, -50, -60 }, -20.0);
    input.resultB = harmonicsResult ("Ref", { -90 }, -25.0);
    auto held = harmonicsResult ("Tape", { -70 }, -30.0);
    input.held = { held };
    const auto plan = planHarmonicsChart (input);
    ASSERT_EQ (names (plan.curves), (std::vector<juce::String> { "H1  Tape  THD H2", "B THD H2  Ref", "H2", "H3", "H4",
                                                                 "H5", "H6", "THD H2-H6  Drive" }));

    // H2 above 18000 / 2, H6 above 18000 / 6; every curve below 25 Hz.
    EXPECT_TRUE (gapsWhere (plan.curves[2], [] (double x) { return x > 9000.0 || x < 25.0; }));
    EXPECT_TRUE (gapsWhere (plan.curves[6], [] (double x) { return x > 3000.0 || x < 25.0; }));
    for (const size_t thd : { 0u, 1u, 7u })
        EXPECT_TRUE (gapsWhere (plan.curves[thd], [] (double x) { return x > 6000.0 || x < 25.0; })) << thd;

    struct Look
    {
        size_t index;
        float alpha, width;
        bool dashed, glow;
    };
    const Look looks[] = {
        { 0, 0.36f, 1.2f, false, false }, // held THD: solid
        { 1, 0.72f, 1.4f, true, false },  // B's THD
        { 2, 0.92f, 1.6f, false, true },  // H2, the only harmonic with glow
        { 3, 0.84f, 1.6f, false, false },
        { 4, 0.76f, 1.2f, false, false },
        { 6, 0.60f, 1.2f, false, false },
        { 7, 0.96f, 2.0f, true, true }, // A's THD keeps its glow and is dashed
    };
    for (const auto& l : looks)
    {
        SCOPED_TRACE (plan.curves[l.index].name);
        EXPECT_NEAR (plan.curves[l.index].alpha, l.alpha, 1e-6f);
        EXPECT_FLOAT_EQ (plan.curves[l.index].width, l.width);
        EXPECT_EQ (plan.curves[l.index].dashed, l.dashed);
        EXPECT_EQ (plan.curves[l.index].glow, l.glow);
    }

    // Rows k = 7 and 8: 0.92 - 0.56 = 0.36, then 0.28 held at 0.34.
    input.resultA = harmonicsResult ("Drive", { -20, -20, -20, -20, -20, -20, -20, -20, -20 }, -20.0);
    const auto more = planHarmonicsChart (input);
    ASSERT_EQ (more.curves.at (10).name, "H10");
    EXPECT_NEAR (more.curves[9].alpha, 0.36f, 1e-6f);
    EXPECT_NEAR (more.curves[10].alpha, 0.34f, 1e-6f);
}

TEST (HarmonicsChart, AGapSaysWhyNeverABareNa)
{
    struct Case
    {
        const char* what;
        HarmonicGapPoint point;
        const char* why;
    };
    // At 48 kHz, Nyquist 24 kHz; the chart draws harmonics to 18 kHz and THD to a fundamental of 6 kHz.
    const Case cases[] = {
        { "H3 of 9 kHz: 27 kHz", { false, 27000.0, 24000.0, 27000.0, 18000.0, nan, nan, nan }, "beyond Nyquist" },
        { "THD of 12 kHz: its H2 at 24 kHz", { true, 24000.0, 24000.0, 12000.0, 6000.0, nan, nan, nan }, "no harmonic under Nyquist" },
        { "H2 of 9.5 kHz: 19 kHz", { false, 19000.0, 24000.0, 19000.0, 18000.0, nan, nan, -80.0 }, "above 18 kHz" },
        { "THD of 7 kHz", { true, 14000.0, 24000.0, 7000.0, 6000.0, nan, nan, -80.0 }, "above 6 kHz" },
        { "a folded product", { false, 80.0, 24000.0, 80.0, 18000.0, -69.9, nan, nan }, "aliased" },
        { "aliased before under the floor", { false, 80.0, 24000.0, 80.0, 18000.0, -69.9, -110.7, nan }, "aliased" },
        { "the device's own ring", { false, 80.0, 24000.0, 80.0, 18000.0, nan, -110.74, nan }, "under -110.7 dBc" },
        { "THD under the floor", { true, 80.0, 24000.0, 40.0, 6000.0, nan, -93.0, nan }, "under -93.0 dB" },
        { "the float noise", { false, 80.0, 24000.0, 80.0, 18000.0, nan, nan, -160.0 }, "float noise" },
        { "a reading", { false, 80.0, 24000.0, 80.0, 18000.0, nan, nan, -96.1 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (harmonicGapReason (c.point), juce::String (c.why)) << c.what;
}

// PingPongPan's H2 at -18 dBFS: read at 33.22 Hz, left out from 33.61 Hz for a product folded back
// there. A pointer between the two stands beside the gap: it names the gap's reason, and THD,
// left out with it, says the same.
TEST (HarmonicsChart, ThePointerBesideAGapNamesItsReason)
{
    auto result = harmonicsResult ("PingPongPan", { -96.1 }, -96.1);
    auto& r = result->response;
    result->sampleRate = 48000.0;
    r.freq = { 32.84, 33.22, 33.61, 34.0, 9000.0, 12500.0 };
    r.harmonicDbc = { { -97.6, -96.1, nan, nan, -90.0, nan } };
    r.foldedDbc = { { nan, nan, -69.9, -69.1, nan, nan } };
    r.floorDbc = { { nan, nan, nan, nan, nan, nan } };
    r.thdDbc = { -97.6, -96.1, nan, nan, -90.0, nan };
    r.thdFloorDb = { nan, nan, nan, nan, nan, nan };
    ChartInput input;
    input.slotALoaded = true;
    input.resultA = result;
    const auto plan = planHarmonicsChart (input);
    ASSERT_EQ (names (plan.curves), (std::vector<juce::String> { "H2", "THD H2  PingPongPan" }));

    struct Case
    {
        double hz;
        const char* readout;
    };
    const Case cases[] = {
        { 33.22, "33.2 Hz   H2 -96.1 dBc   THD -96.1 dBc" },
        { 33.30, "33.3 Hz   H2 aliased   THD aliased" }, // nearer the reading, beside the gap
        { 33.80, "33.8 Hz   H2 aliased   THD aliased" },
        { 9000.0, "9 kHz   H2 -90.0 dBc   THD above 6 kHz" },
        { 12000.0, "12 kHz   H2 beyond Nyquist   THD no harmonic under Nyquist" }, // 2 x 12.5 kHz
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::ui::Chart::curveReadout (c.hz, plan.curves, *plan.xAxis, *plan.yAxis), juce::String (c.readout)) << c.hz;

    // H2 at -3 dBc sets the range to -110 .. +10: H3's -115 dBc at 1 kHz lies under it.
    auto loud = harmonicsResult ("Drive", { -3.0, -100.0 }, -3.0);
    loud->response.harmonicDbc[1][3] = -115.0; // 1 kHz
    input.resultA = loud;
    const auto ranged = planHarmonicsChart (input);
    ASSERT_EQ (names (ranged.curves), (std::vector<juce::String> { "H2", "H3", "THD H2-H3  Drive" }));
    EXPECT_EQ (trelka::ui::Chart::curveReadout (1000.0, { ranged.curves[1] }, *ranged.xAxis, *ranged.yAxis), juce::String ("1 kHz   H3 below -110 dBc"));
    EXPECT_EQ (trelka::ui::Chart::curveReadout (25.0, { ranged.curves[1] }, *ranged.xAxis, *ranged.yAxis), juce::String ("25 Hz   H3 -100.0 dBc"));
}

TEST (HarmonicsChart, HammersteinShowsTheBranchesOfAOnly)
{
    ChartInput input;
    input.hview = 1;
    input.slotALoaded = true;
    input.slotBLoaded = true;
    input.resultA = harmonicsResult ("Drive", { -20 }, -20.0, { 0.0, -30.0, -40.0, -50.0, -60.0, -70.0, -80.0, -90.0 });
    input.resultB = harmonicsResult ("Ref", { -20 }, -20.0, { 0.0, -30.0 });
    input.held = { harmonicsResult ("Tape", { -20 }, -20.0, { 0.0, -30.0 }) };
    const auto plan = planHarmonicsChart (input);
    ASSERT_EQ (names (plan.curves), (std::vector<juce::String> { "N2  BRANCH 2", "N3  BRANCH 3", "N4  BRANCH 4",
                                                                 "N5  BRANCH 5", "N6  BRANCH 6", "N7  BRANCH 7",
                                                                 "N8  BRANCH 8" }));
    EXPECT_TRUE (plan.curves[0].glow);
    EXPECT_FALSE (plan.curves[1].glow);
    EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.96f);
    EXPECT_NEAR (plan.curves[1].alpha, 0.88f, 1e-6f);
    EXPECT_NEAR (plan.curves[6].alpha, 0.48f, 1e-6f);
    EXPECT_TRUE (gapsWhere (plan.curves[3], [] (double x) { return x > 18000.0 || x < 25.0; }));

    // Without harmonics (a plain response) A draws nothing.
    input.resultA = response ("Eq", 0.0, 0);
    EXPECT_TRUE (planHarmonicsChart (input).curves.empty());
}

// A plug-in that gives nothing back (an instrument without notes) measures -300 dB everywhere:
// no curve of it is drawn, nor a difference against it, and the chart says why.
TEST (ChartPlan, ASlotThatGaveNoSignalBackDrawsNoCurveAndTheChartSaysSo)
{
    const auto silent = [] (const juce::String& plugIn)
    {
        auto result = response (plugIn, -300.0);
        result->inputPeakDb = -18.0;
        result->outputPeakDb = -300.0;
        result->instrument = true;
        return result;
    };
    const juce::String silentA = "A: no signal came out (an instrument needs notes)";
    const juce::String silentB = "B: no signal came out (an instrument needs notes)";
    const auto good = response ("Eq", 0.0);
    good->inputPeakDb = good->outputPeakDb = -18.0;
    good->response.harmonicDbc = { good->response.thdDbc };

    struct Case
    {
        const char* what;
        Tab tab;
        ResultPtr a, b; // b null: slot B empty
        bool difference;
        std::vector<juce::String> curves;
        juce::String message, note;
    };
    const Case cases[] = {
        { "A alone", Tab::linear, silent ("Synth"), nullptr, false, {}, silentA, silentA },
        { "A against B", Tab::linear, silent ("Synth"), good, true, { "B  Eq" }, silentA, silentA },
        { "B against A", Tab::linear, good, silent ("Synth"), true, { "A  Eq" }, silentB, silentB },
        { "both", Tab::linear, silent ("Synth"), silent ("Synth"), true, {}, silentA + "  -  " + silentB,
          silentA + "  -  " + silentB },
        { "HARMONICS", Tab::harmonics, silent ("Synth"), good, false, { "B THD H2  Eq" }, silentA, silentA },
        // PERFORMANCE measures no twin: its load table waits for RUN.
        { "PERFORMANCE measures no twin", Tab::performance, silent ("Synth"), nullptr, false, {},
          "Press RUN to measure the plug-in", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto input = both (c.a, c.b);
        input.slotBLoaded = c.b != nullptr;
        input.tab = c.tab;
        input.difference = c.difference;
        const auto plan = planChart (input);
        EXPECT_EQ (names (plan.curves), c.curves);
        EXPECT_EQ (plan.message, c.message);
        EXPECT_EQ (plan.note, c.note);
    }
}

// While the audio thread is stuck in a plug-in, the views of the audio say so instead of
// showing the last they had; the views of the twins' results go on.
TEST (ChartPlan, TheViewsOfTheAudioSayItStoppedInsteadOfFreezing)
{
    const juce::String stopped = "Audio stopped: TrelkaTestHang is stuck in the audio thread - restart to hear audio";
    auto snapshot = std::make_shared<LiveAnalyser::Snapshot>();
    snapshot->seconds = 21.4;
    snapshot->sampleRate = 48000.0;
    snapshot->frequencyHz = { 100.0, 1000.0, 10000.0 };
    snapshot->inputDb = { -20.0, -20.0, -20.0 };
    snapshot->outputDb = snapshot->inputDb;

    struct Case
    {
        Tab tab;
        int qmode, pview;
        bool stopsTheView;
    };
    const Case cases[] = {
        { Tab::live, 0, 0, true },       { Tab::probe, 0, 0, true },        { Tab::probe, 1, 0, true },
        { Tab::probe, 3, 0, false },     { Tab::performance, 0, 1, true }, { Tab::performance, 0, 0, false },
        { Tab::linear, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << tabValue (c.tab) << " " << c.qmode << " " << c.pview);
        auto input = both (response ("Eq", 0.0), nullptr);
        input.slotBLoaded = false;
        input.tab = c.tab;
        input.qmode = c.qmode;
        input.pview = c.pview;
        input.live = snapshot;
        input.loadHistory = { 1.0f, 2.0f };
        const auto running = planChart (input);
        input.audioStoppedBy = "TrelkaTestHang";
        const auto plan = planChart (input);
        if (c.stopsTheView)
        {
            EXPECT_TRUE (plan.curves.empty());
            EXPECT_EQ (plan.message, stopped);
        }
        else
        {
            EXPECT_EQ (names (plan.curves), names (running.curves));
            EXPECT_EQ (plan.message, running.message);
        }
    }
}

TEST (ChartPlan, TheMessageChainAndTheTabsWithoutCurves)
{
    auto failed = response ("Eq", 0.0);
    failed->message = "the plug-in produced NaN";
    struct Case
    {
        bool a, b;
        const char* twinError;
        ResultPtr resultA;
        ResultPtr resultB;
        bool live;
        const char* message;
    };
    const Case cases[] = {
        { false, false, "refused", failed, response ("Ref", 0.0), true, "Load a plug-in in slot A" },
        { true, false, "refused", failed, nullptr, true, "Cannot measure: refused" },
        { false, true, "refused", failed, nullptr, false, "the plug-in produced NaN" },
        { true, true, "", nullptr, nullptr, true, "Measuring..." },
        // A's old result with A empty and LIVE off: nothing measures, nothing is drawn.
        { false, true, "", response ("Eq", 0.0), nullptr, false, "Press RUN to measure the plug-in" },
        { false, true, "", nullptr, response ("Ref", 0.0), false, "Press RUN to measure the plug-in" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        ChartInput input;
        input.slotALoaded = c.a;
        input.slotBLoaded = c.b;
        input.twinErrorA = c.twinError;
        input.resultA = c.resultA;
        input.resultB = c.resultB;
        input.twinALive = c.live;
        EXPECT_EQ (planChart (input).message, c.message);
    }

    // CHECKS, whose panel covers the chart, plans nothing and leaves the axes and range alone.
    auto input = both (response ("Eq", 0.0), response ("Ref", 0.0));
    for (const auto tab : { 10 })
    {
        input.tab = tabFromValue (tab);
        const auto plan = planChart (input);
        EXPECT_TRUE (plan.curves.empty()) << tab;
        EXPECT_FALSE (plan.xAxis.has_value());
        EXPECT_FALSE (plan.yAxis.has_value());
        EXPECT_EQ (plan.range, CurvePlan::Range::keep);
    }
    input.tab = Tab::harmonics;
    EXPECT_TRUE (planChart (input).legendAtBottom);
}
} // namespace

namespace
{
// A plug-in that moved by itself while it was measured is said to under the curves of its
// results, beside what else the chart says; a steady one, or a result of another view, says nothing.
TEST (ChartPlan, APlugInThatMovesIsSaidToUnderItsCurves)
{
    const auto moving = [] (const juce::String& name, int kind = 0)
    {
        auto result = response (name, -3.0, kind);
        result->movesOverTime = true;
        return result;
    };
    const juce::String a = "A moves over time: its figures are one moment's";
    const juce::String b = "B moves over time: its figures are one moment's";
    struct Case
    {
        const char* what;
        ResultPtr resultA, resultB;
        juce::String note;
    };
    const Case cases[] = {
        { "A moves", moving ("Pan"), response ("Eq", 0.0), a },
        { "B moves", response ("Eq", 0.0), moving ("Pan"), b },
        { "both move", moving ("Pan"), moving ("Pan"), a + "  -  " + b },
        { "steady", response ("Eq", 0.0), response ("Eq", 0.0), "" },
        { "A's result is another view's", moving ("Pan", 2), response ("Eq", 0.0), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto input = both (c.resultA, c.resultB);
        input.tab = Tab::linear;
        EXPECT_EQ (planChart (input).note, c.note);
    }
}
} // namespace

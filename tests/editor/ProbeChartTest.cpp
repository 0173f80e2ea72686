// The PROBE tab's plan from outcomes made by hand, and the name the sequence is saved under.

#include "ChartFixtures.h"
#include "editor/ProbeChart.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

// The message matters only when found is false. The response is flat, so the tests depend on where
// its frequencies lie: 20 Hz is under the 25 Hz floor of the harmonics, and 1800/1900, 5900/6100
// and 9000/9100 straddle the upper limits of H10, H3 and H2. The multitone part stays empty, and a
// test that draws it fills it in.
std::shared_ptr<ProbeEngine::Outcome> outcome (bool found, const juce::String& message, double rate = 48000.0)
{
    auto o = std::make_shared<ProbeEngine::Outcome>();
    o->name = "LOOP";
    o->sampleRate = rate;
    o->result.found = found;
    o->result.message = message;
    auto& r = o->result.response;
    r.freq = { 20.0, 1000.0, 1800.0, 1900.0, 3000.0, 5900.0, 6100.0, 9000.0, 9100.0, 20000.0 };
    r.magnitudeDb.assign (r.freq.size(), 0.0);
    // Nine rows, for H2 to H10, each as long as freq so that one index serves them all.
    for (int k = 0; k < 9; ++k)
        r.harmonicDbc.push_back (std::vector<double> (r.freq.size(), -80.0));
    r.thdDbc.assign (r.freq.size(), -70.0);
    o->result.sine.displayHz = { 20.0, 997.0, 20000.0 };
    o->result.sine.displayDb = { -100.0, -6.0, -110.0 };
    return o;
}

ChartInput probe (std::shared_ptr<ProbeEngine::Outcome> o, int qmode, int qview)
{
    auto input = twoSlots (8, nullptr);
    input.probe = std::move (o);
    input.qmode = qmode;
    input.qview = qview;
    return input;
}

// A missing outcome and one that was not found but has no message are treated alike: the view
// shows the instruction for the current qmode. Once a failed outcome carries a message, that
// reason replaces the instruction, together with the name of what was searched.
TEST (ProbeChart, WhatToDoBeforeASequenceIsFound)
{
    const char* messages[] = {
        "PLAY sends the sequence on this Trelka's output; a Trelka in RETURN after what you measure decodes it",
        "Waiting for a Trelka in SEND, in this session (or press LISTEN NOW)",
        "Standalone: an output of the interface through the hardware into an input, then PLAY AND LISTEN",
        "EXPORT > Save the probe sequence, render it through what you measure, then ANALYSE A FILE",
    };
    for (int qmode = 0; qmode < 4; ++qmode)
        for (auto o : { std::shared_ptr<ProbeEngine::Outcome>(), outcome (false, {}) })
        {
            const auto plan = planProbeChart (probe (o, qmode, 0));
            EXPECT_EQ (plan.viewMessage, messages[qmode]);
            EXPECT_TRUE (plan.curves.empty());
            expectAxis (plan.xAxis, 0, 20.0, 20000.0, "Hz", 0);
        }

    const auto plan = planProbeChart (probe (outcome (false, "no sync chirp"), 2, 0));
    EXPECT_EQ (plan.viewMessage, "Sequence not found in LOOP: no sync chirp");
    EXPECT_TRUE (plan.curves.empty());

    // Each view waits on its own axes, with their units, never on the last tab's.
    const char* units[] = { "dB", "dBc", "dBFS", "dBFS" }; // RESPONSE, HARMONICS, SPECTRUM, MULTITONE
    // The unit follows qview alone, whether nothing has been decoded yet or decoding failed, so
    // the y axis must be set before any data exists.
    for (int qview = 0; qview < 4; ++qview)
        for (auto o : { std::shared_ptr<ProbeEngine::Outcome>(), outcome (false, "no sync chirp") })
        {
            const auto waiting = planProbeChart (probe (o, 0, qview));
            ASSERT_TRUE (waiting.yAxis.has_value()) << qview;
            EXPECT_EQ (waiting.yAxis->unit, units[qview]);
            EXPECT_TRUE (waiting.curves.empty());
        }
}

// Harmonic n is drawn up to 18000 / n Hz, and the limit itself is still drawn: H2 keeps 9000 Hz
// and loses 9100. The THD stops where H3 does, at 6000 Hz, although it sums up to H10.
TEST (ProbeChart, HarmonicsStopAtTheirLimits)
{
    const auto plan = planProbeChart (probe (outcome (true, {}), 2, 1));
    const auto& freq = plan.curves[0].x;
    struct Case
    {
        const char* name;
        double limit; // Hz: 18000 / order, 6000 for the THD
    };
    const Case cases[] = { { "H2", 9000.0 }, { "H3", 6000.0 }, { "H10", 1800.0 }, { "THD H2-H10  LOOP", 6000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto* curve = findCurve (plan, c.name);
        ASSERT_NE (curve, nullptr);
        // Points outside the limits stay in the curve as NaN instead of being removed, so y[i]
        // still belongs to freq[i] in each curve.
        for (size_t i = 0; i < freq.size(); ++i)
            EXPECT_EQ (std::isnan (curve->y[i]), freq[i] > c.limit || freq[i] < 25.0) << freq[i];
    }
    EXPECT_TRUE (findCurve (plan, "THD H2-H10  LOOP")->dashed);
    EXPECT_TRUE (plan.legendAtBottom);
    // Every value is below -60: m stays -60, top = 10 ceil(-5.4) = -50.
    expectAxis (plan.yAxis, 1, -170.0, -50.0, "dBc", 0);
}

TEST (ProbeChart, ResponseAndSpectra)
{
    auto plan = planProbeChart (probe (outcome (true, {}), 2, 0));
    EXPECT_EQ (namesOf (plan.curves), std::vector<juce::String> { "PROBE  LOOP" });
    EXPECT_EQ (plan.range, CurvePlan::Range::automatic);

    // The spectrum's x axis ends at half the outcome's own sample rate, here 96000 / 2, and not at
    // the 48 kHz that outcome() assumes by default.
    plan = planProbeChart (probe (outcome (true, {}, 96000.0), 2, 2));
    EXPECT_EQ (namesOf (plan.curves), std::vector<juce::String> { "PROBE  LOOP  (997 Hz)" });
    expectAxis (plan.xAxis, 0, 20.0, 48000.0, "Hz", 0);
    expectAxis (plan.yAxis, 1, -140.0, 10.0, "dBFS", 0); // lowest stays -120

    auto o = outcome (true, {});
    o->result.multitone.toneHz = { 100.0, 1000.0 };
    o->result.multitone.toneDb = { -20.0, -20.0 };
    o->result.multitone.displayHz = { 50.0, 500.0 };
    // The level of -230 must not stretch the chart down to itself: the axis is expected to stop at
    // -180.
    o->result.multitone.displayDb = { -163.0, -230.0 };
    plan = planProbeChart (probe (o, 2, 3));
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "TONES", "PROBE  LOOP  BETWEEN THE TONES" }));
    expectAxis (plan.yAxis, 1, -180.0, 10.0, "dBFS", 0);
}

// Each view is judged by the arrival of the part it reads: the first entry of arrivals is the
// sweep, the second the sine. A failed part silences its own views and leaves the others drawn,
// even though the outcome as a whole counts as found.
TEST (ProbeChart, APartThatDidNotComeBackCleanDrawsNoCurve)
{
    using trelka::PartArrival;
    auto o = outcome (true, {});
    o->result.arrivals = { PartArrival::missing, PartArrival::echo, PartArrival::received, PartArrival::received };
    // outcome() leaves the multitone empty, so without these tones the MULTITONE view would have
    // no TONES to show that it is still drawn.
    o->result.multitone.toneHz = { 100.0, 1000.0 };
    o->result.multitone.toneDb = { -20.0, -20.0 };
    struct Case { int qview; const char* message; };
    const Case cases[] = {
        { 0, "The sweep did not come back in LOOP" },
        { 1, "The sweep did not come back in LOOP" }, // HARMONICS reads the sweep too
        { 2, "Echoes of earlier parts in the sine of LOOP: what was measured rings longer than the gaps between them" },
        { 3, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.qview);
        const auto plan = planProbeChart (probe (o, 3, c.qview));
        EXPECT_EQ (plan.viewMessage, c.message);
        // Message and curves exclude each other here: a view either explains why it is empty or
        // draws.
        EXPECT_EQ (plan.curves.empty(), juce::String (c.message).isNotEmpty());
    }
}

// The rate is written in whole Hz, and a rate of 0, when none is known, gives the name for 48000
// Hz.
TEST (ProbeChart, TheSequenceIsOfferedUnderItsRate)
{
    EXPECT_EQ (probeSequenceFileName (48000.0), "Probe sequence 48000 Hz.wav");
    EXPECT_EQ (probeSequenceFileName (44100.0), "Probe sequence 44100 Hz.wav");
    EXPECT_EQ (probeSequenceFileName (0.0), "Probe sequence 48000 Hz.wav");
}
} // namespace

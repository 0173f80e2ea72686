// The status block as text: what each measurement and tab adds, what each tab takes away, and
// the lines' spacing and shrinking.

#include "tests/editor/StatusFixtures.h"
#include "ui/Fonts.h"
#include "editor/LongSweepWait.h"
#include "editor/StatusBlock.h"
#include "editor/StatusLines.h"
#include "engine/NullTest.h"
#include "jobs/PluginMemory.h"
#include "platform/CountText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
using namespace trelka::plugin;
using trelka::test::aLoaded;
using trelka::test::measured;
using trelka::test::slot;

// A result field holding this has no level, and each line words it in its own way: a spur or a
// product reads NONE, a noise floor SILENT, a loudness or a true peak a bare dash.
constexpr double noLevel = -300.0;
// One unreadable entry in a list of gains, or an unreadable correlation. The cases put it between
// and after good values, so code that took the first, last or least entry without skipping NaN
// would fail them.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Puts a whole block into one string, so that a single comparison holds the number of lines, their
// order and their words, and a failure prints the block as it would stand.
juce::String joined (const juce::StringArray& lines)
{
    return lines.joinIntoString (" | ");
}

// Starts from one refined 48 kHz result of 0.9 s, so a case gives only the fields its kind reads
// and every line ends in the same rate and 900 MS. The tab stays on LINEAR for all kinds: the
// measurement line follows the kind of the view, not the tab.
TEST (StatusLines, EachKindHasItsMeasurementLine)
{
    struct Case
    {
        // Cast to MeasurementKind below, here and in the other tables of this file. The numbers
        // have to match the enumerators' values, so a kind put in the middle of that enum shifts
        // the cases after it.
        int kind;
        // A plain function pointer, which a lambda without captures converts to. It writes into
        // the result while the test still holds it as mutable, before the status input takes it.
        void (*fill) (Twin::Result&);
        const char* expected;
    };
    // Levels keep one decimal and test frequencies round to whole hertz: 996.6 reads 997, 100.4
    // reads 100, and a crest of 11.27 reads 11.3. The DFD pair needs two decimals, since 11.96 and
    // 12.04 kHz would both read 12.0 with one; the CCIF pair, 1 kHz apart, does with one. Kind 1
    // clears the refined flag, which turns the first word into LIVE.
    const Case cases[] = {
        { 0, [] (Twin::Result& r) { r.response.sweepSeconds = 4.0; r.response.levelDb = -18.0; },
          "REFINED  -  SWEEP 4.00 S AT -18.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 1, [] (Twin::Result& r) { r.response.sweepSeconds = 8.0; r.response.levelDb = -12.0; r.refined = false; },
          "LIVE  -  SWEEP 8.00 S AT -12.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 2, [] (Twin::Result& r) { r.sine.freqHz = 997.0; r.sine.levelDb = -12.0; },
          "REFINED  -  SINE 997.0 HZ AT -12.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 3, [] (Twin::Result& r) { r.thd.x.assign (31, 0.0); },
          "REFINED  -  31 SINES  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 4, [] (Twin::Result& r) { r.thd.x.assign (10, 0.0); },
          "REFINED  -  10 SINES  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 5, [] (Twin::Result& r) { r.levelResponses.resize (7); },
          "REFINED  -  7 SWEEPS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 6, [] (Twin::Result& r) { r.staticCurve.inputDb.assign (61, 0.0); r.staticCurve.freqHz = 996.6; },
          "REFINED  -  61 LEVELS AT 997 HZ  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 7, [] (Twin::Result& r) { r.attackRelease.freqHz = 1000.5; }, // round half away from zero
          "REFINED  -  STEP -40 > -10 DBFS AT 1001 HZ  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 8, [] (Twin::Result& r) { r.scope.freqHz = 100.4; r.scope.levelsDb = { -24, -12, -6, 0 }; },
          "REFINED  -  SINE 100 HZ, 4 LEVELS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 9, [] (Twin::Result& r) { r.response.sweepSeconds = 1.0; r.response.levelDb = -12.0; },
          "REFINED  -  SWEEP 1.00 S AT -12.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 10, [] (Twin::Result&) {}, "REFINED  -  SILENCE AT THE INPUT  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        // 0.475 x 44100 = 20947.5 Hz
        { 11, [] (Twin::Result& r) { r.sampleRate = 44100.0; r.aliasing.levelDb = -6.0; },
          "REFINED  -  SWEEP TO 20.9 KHZ AT -6.0 DBFS  -  44.1 KHZ  -  MEASURED IN 900 MS" },
        { 12, [] (Twin::Result& r) { r.aliasing.lineHz.assign (5, 1000.0); r.aliasing.levelDb = -6.0; },
          "REFINED  -  5 SINES AT -6.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 13, [] (Twin::Result&) {}, "REFINED  -  SMPTE 60 HZ + 7 KHZ  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 14, [] (Twin::Result& r) { r.imd.f1Hz = 19000.0; r.imd.f2Hz = 20000.0; },
          "REFINED  -  CCIF 19.0 + 20.0 KHZ  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 15, [] (Twin::Result& r) { r.imd.f1Hz = 11960.0; r.imd.f2Hz = 12040.0; },
          "REFINED  -  DFD 11.96 + 12.04 KHZ  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 16, [] (Twin::Result& r) { r.multitone.toneCount = 32; r.multitone.crestDb = 11.27; },
          "REFINED  -  32 TONES, CREST 11.3 DB  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 17, [] (Twin::Result& r) { r.program.seconds = 12.34; },
          "REFINED  -  AUDIO 12.3 S  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        // Shorter than a frame (4096 samples at 48 kHz) it would read 0.0 S: counted in samples.
        { 17, [] (Twin::Result& r) { r.program.seconds = 1000.0 / 48000.0; },
          "REFINED  -  AUDIO 1000 SAMPLES  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        // A count of one takes the singular.
        { 3, [] (Twin::Result& r) { r.thd.x.assign (1, 0.0); }, "REFINED  -  1 SINE  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 5, [] (Twin::Result& r) { r.levelResponses.resize (1); },
          "REFINED  -  1 SWEEP  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 6, [] (Twin::Result& r) { r.staticCurve.inputDb.assign (1, 0.0); r.staticCurve.freqHz = 997.0; },
          "REFINED  -  1 LEVEL AT 997 HZ  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 8, [] (Twin::Result& r) { r.scope.freqHz = 100.0; r.scope.levelsDb = { -6 }; },
          "REFINED  -  SINE 100 HZ, 1 LEVEL  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 12, [] (Twin::Result& r) { r.aliasing.lineHz.assign (1, 1000.0); r.aliasing.levelDb = -6.0; },
          "REFINED  -  1 SINE AT -6.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" },
        { 16, [] (Twin::Result& r) { r.multitone.toneCount = 1; r.multitone.crestDb = 3.01; },
          "REFINED  -  1 TONE, CREST 3.0 DB  -  48.0 KHZ  -  MEASURED IN 900 MS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto input = aLoaded();
        input.tab = Tab::linear;
        // Has to be the result's own kind: on a tab the twins measure, a result of another view
        // gives no measurement line, and there would be two lines instead of three.
        input.viewKind = static_cast<MeasurementKind> (c.kind);
        auto result = measured (c.kind);
        c.fill (*result);
        input.resultA = result;
        const auto lines = buildStatusLines (input);
        // The slot, its latency and the measurement. The figures of a sine, a decay or an
        // intermodulation belong to other tabs, so LINEAR adds no fourth line whatever the kind. A
        // wrong count ends the whole test here, before the later cases run.
        ASSERT_EQ (lines.size(), 3) << joined (lines);
        EXPECT_EQ (lines[0], "A  REFERENCE GAIN  -  CORVANE AUDIO");
        EXPECT_EQ (lines[2], c.expected);
    }
}

// Holds the rule for MEASURED beside a reported latency: it needs a response result, and one made
// on the plug-in the slot holds now. The latency found by the measurement is 17 in every result,
// so where 17 is missing from the expected text it was withheld, not absent.
TEST (StatusLines, TheSlotsTellWhatIsLoadedAndTheMeasuredDelayOfTheSamePlugIn)
{
    struct Case
    {
        const char* name;
        StatusSlot a, b;
        int resultKind;            // of A's and B's results, -1 for none
        const char* resultsPlugIn; // the plug-in the results were made on
        std::vector<const char*> expected;
    };
    // A gets a latency line of its own, B has it at the end of its slot line, and a slot without a
    // maker drops the dash that would precede it. In the case of another plug-in the results name
    // Echo while both slots hold Tape: 17 is not shown, but the measurement line still is. A decay
    // (kind 9) made on Tape itself gives no measured latency either.
    const Case cases[] = {
        { "nothing", {}, {}, -1, "", { "NO PLUG-IN LOADED" } },
        { "B alone", {}, slot ("Reference Gain", "Corvane Audio", 0), -1, "",
          { "NO PLUG-IN LOADED", "B  REFERENCE GAIN  -  LATENCY 0" } },
        { "no maker", slot ("Tape", "", 64), {}, -1, "", { "A  TAPE", "LATENCY IN SAMPLES  REPORTED 64" } },
        { "missing", trelka::test::missingSlot ("Gone Verb"), trelka::test::missingSlot ("Old Eq"), -1, "",
          { "A  GONE VERB IS MISSING", "B  OLD EQ IS MISSING" } },
        { "measured", slot ("Tape", "Acme", 64), slot ("Tape", "Acme", 32), 0, "Tape",
          { "A  TAPE  -  ACME", "LATENCY IN SAMPLES  REPORTED 64  -  MEASURED 17", "B  TAPE  -  LATENCY 32  -  MEASURED 17",
            "REFINED  -  SWEEP 0.00 S AT 0.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" } },
        { "another plug-in's", slot ("Tape", "Acme", 64), slot ("Tape", "Acme", 32), 1, "Echo",
          { "A  TAPE  -  ACME", "LATENCY IN SAMPLES  REPORTED 64", "B  TAPE  -  LATENCY 32",
            "REFINED  -  SWEEP 0.00 S AT 0.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" } },
        { "not a response", slot ("Tape", "Acme", 64), {}, 9, "Tape",
          { "A  TAPE  -  ACME", "LATENCY IN SAMPLES  REPORTED 64",
            "REFINED  -  SWEEP 0.00 S AT 0.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StatusInput input;
        input.slots = { c.a, c.b };
        if (c.resultKind >= 0)
        {
            input.viewKind = static_cast<MeasurementKind> (c.resultKind); // the view shown is the result's
            auto result = measured (c.resultKind);
            result->pluginName = c.resultsPlugIn;
            result->response.measuredLatency = 17;
            input.resultA = result;
            // Both slots share one result, so B's line must read MEASURED 17 from it while the
            // reported latencies, 64 and 32, stay each slot's own.
            input.resultB = result;
        }
        const auto lines = buildStatusLines (input);
        // The vector has no closing null, so its size goes along with the pointer. An empty vector
        // gives an empty array, which the tables use for "no lines expected".
        EXPECT_EQ (joined (lines), joined (juce::StringArray (c.expected.data(), (int) c.expected.size())));
    }
}

// Two ways to lose the measurement line. A result with a message has failed, and what remains is
// the slot and its latency; with slot A empty, a result left over from before counts for nothing
// and the block is down to one line.
TEST (StatusLines, AFailedMeasurementOrAnEmptySlotAShowsNoMeasurementLine)
{
    auto input = aLoaded();
    auto failed = measured (2);
    failed->message = "the plug-in produced NaN";
    input.resultA = failed;
    input.tab = Tab::distortion;
    EXPECT_EQ (buildStatusLines (input).size(), 2);

    input.resultA = measured (2);
    input.slots[0] = {};
    EXPECT_EQ (joined (buildStatusLines (input)), "NO PLUG-IN LOADED");
}

// A plug-in that gives nothing back (an instrument without notes, a gain at zero): no read-out
// of its result, but a line that says so, on the tabs that show the twins' results; the hint
// about notes only for an instrument.
TEST (StatusLines, ASlotThatGaveNoSignalBackSaysSoInsteadOfItsReadOuts)
{
    // A signal went in at -18 dB and nothing came out. The message stays empty, as the measurement
    // itself did not fail: the silence is told by the output's peak, and the instrument flag adds
    // the words about notes.
    const auto silent = [] (int kind, bool instrument)
    {
        auto result = measured (kind);
        result->inputPeakDb = -18.0;
        result->outputPeakDb = -300.0;
        result->instrument = instrument;
        return result;
    };
    struct Case
    {
        Tab tab;
        int kind;
        bool silentA, silentB;
        const char* lines;
    };
    // The silent A also loses its measured latency: the line ends at REPORTED 0, where a result
    // with a signal adds MEASURED 0. LIVE shows the audio and not the twins' results, so the same
    // silent result is not mentioned there.
    const Case cases[] = {
        { Tab::linear, 0, true, false, "A  REFERENCE GAIN  -  CORVANE AUDIO | LATENCY IN SAMPLES  REPORTED 0 | B  SYNTH  -  LATENCY 0"
                                       " | A: NO SIGNAL CAME OUT" },
        { Tab::distortion, 2, true, true, "A  REFERENCE GAIN  -  CORVANE AUDIO | LATENCY IN SAMPLES  REPORTED 0 | B  SYNTH  -  LATENCY 0"
                                          " | A: NO SIGNAL CAME OUT"
                                          " | B: NO SIGNAL CAME OUT (AN INSTRUMENT NEEDS NOTES)" },
        { Tab::live, 0, true, false, "A  REFERENCE GAIN  -  CORVANE AUDIO | LATENCY IN SAMPLES  REPORTED 0 | B  SYNTH  -  LATENCY 0"
                                     " | NO AUDIO YET (PLAY SOMETHING)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lines);
        auto input = aLoaded();
        input.slots[1] = slot ("Synth", "", 0);
        input.tab = c.tab;
        // A holds the reference gain, B a synth.
        input.resultA = c.silentA ? silent (c.kind, false) : measured (c.kind);
        // The instrument flag goes with B alone, so the distortion case, with both silent, must
        // give the hint about notes to B and leave it off A's line.
        input.resultB = c.silentB ? silent (c.kind, true) : measured (c.kind);
        EXPECT_EQ (joined (buildStatusLines (input)), juce::String (c.lines));
    }
}

// A plug-in that never fell silent, rang past the longest settle or gave a reading that never held
// is told beside the figures it touched, last, on the tabs that measure through the twins.
TEST (StatusLines, WhatAPlugInsMemoryDidToTheFiguresIsToldBesideThem)
{
    struct Case
    {
        Tab tab;
        juce::StringArray notesA, notesB;
        juce::StringArray told;
    };
    // The notes come in mixed case and without a slot; the block adds the letter and the capitals.
    // Two notes of one slot become two lines in the order given, each with its own letter.
    const Case cases[] = {
        { Tab::linear, { "never fell silent: -66.0 dBFS remained between renders" }, {},
          { "A: NEVER FELL SILENT: -66.0 DBFS REMAINED BETWEEN RENDERS" } },
        { Tab::distortion, {}, { "still ringing after 10 s: its ring may be in the figures" },
          { "B: STILL RINGING AFTER 10 S: ITS RING MAY BE IN THE FIGURES" } },
        { Tab::aliasing,
          { "never fell silent: -40.0 dBFS remained between renders", "still ringing after 10 s: its ring may be in the figures" },
          {},
          { "A: NEVER FELL SILENT: -40.0 DBFS REMAINED BETWEEN RENDERS", "A: STILL RINGING AFTER 10 S: ITS RING MAY BE IN THE FIGURES" } },
        { Tab::live, { "never fell silent: -66.0 dBFS remained between renders" }, {}, {} },
        { Tab::imd, { "settled 40 s, still changing" }, {}, { "A: SETTLED 40 S, STILL CHANGING" } },
    };
    for (const auto& c : cases)
    {
        auto input = aLoaded();
        input.slots[1] = slot ("Reference Gain", "", 0);
        input.tab = c.tab;
        auto a = measured (0), b = measured (0);
        a->memoryNotes = c.notesA;
        b->memoryNotes = c.notesB;
        input.resultA = a;
        input.resultB = b;
        const auto lines = buildStatusLines (input);
        // Takes as many lines from the end as the case expects, since the notes stand after every
        // read-out and the number of read-outs differs from tab to tab. The lower bound of 0 keeps
        // the index valid should the block be shorter than the notes.
        juce::StringArray last;
        for (int i = juce::jmax (0, lines.size() - c.told.size()); i < lines.size(); ++i)
            last.add (lines[i]);
        EXPECT_EQ (last, c.told) << lines.joinIntoString (" | ");
        // With nothing expected, the comparison above takes no lines and passes whatever the block
        // says. This loop is what shows that the LIVE tab leaves the note out.
        for (const auto& line : lines)
            EXPECT_FALSE (c.told.isEmpty() && line.contains ("FELL SILENT")) << line;
    }
}

// The audio thread stuck in a plug-in stops all audio: every tab says so, and the tabs that show
// the audio say it instead of their last read-outs.
TEST (StatusLines, StoppedAudioIsToldOnEveryTabInPlaceOfTheReadOutsOfTheAudio)
{
    const juce::String slotA = "A  REFERENCE GAIN  -  CORVANE AUDIO";
    const juce::String latency = "LATENCY IN SAMPLES  REPORTED 0";
    // One line of 82 characters, not broken at 60 as errors and the status line are. A break would
    // show up here as a " | " in the joined text.
    const juce::String stopped = "AUDIO STOPPED: TRELKATESTHANG IS STUCK IN THE AUDIO THREAD - RESTART TO HEAR AUDIO";
    struct Case
    {
        Tab tab;
        int qmode, pview;
        const char* stuckIn;
        juce::String lines;
    };
    // PROBE has no latency line. While it listens to the audio, its sequence line gives way to the
    // stop; with a file to decode the sequence stays and the stop is added below. An empty name
    // means that the audio runs, and LIVE and the DAW view return to their own words for no audio
    // yet.
    const Case cases[] = {
        { Tab::linear, 0, 0, "TrelkaTestHang", slotA + " | " + latency + " | " + stopped },
        { Tab::checks, 0, 0, "TrelkaTestHang", slotA + " | " + latency + " | " + stopped },
        { Tab::live, 0, 0, "TrelkaTestHang", slotA + " | " + latency + " | " + stopped },
        { Tab::live, 0, 0, "", slotA + " | " + latency + " | NO AUDIO YET (PLAY SOMETHING)" }, // back
        { Tab::probe, 0, 0, "TrelkaTestHang", slotA + " | " + stopped },
        { Tab::probe, 3, 0, "TrelkaTestHang", slotA + " | SEQUENCE 0.0 S AT 48.0 KHZ | " + stopped }, // a file
        { Tab::performance, 0, 1, "TrelkaTestHang", slotA + " | " + latency + " | " + stopped },
        { Tab::performance, 0, 1, "", slotA + " | " + latency + " | IN THE DAW: NO AUDIO YET (PLAY SOMETHING)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lines);
        auto input = aLoaded();
        input.tab = c.tab;
        input.qmode = c.qmode;
        input.pview = c.pview;
        input.audioStoppedBy = c.stuckIn;
        EXPECT_EQ (joined (buildStatusLines (input)), c.lines);
    }
}

// Checks what a tab adds below the three common lines, and that a field without a figure becomes a
// word and never a raw -300 or -1. The tab and the kind are given apart, so that a sine shown on
// LINEAR can be seen to add nothing.
TEST (StatusLines, DetailLinesFollowTheirTabAndNameMissingLevelsInWords)
{
    struct Case
    {
        const char* name;
        int kind, tab;
        void (*fill) (Twin::Result&);
        std::vector<const char*> details;
    };
    // The compression braces hold a fit found, threshold, ratio, knee and makeup, then two flags.
    // The first flag says that the threshold lies at or below the quietest step: the knee is
    // dropped and the makeup becomes a lower bound. The second says that the ratio is at its
    // limit, which reads 100:1 OR MORE, where a fitted 100 reads 100.0:1. Small negative values
    // lose their sign: a makeup of -0.004 dB reads 0.0.
    const Case cases[] = {
        { "sine", 2, 2,
          [] (Twin::Result& r)
          {
              // Percentages keep two significant digits, so 0.005 reads 0.0050 and 0.02 reads
              // 0.020. They agree with the levels beside them: 0.005 % is a ratio of 0.00005, and
              // 20 log10 of that is -86.02 dB. The spur's 2994 Hz becomes 2.99 KHZ, three digits.
              r.sine = {};
              r.sine.thdPercent = 0.005;
              r.sine.thdDb = -86.02;
              r.sine.thdnPercent = 0.02;
              r.sine.thdnDb = -73.98;
              r.sine.gainDb = -6.0;
              r.sine.worstSpurDb = -101.6;
              r.sine.worstSpurHz = 2994.0;
              r.sine.noiseDb = -95.4;
              r.sine.noiseFloorDb = -140.2;
          },
          { "THD 0.0050 % (-86.0 DB)  -  THD+N 0.020 % (-74.0 DB)  -  GAIN -6.0 DB",
            "SPUR -101.6 DBC AT 2.99 KHZ  -  NON-HARM. -95.4 DBC  -  FLOOR -140.2 DBFS" } },
        { "a perfect sine", 2, 2,
          [] (Twin::Result& r)
          {
              // The spur and the noise are relative to the tone, and without a level read NONE.
              // The floor is absolute, in dBFS, and reads SILENT. THD is left as a new result has
              // it, which gives 0 % (NONE).
              r.sine.worstSpurDb = noLevel;
              r.sine.noiseDb = noLevel;
              r.sine.noiseFloorDb = noLevel;
          },
          { "THD 0 % (NONE)  -  THD+N 0 % (NONE)  -  GAIN 0.0 DB",
            "SPUR NONE  -  NON-HARM. NONE  -  FLOOR SILENT" } },
        { "a sine whose harmonics folded lines reach", 2, 2,
          [] (Twin::Result& r)
          {
              // The flag takes the place of both THD figures, percent and dB, while THD+N beside
              // it keeps its own.
              r.sine.thdAliased = true;
              r.sine.worstSpurDb = noLevel;
              r.sine.noiseDb = noLevel;
              r.sine.noiseFloorDb = noLevel;
          },
          { "THD ALIASED  -  THD+N 0 % (NONE)  -  GAIN 0.0 DB", "SPUR NONE  -  NON-HARM. NONE  -  FLOOR SILENT" } },
        { "a sine with no harmonic under Nyquist", 2, 2,
          [] (Twin::Result& r)
          {
              r.sine.fundamentalDb = -12.0;
              r.sine.thdNoHarmonic = true;
              r.sine.worstSpurDb = noLevel;
              r.sine.noiseDb = noLevel;
              r.sine.noiseFloorDb = noLevel;
          },
          { "THD NO HARMONIC UNDER NYQUIST  -  THD+N 0 % (NONE)  -  GAIN 0.0 DB", "SPUR NONE  -  NON-HARM. NONE  -  FLOOR SILENT" } },
        { "a sine whose harmonics lie under the floor around them", 2, 2,
          [] (Twin::Result& r)
          {
              // THD is the most it can be.
              r.sine.fundamentalDb = -12.0;
              // With this flag the dB value is an upper bound and is printed as one, UNDER -93.0
              // DB. The percentage is then left out, although it is set, since it could be taken
              // for a reading.
              r.sine.thdUnderFloor = true;
              r.sine.thdPercent = 0.0022;
              r.sine.thdDb = -93.04;
              r.sine.worstSpurDb = noLevel;
              r.sine.noiseDb = noLevel;
              r.sine.noiseFloorDb = noLevel;
          },
          { "THD UNDER -93.0 DB  -  THD+N 0 % (NONE)  -  GAIN 0.0 DB", "SPUR NONE  -  NON-HARM. NONE  -  FLOOR SILENT" } },
        { "a bit-exact sine", 2, 2,
          [] (Twin::Result& r)
          {
              // Its harmonics are the float noise of the render, as the report says too.
              r.sine.fundamentalDb = -12.0;
              // The -286.8 dB lies far under the -150 dB kept for THD, so words replace it. That
              // limit is for THD alone: THD+N at -149.9 dB and the non-harmonic level at -151.0
              // dB, on either side of it, are both printed as figures.
              r.sine.thdPercent = 4.6e-13;
              r.sine.thdDb = -286.8;
              r.sine.thdnPercent = 3.2e-6;
              r.sine.thdnDb = -149.9;
              r.sine.worstSpurDb = noLevel;
              r.sine.noiseDb = -151.0;
              r.sine.noiseFloorDb = -212.8;
          },
          { "THD FLOAT NOISE, UNDER -150 DB  -  THD+N 0.0000032 % (-149.9 DB)  -  GAIN 0.0 DB",
            "SPUR NONE  -  NON-HARM. -151.0 DBC  -  FLOOR -212.8 DBFS" } },
        { "sine elsewhere", 2, 0, [] (Twin::Result&) {}, {} },
        { "compressor", 6, 3,
          [] (Twin::Result& r) { r.compression = { true, -20.04, 4.0, 6.0, -0.004 }; },
          { "THRESHOLD -20.0 DBFS  -  RATIO 4.00:1  -  KNEE 6.0 DB  -  MAKEUP 0.0 DB" } },
        { "limiter", 6, 3, [] (Twin::Result& r) { r.compression = { true, -1.0, 20.0, 0.0, 0.0 }; },
          { "THRESHOLD -1.0 DBFS  -  RATIO 20.0:1  -  KNEE 0.0 DB  -  MAKEUP 0.0 DB" } },
        { "no compression", 6, 3, [] (Twin::Result& r) { r.compression.makeupDb = -6.0; },
          { "NO COMPRESSION  -  GAIN -6.0 DB" } },
        // (1 - 1/1.1) · 20 dB at 0 dBFS: under the 3 dB a fit needs, and still a compression.
        { "compression too gentle to fit", 6, 3,
          [] (Twin::Result& r)
          {
              // No fit is marked as found here, and the fall alone decides the words. 20 / 11 is
              // 1.818 and is printed with two decimals as 1.82. With a fall left unset, as in the
              // case before, the line reads NO COMPRESSION.
              r.compression.fallDb = 20.0 / 11.0;
              r.compression.fallAtDb = 0.0;
          },
          { "COMPRESSES 1.82 DB AT 0.0 DBFS, TOO LITTLE TO FIT  -  GAIN 0.0 DB" } },
        { "a slope flatter than the fit's limit", 6, 3,
          [] (Twin::Result& r) { r.compression = { true, -20.047, 100.0, 0.0, 0.0, false, true }; },
          { "THRESHOLD -20.0 DBFS  -  RATIO 100:1 OR MORE  -  KNEE 0.0 DB  -  MAKEUP 0.0 DB" } },
        { "a ratio of 100 fitted", 6, 3, [] (Twin::Result& r) { r.compression = { true, -20.0, 100.0, 0.0, 0.0 }; },
          { "THRESHOLD -20.0 DBFS  -  RATIO 100.0:1  -  KNEE 0.0 DB  -  MAKEUP 0.0 DB" } },
        { "compressed from the quietest step up past the limit", 6, 3,
          [] (Twin::Result& r) { r.compression = { true, -60.0, 100.0, 0.0, 0.0, true, true }; },
          { "THRESHOLD AT OR BELOW -60.0 DBFS  -  RATIO 100:1 OR MORE  -  MAKEUP AT LEAST 0.0 DB" } },
        { "compressed from the quietest step up", 6, 3,
          [] (Twin::Result& r) { r.compression = { true, -60.0, 20.0, 0.0, -0.013, true }; },
          { "THRESHOLD AT OR BELOW -60.0 DBFS  -  RATIO 20.0:1  -  MAKEUP AT LEAST 0.0 DB" } },
        { "attack and release", 7, 3,
          [] (Twin::Result& r)
          {
              // Times keep three significant digits from 10 ms up: 12.345 reads 12.3 and 250 reads
              // 250. A negative time means that the point was not reached, so the -1 below reads
              // N/A while the 63 % time of the same release still stands.
              r.attackRelease.attack63Ms = 5.0;
              r.attackRelease.attack90Ms = 12.345;
              r.attackRelease.release63Ms = 250.0;
              r.attackRelease.release90Ms = -1.0;
              r.attackRelease.lowGainDb = -0.001;
              r.attackRelease.highGainDb = -9.5;
          },
          { "ATTACK 63% 5.0 MS, 90% 12.3 MS  -  RELEASE 63% 250 MS, 90% N/A", "GAIN 0.0 DB AT -40, -9.5 DB AT -10 DBFS" } },
        { "a release that did not settle", 7, 3,
          [] (Twin::Result& r)
          {
              r.attackRelease.attack63Ms = 17.5;
              r.attackRelease.attack90Ms = 38.0;
              // An unsettled step has no times at all, so one phrase replaces both its 63 % and 90
              // % entries. The attack keeps its figures, as a step counts as settled unless the
              // result says otherwise, and the gains at the two levels stay too.
              r.attackRelease.releaseSettled = false;
              r.attackRelease.highGainDb = -7.5;
          },
          { "ATTACK 63% 17.5 MS, 90% 38.0 MS  -  RELEASE NOT SETTLED", "GAIN 0.0 DB AT -40, -7.5 DB AT -10 DBFS" } },
        { "neither step settled", 7, 3,
          [] (Twin::Result& r)
          {
              r.attackRelease.attackSettled = false;
              r.attackRelease.releaseSettled = false;
          },
          { "ATTACK NOT SETTLED  -  RELEASE NOT SETTLED", "GAIN 0.0 DB AT -40, 0.0 DB AT -10 DBFS" } },
        { "decay", 9, 4,
          [] (Twin::Result& r)
          {
              // RT60 and EDT are in seconds with three significant digits, so 0.5 reads 0.500, and
              // the basis of the fit follows RT60 in brackets. The noise is written as a plain
              // level because it was reached.
              r.decay.rt60 = 0.5;
              r.decay.rt60Basis = "T30";
              r.decay.edt = 0.45;
              r.decay.tailMs = 612.0;
              r.decay.start = 48;
              r.decay.noiseFloorDb = -98.4;
              r.decay.noiseReached = true;
          },
          { "RT60 0.500 S (T30)  -  EDT 0.450 S  -  TAIL TO -60 DB 612 MS",
            "ARRIVAL 48 SAMPLES  -  NOISE OF THE MEASUREMENT -98.4 DB" } },
        { "an arrival one sample late", 9, 4,
          [] (Twin::Result& r)
          {
              // Checks the singular of SAMPLE. The decay times are left unset, and each reads N/A
              // by itself without taking the arrival or the noise with it.
              r.decay.start = 1;
              r.decay.noiseFloorDb = -98.4;
              r.decay.noiseReached = true;
          },
          { "RT60 N/A  -  EDT N/A  -  TAIL TO -60 DB N/A", "ARRIVAL 1 SAMPLE  -  NOISE OF THE MEASUREMENT -98.4 DB" } },
        // Its last tenth still falling: the noise lies somewhere below where the response ended.
        { "a decay still falling at its end", 9, 4,
          [] (Twin::Result& r)
          {
              r.decay.rt60 = 8.151;
              r.decay.rt60Basis = "T30";
              // The flag for a noise that was reached is left unset here, and that is what puts
              // BELOW before the level.
              r.decay.noiseFloorDb = -99.2;
          },
          { "RT60 8.15 S (T30)  -  EDT N/A  -  TAIL TO -60 DB N/A", "ARRIVAL 0 SAMPLES  -  NOISE OF THE MEASUREMENT BELOW -99.2 DB" } },
        // A gain's decay is the measurement's own ring: no figure of it is the plug-in's.
        { "a decay the measurement does not resolve", 9, 4,
          [] (Twin::Result& r)
          {
              // Takes away the whole first line, RT60, EDT and tail together, and gives the 15 ms
              // the measurement can resolve in their place. The arrival and the noise remain,
              // being read apart from the decay.
              r.decay.unresolved = true;
              r.decay.resolvedMs = 15.0;
              r.decay.noiseFloorDb = -230.0;
              r.decay.noiseReached = true;
          },
          { "DECAY SHORTER THAN THE MEASUREMENT RESOLVES (15.0 MS)", "ARRIVAL 0 SAMPLES  -  NOISE OF THE MEASUREMENT -230.0 DB" } },
        { "no decay", 9, 4, [] (Twin::Result& r) { r.decay = {}; },
          { "RT60 N/A  -  EDT N/A  -  TAIL TO -60 DB N/A", "ARRIVAL 0 SAMPLES  -  NOISE OF THE MEASUREMENT NONE" } },
        { "noise", 10, 4, [] (Twin::Result& r) { r.noise.rmsDb = -96.0; },
          { "RMS -96.0 DBFS  -  PEAK SILENT  -  DC SILENT" } },
        { "spectrogram", 11, 5, [] (Twin::Result&) {}, { "LINES FALLING FROM THE TOP ARE ALIASING" } },
        { "worst lines", 12, 5,
          [] (Twin::Result& r)
          {
              // Entry i of the four lists belongs to one sine. The worst line is entry 1, so its
              // 33 kHz and the 5 kHz sine are named together. The total is searched separately,
              // over the sines that have a worst line: of -110, -85.5 and -88 the highest is
              // -85.5.
              r.aliasing.lineHz = { 1000.0, 5000.0, 10000.0, 15000.0 };
              r.aliasing.lineWorstDb = { -120.0, -90.4, -90.4 }; // the first of two equal wins
              r.aliasing.lineWorstHz = { 3000.0, 33000.0, 38000.0 };
              r.aliasing.lineTotalDb = { -110.0, -85.5, -88.0, -20.0 }; // the fourth sine has no worst line
          },
          { "WORST LINE -90.4 DBC AT 33 KHZ, FOR A SINE AT 5 KHZ", "ALL NON-HARMONIC, AT WORST -85.5 DBC" } },
        // dB to 0.1 and frequencies to 3 or 4 significant digits, as the pointer reads them.
        { "a clipper's worst line", 12, 5,
          [] (Twin::Result& r)
          {
              r.aliasing.lineHz = { 12500.0 };
              r.aliasing.lineWorstDb = { -9.54 };
              r.aliasing.lineWorstHz = { 7190.66 };
              r.aliasing.lineTotalDb = { -6.04 };
          },
          { "WORST LINE -9.5 DBC AT 7.19 KHZ, FOR A SINE AT 12.5 KHZ", "ALL NON-HARMONIC, AT WORST -6.0 DBC" } },
        { "no aliasing at all", 12, 5,
          [] (Twin::Result& r)
          {
              // One sine was played and no line found: the level reads NONE and the AT with its
              // frequency, 0 here, is left out. The sine itself is still named, unlike in the next
              // case, where the lists of results are empty and no line is written.
              r.aliasing.lineHz = { 1000.0 };
              r.aliasing.lineWorstDb = { noLevel };
              r.aliasing.lineWorstHz = { 0.0 };
              r.aliasing.lineTotalDb = { noLevel };
          },
          { "WORST LINE NONE, FOR A SINE AT 1 KHZ", "ALL NON-HARMONIC, AT WORST NONE" } },
        { "an empty line table", 12, 5, [] (Twin::Result& r) { r.aliasing.lineHz = { 1000.0 }; }, {} },
        { "smpte", 13, 6,
          [] (Twin::Result& r)
          {
              // Each order stands alone: the second has no level and reads NONE, the third keeps
              // its figure. The line below names what the figures are relative to, the upper tone
              // here and the sum of both in the DFD cases, so figures of the two are not to be
              // compared as they stand.
              r.imd.imdPercent = 0.0123;
              r.imd.imdDb = -78.2;
              r.imd.d2Db = noLevel;
              r.imd.d3Db = -80.0;
          },
          { "IMD 0.012 % (-78.2 DB)  -  2ND ORDER NONE  -  3RD ORDER -80.0 DB", "AGAINST THE UPPER TONE" } },
        { "dfd", 15, 6, [] (Twin::Result&) {},
          { "IMD 0 % (NONE)  -  2ND ORDER NONE  -  3RD ORDER NONE", "AGAINST THE SUM OF BOTH TONES (IEC 60268-3)" } },
        // An odd shape's high orders reach the second-order product: no figure of it is the plug-in's.
        { "dfd with its second order aliased", 15, 6,
          [] (Twin::Result& r)
          {
              // Both flags are set because the total contains the second order: once that product
              // cannot be trusted, neither can the sum. The third order keeps its -12.6 dB.
              r.imd.d2Aliased = r.imd.imdAliased = true;
              r.imd.d3Db = -12.6;
          },
          { "IMD ALIASED  -  2ND ORDER ALIASED  -  3RD ORDER -12.6 DB", "AGAINST THE SUM OF BOTH TONES (IEC 60268-3)" } },
        { "multitone", 16, 6,
          [] (Twin::Result& r)
          {
              r.multitone.tdnDb = -70.0;
              r.multitone.tdnPercent = 0.0316;
              // The range runs over the readable gains: the NaN is skipped, the least is -0.5 and
              // the greatest 0.25, written 0.2. A comparison that let the NaN in could lose either
              // end.
              r.multitone.toneGainDb = { -0.5, nan, 0.25, -0.004 };
          },
          { "BETWEEN THE TONES -70.0 DB (0.032 %)  -  GAIN -0.5 TO 0.2 DB" } },
        { "multitone without tones", 16, 6, [] (Twin::Result&) {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = aLoaded();
        input.tab = tabFromValue (c.tab);
        input.viewKind = static_cast<MeasurementKind> (c.kind);
        auto result = measured (c.kind);
        c.fill (*result);
        input.resultA = result;
        auto lines = buildStatusLines (input);
        // What remains is the tab's own lines. For a case that expects none the remainder is
        // empty, so a detail line on the wrong tab fails the comparison.
        lines.removeRange (0, 3); // the slot lines and the measurement line
        EXPECT_EQ (joined (lines), joined (juce::StringArray (c.details.data(), (int) c.details.size())));
    }
}

// The figures are of the material as played: a rate converted, one channel played on both and
// material too short for a spectrum are said on the file's line, or on one of their own where
// the two do not fit together.
TEST (StatusLines, ProgramSaysHowItsFileIsPlayed)
{
    struct Case
    {
        const char* name;
        int samples;
        double fileRate;
        int channels;
        juce::StringArray shown;
    };
    // The samples are counted at the 48 kHz of playing, so 96000 are 2.0 s whatever the file's
    // rate was. One remark fits on the file's line; two are joined by a semicolon on the next
    // line. Under 4096 samples the length is given as a count with its reason, which fills the
    // line, so a converted rate goes below it even when it is the sole remark.
    const Case cases[] = {
        { "take.wav", 96000, 48000.0, 2, { "FILE TAKE.WAV  -  2.0 S" } },
        { "take.wav", 96000, 44100.0, 2, { "FILE TAKE.WAV  -  2.0 S  -  CONVERTED FROM 44.1 KHZ TO 48 KHZ" } },
        { "take.wav", 96000, 48000.0, 1, { "FILE TAKE.WAV  -  2.0 S  -  MONO, PLAYED ON BOTH CHANNELS" } },
        { "take.wav", 96000, 44100.0, 1,
          { "FILE TAKE.WAV  -  2.0 S", "CONVERTED FROM 44.1 KHZ TO 48 KHZ; MONO, PLAYED ON BOTH CHANNELS" } },
        { "click.wav", 1000, 48000.0, 2, { "FILE CLICK.WAV  -  1000 SAMPLES, SHORTER THAN ONE ANALYSIS FRAME OF 4096" } },
        { "click.wav", 1, 44100.0, 2,
          { "FILE CLICK.WAV  -  1 SAMPLE, SHORTER THAN ONE ANALYSIS FRAME OF 4096", "CONVERTED FROM 44.1 KHZ TO 48 KHZ" } },
    };
    for (const auto& c : cases)
    {
        auto input = aLoaded();
        input.tab = Tab::program;
        // The fixture hands out a pointer to const, so the test copies the audio to set the file's
        // own rate and channels before the input shares it.
        auto program = std::make_shared<ProgramAudio> (*trelka::test::programAudio (c.name, c.samples, 48000.0, false));
        program->fileSampleRate = c.fileRate;
        program->fileChannels = c.channels;
        input.program = program;
        auto lines = buildStatusLines (input);
        // Leaves out the slot line and no more: PROGRAM has no latency line, and without a result
        // there is no measurement line.
        lines.removeRange (0, 1);
        EXPECT_EQ (lines, c.shown);
    }
}

// Follows one pair of results through the tab's views: loudness and frames, then the null of A and
// B. The steps build on each other, since the input keeps its slots, results and view from one
// check to the next; a check moved elsewhere needs those set again.
TEST (StatusLines, ProgramPutsItsFileSecondAndDropsTheLatencies)
{
    auto input = aLoaded();
    input.slots[1] = slot ("Reference Gain", "Corvane Audio", 0);
    input.tab = Tab::program;
    input.viewKind = MeasurementKind::program;
    auto a = measured (17);
    a->program.seconds = 2.0;
    a->program.loudnessIn.integratedLufs = -20.04;
    a->program.loudnessOut.integratedLufs = -26.0;
    // Missing on purpose: the true peak reads as a dash with its unit kept, while the loudness
    // figures on the same line stand.
    a->program.loudnessOut.truePeakDbtp = noLevel;
    a->program.framesVoiced = 10;
    a->program.framesSibilant = 2;
    a->program.framesOther = 5;
    a->program.framesSilent = 1;
    input.resultA = a;
    auto b = measured (17);
    b->program.loudnessOut.integratedLufs = -20.0;
    input.resultB = b;
    input.program = trelka::test::programAudio ("tone.wav", 96000, 48000.0, false);

    EXPECT_EQ (joined (buildStatusLines (input)),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | FILE TONE.WAV  -  2.0 S | "
               "REFINED  -  AUDIO 2.0 S  -  48.0 KHZ  -  MEASURED IN 900 MS | "
               "LUFS IN -20.0  -  A -26.0  -  B -20.0  -  TRUE PEAK A - DBTP | "
               "FRAMES  10 VOWELS  -  2 SIBILANTS  -  5 MIXED  -  1 SILENT");

    // The null view, with and without a residual; a long name is cut.
    input.rview = 3;
    // A name is cut after 32 characters, here just behind the space that follows RECORDING, which
    // is why the expected text has three spaces before the dash. 48000 x 60 samples are 60.0 s,
    // and the truncated flag adds FIRST MINUTE.
    input.program = trelka::test::programAudio ("a very long name of a recording session.flac", 48000 * 60, 48000.0, true);
    // The null carries the ids of the two results it was made from. Both ids are left as a new
    // object has them, as are those of a and b, so they match and the line is shown. -42.14 dB
    // reads -42.1, and the gain on B keeps two decimals, so -0.001 reads 0.00 without a sign.
    auto nulled = std::make_shared<ProgramNull::Result>();
    nulled->test.ran = true;
    nulled->test.aligned = true;
    nulled->test.residualDb = -42.14;
    nulled->test.lag = 3;
    nulled->test.gainDb = -0.001;
    nulled->test.residualPeakDbfs = -60.0;
    input.nulled = nulled;
    auto lines = buildStatusLines (input);
    EXPECT_EQ (lines[1], "FILE A VERY LONG NAME OF A RECORDING   -  60.0 S (FIRST MINUTE)");
    EXPECT_EQ (lines[4], "A - B  -42.1 DB  -  LAG 3 SAMPLES  -  GAIN ON B 0.00 DB  -  PEAK -60.0 DBFS");

    // A lag with its unit and the gain applied to B, and neither where no lag lines B up with A
    // (a delay of a second or two against a gain): the best of lags that all miss is no
    // alignment, and its gain is no figure.
    struct LagCase
    {
        int lag;
        bool aligned;
        const char* text;
    };
    for (const auto& c : { LagCase { 1, true, "LAG 1 SAMPLE  -  GAIN ON B 0.00 DB" },
                           LagCase { -3927, true, "LAG -3927 SAMPLES  -  GAIN ON B 0.00 DB" },
                           LagCase { -1522, false, "NO ALIGNMENT" } })
    {
        // Copied from the good null so that the residual and the peak stay the same, and the lag
        // with its gain is all that can change between the three cases.
        auto lagged = std::make_shared<ProgramNull::Result> (*nulled);
        lagged->test.lag = c.lag;
        lagged->test.aligned = c.aligned;
        input.nulled = lagged;
        EXPECT_EQ (buildStatusLines (input)[4], "A - B  -42.1 DB  -  " + juce::String (c.text) + "  -  PEAK -60.0 DBFS");
    }

    // Renders too short for the null's window: told as not run, never as a perfect null at lag 0.
    for (const auto samples : { 1, 1000, 1023 })
    {
        const juce::AudioBuffer<float> render (2, samples);
        auto tooShort = std::make_shared<ProgramNull::Result> (*nulled);
        // Runs the engine's own null test, so the reason shown is the one it really gives. 1023 is
        // one sample short of the 1024 it asks for, and 1 checks the singular.
        tooShort->test = trelka::nullTest (render, render, 48000.0, true);
        input.nulled = tooShort;
        EXPECT_EQ (buildStatusLines (input)[4], "A - B  TOO SHORT FOR A NULL TEST: " + trelka::countText (samples, "SAMPLE", "SAMPLES")
                                                    + ", AT LEAST 1024");
    }

    // Two identical plug-ins null perfectly: no residual level to write.
    auto perfect = std::make_shared<ProgramNull::Result>();
    // Marked as run and aligned, with the levels left unset: the residual then reads NONE and its
    // peak SILENT, which a null that did not run must not look like.
    perfect->test.ran = true;
    perfect->test.aligned = true;
    input.nulled = perfect;
    EXPECT_EQ (buildStatusLines (input)[4], "A - B  NONE  -  LAG 0 SAMPLES  -  GAIN ON B 0.00 DB  -  PEAK SILENT");

    // B measured again (or replaced): the figures of the old pair are not shown as current.
    auto remeasured = std::make_shared<Twin::Result> (*b);
    // Raises B's id by one, as a new measurement would. The null still names the old id, so its
    // line goes and four lines are left; it returns below once a null with the new idB arrives.
    remeasured->id = b->id + 1;
    input.resultB = remeasured;
    lines = buildStatusLines (input);
    EXPECT_EQ (lines.size(), 4) << joined (lines);
    EXPECT_FALSE (joined (lines).contains ("A - B")) << joined (lines);
    auto caughtUp = std::make_shared<ProgramNull::Result> (*perfect);
    caughtUp->idB = remeasured->id;
    input.nulled = caughtUp;
    EXPECT_EQ (buildStatusLines (input)[4], "A - B  NONE  -  LAG 0 SAMPLES  -  GAIN ON B 0.00 DB  -  PEAK SILENT");
    // A new result of A likewise.
    auto newA = std::make_shared<Twin::Result> (*a);
    newA->id = a->id + 1;
    input.resultA = newA;
    EXPECT_EQ (buildStatusLines (input).size(), 4);
    // Back to the A that the null was made from. Without this the null would stay out of date for
    // the checks that follow.
    input.resultA = a;

    // One frame of each kind.
    input.rview = 0;
    auto single = std::make_shared<Twin::Result> (*a);
    single->program.framesVoiced = 1;
    single->program.framesSibilant = 1;
    single->program.framesOther = 1;
    single->program.framesSilent = 1;
    input.resultA = single;
    EXPECT_EQ (buildStatusLines (input)[4], "FRAMES  1 VOWEL  -  1 SIBILANT  -  1 MIXED  -  1 SILENT");
    input.resultA = a;
    input.rview = 3;

    // Without B, neither B's loudness nor the null line.
    input.slots[1] = {};
    // The result of B is still in the input. The slot decides: once it is empty, B's loudness and
    // the null go, and the figures of A stay.
    lines = buildStatusLines (input);
    EXPECT_EQ (lines[3], "LUFS IN -20.0  -  A -26.0  -  TRUE PEAK A - DBTP");
    EXPECT_EQ (lines.size(), 4);

    // No material and nothing else: the file line heads an empty list.
    StatusInput bare;
    bare.tab = Tab::program;
    bare.slots[0] = slot ("Tape", "", 0);
    bare.program = trelka::test::programAudio ("x.wav", 4800, 48000.0, false);
    // No result and no B: the file line must not depend on a measurement being there. 4800 samples
    // at 48 kHz are 0.1 s.
    EXPECT_EQ (joined (buildStatusLines (bare)), "A  TAPE | FILE X.WAV  -  0.1 S");
}

// A render that holds a NaN or an infinity has no figure: none of its loudness, frames or null is
// shown, and a message, never cut, names the render and the sample. The other render's figures
// stand.
TEST (StatusLines, ProgramNamesARenderHoldingNaNOrInfinity)
{
    auto input = aLoaded();
    input.slots[1] = slot ("Reference Gain", "Corvane Audio", 0);
    input.tab = Tab::program;
    input.viewKind = MeasurementKind::program;
    // 480000 samples at 48 kHz, the same 10.0 s that the renders below give as their length.
    input.program = trelka::test::programAudio ("tone.wav", 96000 * 5, 48000.0, false);

    // A render with a bad sample gets no loudness and no frames, as there are none to give; a good
    // one gets both. Which of the two it is depends on bad.found alone.
    const auto render = [] (float lufsOut, trelka::NonFiniteSample bad)
    {
        auto r = measured (17);
        r->program.sampleRate = 48000.0;
        r->program.seconds = 10.0;
        if (bad.found)
            r->program.nonFiniteOut = bad;
        else
        {
            r->program.loudnessIn.integratedLufs = -20.0;
            r->program.loudnessOut.integratedLufs = lufsOut;
            r->program.loudnessOut.truePeakDbtp = -1.0;
            r->program.framesVoiced = 3;
        }
        return r;
    };
    // Hides the file's double of the same name: these stand for samples of a render, which are
    // floats.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const trelka::NonFiniteSample none;
    // The braces hold found, the channel with 0 for left, the sample's index and its value. The
    // value decides whether the line says A NAN or AN INFINITY.
    const trelka::NonFiniteSample nanLeft { true, 0, 100000, nan }; // 100000 / 48000 = 2.083 s
    const trelka::NonFiniteSample infRight { true, 1, 200000, inf }; // 4.167 s

    struct Case
    {
        const char* name;
        trelka::NonFiniteSample a, b;
        int rview;
        const char* lines;
    };
    // The block holds six lines and each message here takes two. For B's output five read-outs and
    // two message lines make seven, so three read-outs stay and one line names the two cut. In the
    // null view there are four read-outs and all fit. With both renders bad the messages take four
    // lines, leaving one read-out and the line that names the rest.
    const Case cases[] = {
        { "A's output", nanLeft, none, 0,
          "A  REFERENCE GAIN  -  CORVANE AUDIO | FILE TONE.WAV  -  10.0 S | REFINED  -  AUDIO 10.0 S  -  48.0 KHZ  -  MEASURED IN 900 MS | "
          "A: THE OUTPUT HOLDS A NAN IN THE LEFT CHANNEL AT SAMPLE | 100000 (2.083 S)" },
        { "B's output", none, infRight, 0,
          "A  REFERENCE GAIN  -  CORVANE AUDIO | FILE TONE.WAV  -  10.0 S | REFINED  -  AUDIO 10.0 S  -  48.0 KHZ  -  MEASURED IN 900 MS | "
          "2 READ-OUTS CUT FOR THE LINES BELOW: LUFS IN, FRAMES | "
          "B: THE OUTPUT HOLDS AN INFINITY IN THE RIGHT CHANNEL AT | SAMPLE 200000 (4.167 S)" },
        { "B's output, null view", none, infRight, 3,
          "A  REFERENCE GAIN  -  CORVANE AUDIO | FILE TONE.WAV  -  10.0 S | REFINED  -  AUDIO 10.0 S  -  48.0 KHZ  -  MEASURED IN 900 MS | "
          "LUFS IN -20.0  -  A -9.0  -  TRUE PEAK A -1.0 DBTP | "
          "B: THE OUTPUT HOLDS AN INFINITY IN THE RIGHT CHANNEL AT | SAMPLE 200000 (4.167 S)" },
        { "both", nanLeft, infRight, 0,
          "A  REFERENCE GAIN  -  CORVANE AUDIO | 2 READ-OUTS CUT FOR THE LINES BELOW: FILE TONE.WAV, REFINED | "
          "A: THE OUTPUT HOLDS A NAN IN THE LEFT CHANNEL AT SAMPLE | 100000 (2.083 S) | "
          "B: THE OUTPUT HOLDS AN INFINITY IN THE RIGHT CHANNEL AT | SAMPLE 200000 (4.167 S)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        input.resultA = render (-9.0f, c.a);
        input.resultB = render (-12.0f, c.b);
        input.rview = c.rview;
        // The null the worker would publish for the pair: not run, for the same sample.
        auto nulled = std::make_shared<ProgramNull::Result>();
        // The ids have to match the results. A null with other ids is left out as out of date, and
        // the null view would then show nothing of it for the wrong reason.
        nulled->idA = input.resultA->id;
        nulled->idB = input.resultB->id;
        // Does not appear in any expected text: B's message already names the sample, and the null
        // view does not say it a second time.
        nulled->test.notRun = "no null test: B's render holds an infinity";
        input.nulled = nulled;
        EXPECT_EQ (joined (buildStatusLines (input)), c.lines);
    }
}

// Takes one decoding through its states: nothing yet, not found, found, with parts missing, and
// kept beside a refused file. The lines stand at fixed places once the sequence is found: status
// 1, found and drift 2, latency 3, figures 4, and arrivals from 5.
TEST (StatusLines, ProbeKeepsOneSlotLineAndTellsWhatTheSequenceFound)
{
    auto input = aLoaded();
    input.slots[1] = slot ("Reference Gain", "Corvane Audio", 0);
    input.resultA = measured (0);
    input.tab = Tab::probe;
    input.sequenceSeconds = 9.14;
    EXPECT_EQ (joined (buildStatusLines (input)), "A  REFERENCE GAIN  -  CORVANE AUDIO | SEQUENCE 9.1 S AT 48.0 KHZ");

    // A status takes the place of the sequence's own line; cleared further down, it lets that line
    // return.
    input.probeStatus = "Listening 2.5 / 9.1 s";
    auto outcome = std::make_shared<ProbeEngine::Outcome>();
    outcome->name = "a rendered file from the session's bounce folder.wav";
    // The input shares this object, so the changes made through outcome below show in the next
    // call without setting it again. It also means that each group of cases has to undo what it
    // changed.
    input.probeOutcome = outcome;
    EXPECT_EQ (joined (buildStatusLines (input)),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | LISTENING 2.5 / 9.1 S | "
               "NOT FOUND IN A RENDERED FILE FROM THE SESSION'S BOUNCE | FOLDER.WAV"); // never cut
    // The reason stands beside it, as on the chart, whole and in lines the block holds.
    outcome->result.message = "the file is silent";
    EXPECT_EQ (joined (buildStatusLines (input)),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | LISTENING 2.5 / 9.1 S | "
               "NOT FOUND IN A RENDERED FILE FROM THE SESSION'S BOUNCE | FOLDER.WAV: THE FILE IS SILENT");
    outcome->result.message.clear();

    outcome->name = "LOOP";
    outcome->result.found = true;
    // A drift has its sign even at zero, +0.0. The latency is given both ways: 480 samples at 48
    // kHz are 10.00 ms.
    outcome->result.driftPpm = 0.0;
    outcome->latencyKnown = true;
    outcome->latencySamples = 480.0;
    outcome->sampleRate = 48000.0;
    outcome->result.sine.thdPercent = 0.0012;
    outcome->result.intermodulation.imdPercent = 0.01;
    outcome->result.multitone.tdnDb = -96.44;
    input.probeStatus.clear();
    EXPECT_EQ (joined (buildStatusLines (input)),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | SEQUENCE 9.1 S AT 48.0 KHZ | FOUND IN LOOP  -  DRIFT +0.0 PPM | "
               "LATENCY 480 SAMPLES (10.00 MS) | THD 0.0012 % AT 997 HZ  -  SMPTE IMD 0.010 %  -  MULTITONE -96.4 DB");

    outcome->result.driftPpm = -12.34;
    // The 480 samples are still stored. An unknown latency shows how to get one instead of the old
    // figure.
    outcome->latencyKnown = false;
    outcome->result.sine.thdPercent = 0.5;
    const auto lines = buildStatusLines (input);
    EXPECT_EQ (lines[2], "FOUND IN LOOP  -  DRIFT -12.3 PPM");
    EXPECT_EQ (lines[3], "LATENCY UNKNOWN: RUN THE DAW'S TRANSPORT WHILE IT SENDS");
    EXPECT_TRUE (lines[4].startsWith ("THD 0.500 % AT 997 HZ"));

    // A wire's THD is the float noise and one that folded lines reach is aliased: neither is a
    // figure of the chain, on this line as on DISTORTION's.
    struct ThdCase { double thdDb; bool aliased, underFloor, noHarmonic; const char* shown; };
    // Without a flag, a THD with no level counts as float noise. The aliased case holds -60 dB,
    // which must not appear, while the -110 dB of the case under the floor is printed as its
    // bound.
    const ThdCase thdCases[] = {
        { trelka::noLevelDb, false, false, false, "THD FLOAT NOISE, UNDER -150 DB AT 997 HZ" },
        { -60.0, true, false, false, "THD ALIASED AT 997 HZ" },
        { -110.0, false, true, false, "THD UNDER -110.0 DB AT 997 HZ" },
        { std::nan (""), false, false, true, "THD NO HARMONIC UNDER NYQUIST AT 997 HZ" },
    };
    for (const auto& c : thdCases)
    {
        auto& sine = outcome->result.sine;
        sine.fundamentalDb = -12.0;
        sine.thdDb = c.thdDb;
        sine.thdAliased = c.aliased;
        sine.thdUnderFloor = c.underFloor;
        sine.thdNoHarmonic = c.noHarmonic;
        EXPECT_TRUE (buildStatusLines (input)[4].startsWith (c.shown)) << buildStatusLines (input)[4];
    }
    // Clears the flags of the last case, which would otherwise put their words over the THD of the
    // arrival cases.
    outcome->result.sine = {};

    // A part that did not come back, or came with echoes of earlier ones, gives no figure, and
    // an aliased IMD is not read: what each is stands in its place, and the parts are named.
    using trelka::PartArrival;
    constexpr auto in = PartArrival::received, none = PartArrival::missing, echo = PartArrival::echo;
    // The arrivals stand in the order sweep, sine, SMPTE, multitone. The sweep has no figure on
    // this line, so when it is lost it is told by name alone.
    struct ArrivalCase { std::vector<PartArrival> arrivals; bool imdAliased; const char* figures; const char* named; };
    // thdPercent 0.5: three decimals.
    const ArrivalCase arrivalCases[] = {
        { { in, none, in, in }, false, "THD NONE AT 997 HZ  -  SMPTE IMD 0.010 %  -  MULTITONE -96.4 DB", "DID NOT COME BACK: SINE" },
        { { none, in, none, none }, false, "THD 0.500 % AT 997 HZ  -  SMPTE IMD NONE  -  MULTITONE NONE",
          "DID NOT COME BACK: SWEEP, SMPTE, MULTITONE" },
        { { in, echo, echo, echo }, false, "THD ECHOED AT 997 HZ  -  SMPTE IMD ECHOED  -  MULTITONE ECHOED",
          "ECHOES OF EARLIER PARTS IN: SINE, SMPTE, MULTITONE" },
        { { in, none, echo, in }, false, "THD NONE AT 997 HZ  -  SMPTE IMD ECHOED  -  MULTITONE -96.4 DB",
          "DID NOT COME BACK: SINE; ECHOES OF EARLIER PARTS IN: SMPTE" },
        { { in, in, in, in }, true, "THD 0.500 % AT 997 HZ  -  SMPTE IMD ALIASED  -  MULTITONE -96.4 DB", "" },
    };
    // A good sine stays stored through all the arrival cases: its 0.5 % must give way to NONE or
    // ECHOED when the sine itself did not arrive properly.
    outcome->result.sine.fundamentalDb = -12.0;
    outcome->result.sine.thdDb = -46.0;
    outcome->result.sine.thdPercent = 0.5;
    for (const auto& c : arrivalCases)
    {
        outcome->result.arrivals = c.arrivals;
        outcome->result.intermodulation.imdAliased = c.imdAliased;
        auto shown = buildStatusLines (input);
        ASSERT_GE (shown.size(), 5);
        EXPECT_EQ (shown[4], c.figures);
        // Past the figures there is one line that names the missing and echoed parts, or nothing:
        // the last case, with everything received, must leave an empty remainder.
        shown.removeRange (0, 5);
        EXPECT_EQ (shown.joinIntoString (" | "), c.named);
    }
    outcome->result.arrivals.clear();
    outcome->result.intermodulation.imdAliased = false;
    outcome->result.sine = {};

    outcome->latencyKnown = true;
    // The count is rounded but the time is not taken from it: 1.4 samples at 48 kHz are 0.029 ms,
    // shown as 0.03, where one whole sample would give 0.02.
    outcome->latencySamples = 1.4; // rounds to one
    EXPECT_EQ (buildStatusLines (input)[3], "LATENCY 1 SAMPLE (0.03 MS)");

    // A file refused after this decoding: its reason whole on the status line, the decoding kept.
    input.probeStatus = "long2h.wav lasts 7200.0 s, longer than the 77.6 s a probe file may last";
    // Compared as far as the latency, as the lines after it were checked above. The drift is still
    // the -12.3 ppm set earlier, which shows that the decoding outlived the refused file.
    EXPECT_EQ (juce::StringArray (buildStatusLines (input)).joinIntoString (" | ").upToFirstOccurrenceOf (" | LATENCY", false, false),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | LONG2H.WAV LASTS 7200.0 S, LONGER THAN THE 77.6 S A PROBE | "
               "FILE MAY LAST | FOUND IN LOOP  -  DRIFT -12.3 PPM");
}

// The latency measured by the twin stays, since it belongs to the slot, while the twin's
// measurement line goes. The analyser then gives two lines common to its views and a last one that
// depends on the view.
TEST (StatusLines, LiveDropsTheMeasurementAndReadsTheAnalyser)
{
    auto input = aLoaded();
    input.resultA = measured (0);
    input.tab = Tab::live;
    EXPECT_EQ (joined (buildStatusLines (input)),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | LATENCY IN SAMPLES  REPORTED 0  -  MEASURED 0 | "
               "NO AUDIO YET (PLAY SOMETHING)");

    auto live = std::make_shared<LiveAnalyser::Snapshot>();
    live->seconds = 12.34;
    live->sampleRate = 44100.0;
    live->latencySamples = 64;
    live->averages = 40;
    // Under -70 a loudness is written as a limit, < -70. The integrated one has no level at all
    // and reads as a dash, so the two are told apart.
    live->momentaryLufs = -80.0;
    live->shortTermLufs = -23.04;
    live->integratedLufs = noLevel;
    live->inputIntegratedLufs = -20.0;
    live->truePeakDb = -1.0;
    live->samplePeakDb = -1.5;
    live->correlation = 0.0;
    // A band counts as coherent from 0.8 up, that value included: two of these four do, which
    // gives 50 %.
    live->coherence = { 0.9, 0.8, 0.79, 0.1 };
    // NOW is the last gain that can be read, 2.0, as the NaN after it is skipped; LEAST is the
    // smallest, 1.5.
    live->gainHistory = { 1.5, 2.0, nan };
    input.live = live;

    struct Case
    {
        int lview;
        const char* last;
    };
    const Case cases[] = {
        { 0, "ANALYSED 12.3 S AT 44.1 KHZ  -  LATENCY 64 SAMPLES TAKEN OUT" },
        { 1, "COHERENT OVER 50 % OF THE BANDS  -  40 FRAMES  -  12.3 S" },
        { 3, "GAIN NOW 2.0 DB  -  LEAST 1.5 DB IN 10 S" }, // every gain positive: the least of them
        { 4, "ANALYSED 12.3 S AT 44.1 KHZ  -  LATENCY 64 SAMPLES TAKEN OUT" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lview);
        input.lview = c.lview;
        const auto lines = buildStatusLines (input);
        ASSERT_EQ (lines.size(), 5);
        EXPECT_EQ (lines[2], "MOMENTARY < -70  -  SHORT -23.0  -  INTEGRATED - LUFS  -  IN -20.0");
        EXPECT_EQ (lines[3], "TRUE PEAK -1.0 DBTP  -  PEAK -1.5 DBFS  -  CORRELATION +0.00");
        EXPECT_EQ (lines[4], c.last);
    }

    // A copy, so the snapshot above stays as it was. The input shares the copy, and the later
    // changes to it take effect without handing it over again.
    auto quiet = std::make_shared<LiveAnalyser::Snapshot> (*live);
    // The last readable gain is now also the least, so both figures read -12.5, and a NaN in the
    // middle must not end the search.
    quiet->gainHistory = { -3.04, nan, -12.5 };
    quiet->correlation = nan;
    quiet->coherence.clear();
    input.live = quiet;
    input.lview = 3;
    auto lines = buildStatusLines (input);
    EXPECT_EQ (lines[3], "TRUE PEAK -1.0 DBTP  -  PEAK -1.5 DBFS  -  CORRELATION -");
    EXPECT_EQ (lines[4], "GAIN NOW -12.5 DB  -  LEAST -12.5 DB IN 10 S");
    quiet->gainHistory = { nan }; // no input, so no gain to read
    EXPECT_EQ (buildStatusLines (input)[4], "GAIN N/A: NO INPUT IN 10 S");
    input.lview = 1; // TRANSFER without coherence reads like the other views
    EXPECT_EQ (buildStatusLines (input)[4], "ANALYSED 12.3 S AT 44.1 KHZ  -  LATENCY 64 SAMPLES TAKEN OUT");

    // Counts of one.
    quiet->latencySamples = 1;
    EXPECT_EQ (buildStatusLines (input)[4], "ANALYSED 12.3 S AT 44.1 KHZ  -  LATENCY 1 SAMPLE TAKEN OUT");
    // One band, coherent, over one frame: the share is 100 % and FRAME loses its S. With coherence
    // back, the same view returns from the common line to its own.
    quiet->coherence = { 0.9 };
    quiet->averages = 1;
    EXPECT_EQ (buildStatusLines (input)[4], "COHERENT OVER 100 % OF THE BANDS  -  1 FRAME  -  12.3 S");
}

TEST (StatusLines, PerformanceAndChecksSummariseTheInspectorForThePlugInInA)
{
    auto input = aLoaded();
    input.resultA = measured (0);
    input.tab = Tab::performance;
    input.pview = 1;
    EXPECT_EQ (joined (buildStatusLines (input)),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | LATENCY IN SAMPLES  REPORTED 0  -  MEASURED 0 | "
               "IN THE DAW: NO AUDIO YET (PLAY SOMETHING)");

    // The mean runs over all four entries, the negative one too: (10 + 20 + 30 - 1) / 4 is 14.75.
    // The peak is the highest, 30. Block size and rate are not set yet and read as 512 samples at
    // 48 kHz.
    input.loadHistory = { 10.0f, 20.0f, 30.0f, -1.0f };
    EXPECT_EQ (buildStatusLines (input)[2], "IN THE DAW  -  14.75 % MEAN  -  30.0 % PEAK  -  512 SAMPLES AT 48.0 KHZ");
    input.loadHistory = { -1.0f };
    input.blockSize = 256;
    input.sampleRate = 96000.0;
    EXPECT_EQ (buildStatusLines (input)[2], "IN THE DAW  -  -1.00 % MEAN  -  0.0 % PEAK  -  256 SAMPLES AT 96.0 KHZ");

    // BLOCK SIZE: the rows at the processor's rate (within 1 Hz), block 512 only.
    input.pview = 0;
    // A rate of 0 counts as not known and falls back to 48 kHz. The block size is still 256 from
    // above, and the summary must use 512 all the same.
    input.sampleRate = 0.0;
    auto load = std::make_shared<Inspection>();
    load->mode = 1;
    load->pluginName = "Reference Gain";
    // The row at 48000.5 Hz is taken, as it is within 1 Hz of 48000, and the one at 44.1 kHz is
    // not. In it 512 is the second block size, so the second entry of each list is read: mean
    // 0.25, 99 % of blocks under 0.56, written 0.6, and peak 4.5.
    load->load = { { 44100.0, { 512 }, { 1.0 }, { 2.0 }, { 3.0 } },
                   { 48000.5, { 256, 512, 1024 }, { 0.5, 0.25, 0.125 }, { 1.04, 0.56, 0.3 }, { 9.0, 4.5 } } };
    input.load = load;
    input.inspectorBusy = true;
    input.inspectorStatus = "Block size 1024 at 96 kHz";
    EXPECT_EQ (joined (buildStatusLines (input)),
               "A  REFERENCE GAIN  -  CORVANE AUDIO | LATENCY IN SAMPLES  REPORTED 0  -  MEASURED 0 | "
               "48.0 KHZ, 512 SAMPLES  -  MEAN 0.25 %  -  99 % OF BLOCKS UNDER 0.6 %  -  PEAK 4.5 % | "
               "RUNNING: BLOCK SIZE 1024 AT 96 KHZ");

    // A table made for another plug-in says nothing about this one.
    auto other = std::make_shared<Inspection> (*load);
    // The table's name no longer matches slot A, so its summary goes. With the inspector idle as
    // well, only the slot and its latency are left.
    other->pluginName = "Tape";
    input.load = other;
    input.inspectorBusy = false;
    EXPECT_EQ (buildStatusLines (input).size(), 2);

    input.tab = Tab::checks;
    auto checks = std::make_shared<Inspection>();
    checks->pluginName = "Reference Gain";
    checks->seconds = 42.26;
    // Three of status 0 count as passed, one of 1 as failed and three of 2 as things to know. The
    // 3 and the 4 are in none of the counts, so the figures add up to seven of nine lines.
    for (const auto status : { 0, 0, 1, 2, 2, 2, 3, 4, 0 })
        checks->lines.emplace_back (static_cast<CheckStatus> (status), "check", "");
    input.checks = checks;
    EXPECT_EQ (buildStatusLines (input)[2], "3 PASSED  -  1 FAILED  -  3 TO KNOW  -  IN 42.3 S");

    // Counts made before slot A's settings changed say so; a run that replaces them takes their
    // place while it runs.
    input.checksNow.settingsChanges = 1;
    EXPECT_EQ (buildStatusLines (input)[2], "3 PASSED  -  1 FAILED  -  3 TO KNOW  -  IN 42.3 S  -  BEFORE THE SETTINGS CHANGED");
    // On CHECKS the progress replaces the counts, as the run will replace them; in the BLOCK SIZE
    // view above, the table's line stands and the progress comes below it.
    input.inspectorBusy = true;
    input.inspectorStatus = "Latency...";
    EXPECT_EQ (buildStatusLines (input)[2], "RUNNING: LATENCY...");
    input.inspectorBusy = false;
    input.checksNow = {};

    // Without a plug-in in A neither tab summarises anything.
    input.slots[0] = {};
    EXPECT_EQ (joined (buildStatusLines (input)), "NO PLUG-IN LOADED");
}

TEST (StatusLines, ErrorsAndTheStatusLineComeLastWholeInLinesOf60)
{
    auto input = aLoaded();
    // A's error gets a line and B's empty one does not. No result is set, so the slot and the
    // latency are the two lines before it.
    input.twinErrors = { juce::String ("the plug-in refused a second instance"), juce::String() };
    input.statusLine = "Preset: Saturation, harmonics against frequency at -12 dBFS and more words";
    auto lines = buildStatusLines (input);
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[2], "A: THE PLUG-IN REFUSED A SECOND INSTANCE");
    // 59 characters. The next word would take the line to 63, so the break comes before AND and no
    // word is split.
    EXPECT_EQ (lines[3], "PRESET: SATURATION, HARMONICS AGAINST FREQUENCY AT -12 DBFS");
    EXPECT_EQ (lines[4], "AND MORE WORDS");

    // The reasons a file is refused come after its path: never cut before them.
    struct Case
    {
        const char* error;
        juce::StringArray shown;
    };
    // In the first case the lines break at the spaces, inside the path as well. In the second the
    // folder's name has none, and the break comes behind a slash, which stays at the end of its
    // line. Either way the reason is there to the end.
    const Case cases[] = {
        { "cannot read /home/someone/Music/Sessions/2024/a very long folder name/take.wav: its sample rate of 1 Hz is outside "
          "1 kHz to 768 kHz",
          { "CANNOT READ /HOME/SOMEONE/MUSIC/SESSIONS/2024/A VERY LONG", "FOLDER NAME/TAKE.WAV: ITS SAMPLE RATE OF 1 HZ IS OUTSIDE 1",
            "KHZ TO 768 KHZ" } },
        { "cannot read /home/someone/Music/Sessions/2024/AVeryLongFolderNameWithoutSpaces/take.wav (WAV, AIFF, FLAC, Ogg or MP3)",
          { "CANNOT READ /HOME/SOMEONE/MUSIC/SESSIONS/2024/", "AVERYLONGFOLDERNAMEWITHOUTSPACES/TAKE.WAV (WAV, AIFF, FLAC,",
            "OGG OR MP3)" } },
    };
    for (const auto& c : cases)
    {
        input.twinErrors = {};
        input.statusLine = c.error;
        lines = buildStatusLines (input);
        lines.removeRange (0, 2);
        EXPECT_EQ (lines, c.shown);
    }
}

// While RUN's refined sweep runs for seconds, the block says so beside the last result's line,
// in place of RUN's own "Measuring with a long sweep...", on the tabs of the twins' results.
TEST (StatusLines, WhatTheTwinsMeasureNowIsToldWhileTheyDo)
{
    auto input = aLoaded();
    input.resultA = measured (0);
    // The text that RUN itself sets. It must not stand beside the more exact line for the same
    // measurement, and must return when there is no job.
    input.statusLine = measuringText;
    Twin::Settings response;
    // The settings, refined or not, and the seconds it has run. The seconds are cut and not
    // rounded: 12.6 reads 12 S.
    input.measuring[0] = MeasuringJob { response, true, 12.6 };
    const auto last = "REFINED  -  SWEEP 0.00 S AT 0.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS";
    EXPECT_EQ (joined (buildStatusLines (input)), "A  REFERENCE GAIN  -  CORVANE AUDIO | LATENCY IN SAMPLES  REPORTED 0  -  MEASURED 0 | "
                                                  + juce::String (last) + " | MEASURING A: REFINED RESPONSE  -  12 S");

    input.tab = Tab::live; // the twins' figures are not shown here
    EXPECT_FALSE (joined (buildStatusLines (input)).contains ("MEASURING A"));

    input.tab = Tab::linear;
    input.measuring[0].reset(); // done: RUN's text stands until the view clears it
    EXPECT_TRUE (joined (buildStatusLines (input)).endsWith ("MEASURING WITH A LONG SWEEP..."));
}

// A reference whose spec asked for more than its ranges allow is told, with what it runs at, on
// every tab for as long as it is loaded.
TEST (StatusLines, AReferenceClampedByItsRangesSaysWhatItRunsAt)
{
    // No result is set on purpose: the notes belong to the slots and must appear without a
    // measurement.
    auto input = aLoaded();
    input.slots[0].clampNotes = juce::StringArray ("Gain -120 dB is out of range: clamped to -60 dB");
    input.slots[1] = slot ("Reference Compressor", "Corvane Audio", 0);
    input.slots[1].clampNotes = juce::StringArray ("Attack 1000 ms is out of range: clamped to 200 ms");
    for (const auto tab : { Tab::linear, Tab::live, Tab::checks })
    {
        input.tab = tab;
        const auto lines = joined (buildStatusLines (input));
        EXPECT_TRUE (lines.endsWith ("A: GAIN -120 DB IS OUT OF RANGE: CLAMPED TO -60 DB | "
                                     "B: ATTACK 1000 MS IS OUT OF RANGE: CLAMPED TO 200 MS"))
            << lines;
    }
    // The note is still in the slot. Like the rest of what a slot tells, it counts only while the
    // slot is loaded.
    input.slots[1].loaded = false;
    EXPECT_FALSE (joined (buildStatusLines (input)).contains ("ATTACK"));
}

TEST (StatusLines, AReportInProgressComesBeforeTheErrorsAndOnlyWhileBusy)
{
    auto input = aLoaded();
    input.reportStatus = "sweeping a, 3 of 10";
    input.twinErrors = { juce::String(), juce::String ("no second instance") };
    input.statusLine = "Curves copied";
    // An idle thread's last status is not news.
    EXPECT_FALSE (buildStatusLines (input).joinIntoString ("|").contains ("REPORT:"));

    // The status text has been there from the start; busy alone brings it out. It then comes after
    // the read-outs and before B's error, and the status line is last.
    input.reportBusy = true;
    const auto lines = buildStatusLines (input);
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[2], "REPORT: SWEEPING A, 3 OF 10");
    EXPECT_EQ (lines[3], "B: NO SECOND INSTANCE");
    EXPECT_EQ (lines[4], "CURVES COPIED");
}

TEST (StatusLines, AFullBlockCutsReadOutsNeverAnErrorOrTheStatusLine)
{
    // Both slots on DISTORTION with a measured sine: six read-out lines, the most the block draws.
    auto full = aLoaded();
    full.slots[1] = slot ("Tape", "Acme", 32);
    full.tab = Tab::distortion;
    full.viewKind = MeasurementKind::sineSpectrum;
    full.resultA = measured (2);
    const auto readOuts = buildStatusLines (full);
    // Slot A, its latency, slot B, the measurement, THD and SPUR. The cases below count on exactly
    // these six in this order.
    ASSERT_EQ (readOuts.size(), 6) << joined (readOuts);

    struct Case
    {
        const char* what;
        bool reportBusy;
        const char* twinErrorB;
        const char* statusLine;
        int readOutsKept;
        const char* cutLine; // in place of the read-outs that gave way
        std::vector<const char*> messages;
    };
    // The line that names what was cut needs room too. One message leaves 6 - 1 - 1 = 4 read-outs,
    // so two go; three messages leave 6 - 3 - 1 = 2, so four go. With no message there is no cut
    // and no such line.
    const Case cases[] = {
        { "a failed save", false, "", "Could not save /tmp/chart.png", 4, "2 READ-OUTS CUT FOR THE LINES BELOW: THD, SPUR",
          { "COULD NOT SAVE /TMP/CHART.PNG" } },
        { "a report's progress", true, "", "", 4, "2 READ-OUTS CUT FOR THE LINES BELOW: THD, SPUR", { "REPORT: SWEEPING" } },
        { "everything at once", true, "no second instance", "Loading Tape...", 2,
          "4 READ-OUTS CUT FOR THE LINES BELOW: B TAPE, REFINED, THD, SPUR",
          { "REPORT: SWEEPING", "B: NO SECOND INSTANCE", "LOADING TAPE..." } },
        { "nothing to say", false, "", "", 6, "", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto input = full;
        input.reportBusy = c.reportBusy;
        input.reportStatus = "sweeping";
        input.twinErrors[1] = c.twinErrorB;
        input.statusLine = c.statusLine;

        juce::StringArray expected;
        for (int i = 0; i < c.readOutsKept; ++i)
            expected.add (readOuts[i]); // the first read-outs stay, the last give way, named
        if (juce::String (c.cutLine).isNotEmpty())
            expected.add (c.cutLine);
        for (const auto* message : c.messages)
            expected.add (message);
        const auto lines = buildStatusLines (input);
        EXPECT_EQ (joined (lines), joined (expected));
        // Whatever is told, the block must not grow past what is drawn: a line beyond that would
        // be lost without a word.
        EXPECT_LE (lines.size(), statusLinesDrawn);
    }
}

// Two slots' notes under a tab's read-outs: each read-out either stands or is named on the line
// that takes the place of those cut.
TEST (StatusLines, ReadOutsPushedOutByNotesAreNamed)
{
    struct Case
    {
        Tab tab;
        int kind;
        void (*fill) (Twin::Result&);
        std::vector<const char*> heads; // of the tab's own read-outs
    };
    // With two notes and the line that names the cut, three read-outs stay: the two slots and A's
    // latency. The measurement line and the tab's own lines give way, so the heads listed here are
    // expected among the names.
    const Case cases[] = {
        { Tab::distortion, 2, [] (Twin::Result&) {}, { "THD", "SPUR" } },
        { Tab::aliasing, 12,
          [] (Twin::Result& r)
          {
              r.aliasing.lineHz = { 1000.0 };
              r.aliasing.lineWorstDb = { -90.0 };
              r.aliasing.lineWorstHz = { 3000.0 };
              r.aliasing.lineTotalDb = { -85.0 };
          },
          { "WORST LINE", "ALL NON-HARMONIC" } },
        { Tab::imd, 16, [] (Twin::Result& r) { r.multitone.toneGainDb = { -0.1, 0.2 }; }, { "BETWEEN THE TONES" } },
        { Tab::time, 9, [] (Twin::Result& r) { r.decay.rt60 = 0.5; }, { "RT60", "ARRIVAL" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.heads.front());
        auto input = aLoaded();
        input.slots[1] = slot ("Tape", "Acme", 32);
        input.tab = c.tab;
        input.viewKind = static_cast<MeasurementKind> (c.kind);
        auto a = measured (c.kind), b = measured (c.kind);
        c.fill (*a);
        a->memoryNotes = { movesOverTimeNote };
        b->memoryNotes = { "still ringing after 10 s: its ring may be in the figures" };
        input.resultA = a;
        input.resultB = b;

        const auto lines = buildStatusLines (input);
        ASSERT_EQ (lines.size(), statusLinesDrawn) << joined (lines);
        EXPECT_EQ (lines[lines.size() - 2], "A: MOVES OVER TIME: ITS FIGURES ARE ONE MOMENT'S");
        EXPECT_EQ (lines[lines.size() - 1], "B: STILL RINGING AFTER 10 S: ITS RING MAY BE IN THE FIGURES");
        const auto cutLine = lines[lines.size() - 3];
        EXPECT_TRUE (cutLine.contains (" CUT FOR THE LINES BELOW: ")) << cutLine;
        for (const auto* head : c.heads)
        {
            // Searches the read-outs alone. The last three lines are the names and the two notes,
            // and a head found in the names would otherwise count as shown.
            const auto shown = std::any_of (lines.begin(), lines.end() - 3, [&] (const juce::String& l) { return l.startsWith (head); });
            const auto named = cutLine.fromFirstOccurrenceOf (": ", false, false).contains (head);
            // Exactly one of the two may hold. Neither would mean that a read-out vanished without
            // being named, both that a line still shown was reported as cut.
            EXPECT_NE (shown, named) << head << " in " << joined (lines);
        }
    }
}

// The head is what a line says before its first figure. It ends at a word that starts with a digit
// or a minus, at a word for a missing figure such as NONE, at a comma or a dash between entries,
// and after three words at the latest.
TEST (StatusLines, ACutLineNamesTheReadOutsByTheirHeads)
{
    struct Case
    {
        const char* line;
        const char* head;
    };
    const Case heads[] = {
        { "THD 0.0050 % (-86.0 DB)  -  THD+N 0.020 % (-74.0 DB)", "THD" },
        { "WORST LINE -90.4 DBC AT 33 KHZ, FOR A SINE AT 5 KHZ", "WORST LINE" },
        { "BETWEEN THE TONES -60.0 DB (0.10 %)  -  GAIN 0 TO 0.2 DB", "BETWEEN THE TONES" },
        { "ARRIVAL 48 SAMPLES  -  NOISE OF THE MEASUREMENT -98.4 DB", "ARRIVAL" },
        { "SPUR NONE  -  NON-HARM. NONE  -  FLOOR SILENT", "SPUR" },           // a word for no figure
        { "NO COMPRESSION  -  GAIN 0.0 DB", "NO COMPRESSION" },
        { "LINES FALLING FROM THE TOP ARE ALIASING", "LINES FALLING FROM" }, // three words at most
        { "ALL NON-HARMONIC, AT WORST -85.5 DBC", "ALL NON-HARMONIC" },       // up to a comma
        { "RT60 0.500 S  -  EDT 0.450 S", "RT60" },                       // a name holding a digit
        { "48.0 KHZ, 512 SAMPLES  -  MEAN 1.00 %", "" },                    // a figure first
        { "THRESHOLD AT OR BELOW -40.0 DBFS", "THRESHOLD AT OR" },
    };
    for (const auto& c : heads)
        EXPECT_EQ (readOutHead (c.line), juce::String (c.head)) << c.line;

    // The names keep the order of the lines. They are left out as a whole, not one by one, when
    // one is missing or two are alike, as a partial list would not agree with the count.
    EXPECT_EQ (cutReadOutsText ({ "THD 1 %", "SPUR -90 DBC" }), "2 READ-OUTS CUT FOR THE LINES BELOW: THD, SPUR");
    EXPECT_EQ (cutReadOutsText ({ "THD 1 %" }), "1 READ-OUT CUT FOR THE LINES BELOW: THD");
    // A line without a head, or two of the same, leave the count alone to say it.
    EXPECT_EQ (cutReadOutsText ({ "THD 1 %", "48 SAMPLES" }), "2 READ-OUTS CUT FOR THE LINES BELOW");
    EXPECT_EQ (cutReadOutsText ({ "THD 1 %", "THD 2 %" }), "2 READ-OUTS CUT FOR THE LINES BELOW");
}

// Five lines or fewer take 14.5 a line, six or more 12.5. The second half draws seven lines and
// looks at the pixels, as the limit of six is kept by the drawing and not by the spacing.
TEST (StatusBlock, SixLinesAreDrawnCloserThanFive)
{
    EXPECT_FLOAT_EQ (statusLineSpacing (1), 14.5f);
    EXPECT_FLOAT_EQ (statusLineSpacing (5), 14.5f);
    EXPECT_FLOAT_EQ (statusLineSpacing (6), 12.5f);
    EXPECT_FLOAT_EQ (statusLineSpacing (7), 12.5f);

    // Seven lines on white: baselines at H - 90 + 12.5 i, so the sixth (i = 5) sits at H - 27.5
    // and the seventh, not drawn, at H - 15.
    const auto fonts = trelka::ui::fontSet();
    constexpr int w = 1240, h = 744, p = 544;
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        // The inner scope ends the Graphics before the pixels are read. The text is capitals
        // without descenders, so ink lies on and above each baseline and the gaps between lines
        // stay white.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        juce::StringArray lines;
        for (int i = 0; i < 7; ++i)
            lines.add ("HHHHHHHH");
        drawStatusLines (g, lines, w, h, p);
    }
    // Counts the rows that hold a dark pixel, each once, over the first 60 pixels or so of the
    // panel, whose left edge is at w - p = 696. That is enough to meet the H's of any line drawn
    // there.
    const auto inkedRows = [&] (int top, int bottom)
    {
        int rows = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = w - p + 2; x < w - p + 60; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                {
                    ++rows;
                    break;
                }
        return rows;
    };
    EXPECT_GT (inkedRows (h - 34, h - 28), 0); // the sixth line's capitals
    EXPECT_EQ (inkedRows (h - 22, h - 14), 0); // no seventh
}

// Widths are measured with the fonts of the interface and not written as numbers, so the test
// follows a change of font. Each step gives a little less room than the one before needs, which
// forces the next means of shrinking.
TEST (StatusBlock, ALineTooWideFirstLosesItsSpacesThenShrinksToItsFloors)
{
    const auto fonts = trelka::ui::fontSet();
    const juce::String line = "REFINED  -  SWEEP 4.00 S AT -18.0 DBFS  -  48.0 KHZ  -  MEASURED IN 900 MS";
    const auto natural = trelka::ui::textWidth (trelka::ui::font (9.0f, trelka::ui::SemiBold, 0.05f), line);

    // Room enough: as it is.
    auto fitted = fitStatusLine (line, natural + 1.0f);
    EXPECT_EQ (fitted.text, line);
    EXPECT_FLOAT_EQ (fitted.font.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (fitted.font.getExtraKerningFactor(), 0.05f);

    // Each separator goes from five characters to three. This line has three of them, so six
    // spaces are gained before any letter gets smaller.
    const auto tight = line.replace ("  -  ", " - ");
    const auto tightWidth = trelka::ui::textWidth (trelka::ui::font (9.0f, trelka::ui::SemiBold, 0.02f), tight);
    // The next step needs a width that the tight line fits and the natural one does not. Were this
    // not so, the text would come back unchanged and the checks below would fail for no fault of
    // the fitting.
    ASSERT_LT (tightWidth, natural);

    // Tighter dashes and kerning are enough.
    fitted = fitStatusLine (line, tightWidth + 0.5f);
    EXPECT_EQ (fitted.text, tight);
    EXPECT_FLOAT_EQ (fitted.font.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (fitted.font.getExtraKerningFactor(), 0.02f);

    // A little smaller still fits, above 8.5.
    fitted = fitStatusLine (line, tightWidth * 0.97f);
    EXPECT_EQ (fitted.text, tight);
    EXPECT_GE (fitted.font.getHeight(), 8.5f);
    EXPECT_LT (fitted.font.getHeight(), 9.0f);
    EXPECT_LE (trelka::ui::textWidth (fitted.font, fitted.text), tightWidth * 0.97f + 0.5f);

    // Far too narrow: no kerning, never below 7.5.
    fitted = fitStatusLine (line, 100.0f);
    EXPECT_EQ (fitted.text, tight);
    EXPECT_FLOAT_EQ (fitted.font.getExtraKerningFactor(), 0.0f);
    // The text is still far wider than 100 here. The floor wins over the fit, so a caller can get
    // back a line that overruns the width it asked for.
    EXPECT_FLOAT_EQ (fitted.font.getHeight(), 7.5f);

    // Between the two floors: the kerning goes and the height lands between 7.5 and 8.5.
    const auto atFloor = trelka::ui::textWidth (trelka::ui::font (8.5f, trelka::ui::SemiBold, 0.02f), tight);
    fitted = fitStatusLine (line, atFloor * 0.95f);
    EXPECT_FLOAT_EQ (fitted.font.getExtraKerningFactor(), 0.0f);
    EXPECT_GT (fitted.font.getHeight(), 7.5f);
    EXPECT_LE (fitted.font.getHeight(), 8.5f);
}
} // namespace

// On a tab the twins measure, a result of another view (SPECTRUM's sine, while VS LEVEL waits for
// its own) shows no figures beside the wait: its measurement line and read-outs come back only
// with a result of the view shown, and on the view it was made for.
TEST (StatusLines, AnotherViewsFiguresAreNotShownBesideTheWait)
{
    auto sine = measured (static_cast<int> (MeasurementKind::sineSpectrum));
    sine->sine.freqHz = 997.0;
    sine->sine.levelDb = -18.0;
    // No level, yet the line for it still begins with THD, so the check for that start holds
    // whenever the read-outs are shown.
    sine->sine.thdDb = -300.0;

    auto input = aLoaded();
    input.tab = Tab::distortion;
    input.resultA = sine;
    MeasuringJob job;
    job.settings.kind = MeasurementKind::thdAgainstLevel;
    job.seconds = 3.2;
    // The job stays in place for both views, so the line about measuring has to be there in each:
    // the figures come and go with the view and not with the job.
    input.measuring[0] = job;

    struct Case
    {
        MeasurementKind view;
        bool figures;
    };
    // The result and the job are the same in both cases and the view alone changes. In the first
    // it waits for a kind that has no result yet, in the second it is the kind the result was made
    // for.
    for (const auto& c : { Case { MeasurementKind::thdAgainstLevel, false }, Case { MeasurementKind::sineSpectrum, true } })
    {
        SCOPED_TRACE (static_cast<int> (c.view));
        input.viewKind = c.view;
        const auto lines = buildStatusLines (input);
        const auto has = [&lines] (const char* start)
        { return std::any_of (lines.begin(), lines.end(), [start] (const juce::String& line) { return line.startsWith (start); }); };
        EXPECT_EQ (has ("REFINED  -  SINE 997.0 HZ AT -18.0 DBFS"), c.figures) << joined (lines);
        EXPECT_EQ (has ("THD "), c.figures) << joined (lines);
        EXPECT_TRUE (has ("MEASURING A: ")) << joined (lines);
    }
}

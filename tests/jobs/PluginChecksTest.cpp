#include "InspectorBench.h"
#include "tests/TestAccess.h"
#include "engine/FrequencyResponse.h"
#include "jobs/InstanceDevice.h"
#include "jobs/PluginChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <regex>
#include <thread>

using trelka::plugin::TestAccess;

// The eleven checks as a plug-in developer reads them. Expected levels come from the signals:
// the test noise is uniform in ±0.25 (2 × 96000 samples, so its largest sample and largest
// difference of two independent samples come within 0.01 dB of the bound); the click levels
// are those of the stepped 997 Hz sine the check plays, second differences taken on the ideal
// signal (a gain step of ×0.0209 at the jump gives +25.09 dB, ×0.1905 +23.46 dB, ×0.5 → ×1
// +19.08 dB, the fault "nan" filter 0.5 / (1 − 0.5 z⁻¹) after a ×0.1905 step +17.54 dB, ×0.5 →
// ×1.3 +20.91 dB, ×0.5 → ×−0.5 +31.25 dB, and the block fault's 0.01 spikes every 64 samples
// mask its step: +9.6 dB, below the 12 dB limit).
namespace
{
using trelka::plugin::CheckStatus;

// A detail starting with '^' is a regular expression; any other is the exact text.
struct Expected
{
    CheckStatus status;
    const char* name;
    std::string detail;
};

void expectLine (const trelka::plugin::CheckLine& line, const Expected& expected, const juce::String& where)
{
    EXPECT_EQ (static_cast<int> (line.status), static_cast<int> (expected.status)) << where << ": " << line.detail;
    EXPECT_EQ (line.name, juce::String (expected.name)) << where;
    const auto& detail = expected.detail;
    if (detail.rfind ("^", 0) == 0)
        EXPECT_TRUE (std::regex_match (line.detail.toStdString(), std::regex (detail))) << where << ": " << line.detail;
    else
        EXPECT_EQ (line.detail.toStdString(), detail) << where;
}

// Runs the checks on a fresh load of the plug-in and holds one of its lines to what is expected.
void expectCheck (const char* plugin, size_t line, const Expected& expected, const juce::String& where)
{
    trelka::test::InspectorBench bench;
    ASSERT_TRUE (bench.load (plugin));
    const auto result = bench.run (0);
    ASSERT_NE (result, nullptr) << plugin << ": " << bench.error;
    ASSERT_EQ (result->lines.size(), 11u) << plugin << ": " << result->error;
    expectLine (result->lines[line], expected, where);
}

const Expected noNaN { CheckStatus::passed, "No NaN or infinity in the output", "" };
const Expected bitForBit { CheckStatus::passed, "Deterministic", "two instances give the same output, bit for bit" };
const Expected anyBlock { CheckStatus::passed, "Independent of the block size", "blocks of 1 to 1024 samples: the same, bit for bit" };
const Expected sameState { CheckStatus::passed, "State round trip", "the saved state gives the same sound, and saves back the same" };
const Expected sameOffline { CheckStatus::passed, "Offline renders the same as real time", "" };
const Expected noLatency { CheckStatus::passed, "Latency as reported", "0 samples reported, 0 measured" };
const Expected recovers { CheckStatus::passed, "Recovers from a NaN at its input", "clean again a second after a NaN and after an infinity" };
const Expected staysNaN { CheckStatus::failed, "Recovers from a NaN at its input",
                          "still NaN or infinite a second after a NaN at its input: it must be reloaded" };
// Without memory the tiny signal is watched for its quarter second and a second of silence.
const Expected noDenormals { CheckStatus::passed, "Denormals", "none out within 1.2 s, and no slower" };
const Expected gainSmooth { CheckStatus::passed, "Smooth parameters", "1 parameter jumps without a click" };
const Expected faultGainClicks { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +23 dB" };
const Expected noBypass { CheckStatus::notApplicable, "Click-free bypass", "no bypass parameter of its own" };
// A gain the plug-in never reads: its jump is no evidence either way.
const Expected gainInert { CheckStatus::notApplicable, "Smooth parameters",
                           "no parameter changes the 997 Hz sine at these settings: 1 parameter jumped" };

Expected changes (const char* detail) { return { CheckStatus::information, "Changes the sound at these settings", detail }; }
Expected transparent (const char* detail) { return { CheckStatus::information, "Transparent at these settings", detail }; }
Expected notCompared (const char* name)
{
    return { CheckStatus::notApplicable, name, "not compared: two fresh instances differ: state left uninitialised, random, or time-dependent" };
}
Expected freshDiffer (const char* level)
{
    return { CheckStatus::failed, "Deterministic",
             std::string ("^two fresh instances differ by up to ") + level
                 + " dBFS, \\d+\\.\\d dB (over|under) the output's peak: state left uninitialised, random, or time-dependent$" };
}

struct Row
{
    const char* plugin;
    float slotGain; // slot A's gain, normalised, set before the checks; below 0: left alone
    std::array<Expected, 11> lines;
};

const Row rows[] = {
    { "builtin:delay:64", -1.0f,
      { noNaN, transparent ("the input, bit for bit, 64 samples later"), bitForBit, anyBlock, sameState, sameOffline,
        { CheckStatus::passed, "Latency as reported", "64 samples reported, 64 measured" }, recovers, noDenormals,
        { CheckStatus::notApplicable, "Smooth parameters", "no automatable parameter" }, noBypass } },
    { "builtin:gain:0", -1.0f,
      { noNaN, transparent ("the input, bit for bit, 0 samples later"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency, recovers, noDenormals,
        { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +25 dB" }, noBypass } },
    { "builtin:fault:block", -1.0f,
      { noNaN, changes ("differs from the input by up to -40.0 dBFS, 28.3 dB under the output's peak"), bitForBit,
        { CheckStatus::failed, "Independent of the block size", "blocks of 1 to 1024 samples change the output by up to -40.0 dBFS, 28.3 dB under the output's peak" },
        sameState, sameOffline, noLatency, recovers, noDenormals, gainSmooth, noBypass } },
    { "builtin:fault:denormal", -1.0f,
      { noNaN, changes ("^differs from the input by up to -1[12]\\.\\d dBFS, \\d+\\.\\d dB (over|under) the output's peak$"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency, staysNaN,
        { CheckStatus::toKnow, "Denormals", "^\\d+ denormal samples come out as a tiny signal fades within 1\\.2 s$" },
        gainInert, noBypass } },
    { "builtin:fault:bypass", -1.0f,
      { noNaN, changes ("differs from the input by up to -18.1 dBFS, level with the output's peak"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency, recovers, noDenormals, gainInert,
        { CheckStatus::failed, "Click-free bypass", "its bypass clicks: +19 dB" } } },
    { "builtin:fault:random", -1.0f,
      { noNaN, changes ("differs from the input by up to -66.0 dBFS, 54.0 dB under the output's peak"),
        // Two independent ±0.0005 noises differ by up to 0.001 (-60 dB); the largest of 192000
        // differences falls short of it by more than 0.05 dB about once in 550 runs.
        freshDiffer ("-60\\.[01]"),
        // Two fresh instances already differ, so its block sizes, saved state and offline
        // rendering cannot be told apart from that and are not judged.
        notCompared ("Independent of the block size"), notCompared ("State round trip"),
        notCompared ("Offline renders the same as real time"),
        noLatency, recovers, noDenormals,
        // ±0.0005 of noise roughens the undisturbed sine's bends by up to 0.002 against 0.0043.
        { CheckStatus::failed, "Smooth parameters", "^1 of 1 clicks when it jumps: Gain \\+(19|2[0-3]) dB$" }, noBypass } },
    { "builtin:fault:offline", -1.0f,
      // Half its gain offline at every sample: the same sound at the wrong level, no higher quality.
      { noNaN, transparent ("the input, bit for bit, 0 samples later"), bitForBit, anyBlock, sameState,
        { CheckStatus::failed, "Offline renders differently", "6.0 dB quieter at every sample: a level fault, not a higher quality" },
        noLatency, recovers, noDenormals, faultGainClicks, noBypass } },
    { "builtin:fault:nan", -1.0f,
      { noNaN, changes ("^differs from the input by up to -1[23]\\.\\d dBFS, \\d+\\.\\d dB (over|under) the output's peak$"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency, staysNaN,
        // Its output halves every sample once the input stops: 24 of them per channel fall
        // between the smallest normal float (2^-126) and the smallest denormal (2^-149).
        { CheckStatus::toKnow, "Denormals", "48 denormal samples come out as a tiny signal fades within 1.2 s" },
        { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +18 dB" }, noBypass } },
    { "builtin:fault:latency", -1.0f,
      { noNaN, changes ("^differs from the input by up to -6\\.[01] dBFS, \\d+\\.\\d dB (over|under) the output's peak$"), bitForBit, anyBlock, sameState, sameOffline,
        { CheckStatus::failed, "Latency as reported",
          "100 samples reported, but the sound comes after 0 samples (0.0 ms): the DAW will put it 100 samples early" },
        recovers, noDenormals,
        // The click is looked for where the sound comes out (at once, as measured), not 100
        // samples after the jump as reported: its gain jumps unsmoothed.
        faultGainClicks, noBypass } },
    // Its saved state is empty, so only settings away from the defaults show the fault: slot A's
    // gain at -6 dB (normalised 0.5) reaches instances 0, 1 and 3, and instance 2 plays 0 dB.
    { "builtin:fault:state", 0.5f,
      { noNaN, changes ("differs from the input by up to -18.1 dBFS, level with the output's peak"), bitForBit, anyBlock,
        { CheckStatus::failed, "State round trip", "the saved state sounds different by up to -18.1 dBFS, 6.0 dB under the output's peak" },
        sameOffline, noLatency, recovers, noDenormals, faultGainClicks, noBypass } },
};

// The time ratio is the machine's: a busy machine can make any plug-in look slower once.
bool slowedByTheMachine (const trelka::plugin::CheckLine& line)
{
    return line.status == CheckStatus::failed
           && std::regex_match (line.detail.toStdString(), std::regex ("^a tiny input makes it \\d+\\.\\d times slower(, and .*)?$"));
}

// Loads the row's plug-in into slot A, runs the checks and compares all eleven lines.
void expectRow (const Row& row)
{
    trelka::test::InspectorBench bench;
    ASSERT_TRUE (bench.load (row.plugin));
    if (row.slotGain >= 0.0f)
        bench.processor.getSlot (0).getInstance()->getParameters()[0]->setValue (row.slotGain);

    const auto result = bench.run (0);
    ASSERT_NE (result, nullptr) << row.plugin << ": " << bench.error;
    EXPECT_TRUE (result->error.isEmpty()) << result->error;
    ASSERT_EQ (result->lines.size(), 11u) << row.plugin;
    for (size_t i = 0; i < 11; ++i)
    {
        const auto where = juce::String (row.plugin) + " line " + juce::String (static_cast<int> (i + 1));
        if (i == 8 && slowedByTheMachine (result->lines[i]))
            continue;
        expectLine (result->lines[i], row.lines[i], where);
    }
}

TEST (PluginChecks, EveryLineOfTheReferencesReadsAsTheFaultTheyCarry)
{
    for (const auto& row : rows)
        expectRow (row);
}

// Habits of real plug-ins, in test plug-ins that keep their faults through release and prepare.
// The click levels are those of the stepped 997 Hz sine on the ideal signals (as above): a gain
// step of ×1 → ×0.2 gives +23.36 dB; the same step before the low-pass 0.5 / (1 − 0.5 z⁻¹)
// +17.44 dB; an instant bypass from that low-pass to the input +17.90 dB, from the feedback delay
// (1000 samples, ×0.5) to the input +27.20 dB, and from the silence of a 1.5 s delay to the
// input +25.19 dB.
const Row habits[] = {
    // Its echoes stay in an instance through a new preparation: only a fresh instance renders
    // the block sizes as instance 0 rendered its noise. They also keep the NaN for ever; the
    // loud noise's echoes (0.25 × 2^-60 after the tiny signal) stay far above the denormals.
    { "vst3:TrelkaTestFeedbackDelay", -1.0f,
      { noNaN, changes ("^differs from the input by up to -1[2-7]\\.\\d dBFS, \\d+\\.\\d dB (over|under) the output's peak$"), bitForBit, anyBlock, sameState, sameOffline,
        // Its echoes fall 6 dB each 1000 samples: 60 dB under its tail's loudest in ten of them,
        // 0.208 s, and the 297 dB down to the smallest denormal in 4.95 times that: watched
        // (1024 samples of two blocks) 0.021 + 1.03 s and the 0.25 s of its fade, 1.3 s.
        noLatency, staysNaN, { CheckStatus::passed, "Denormals", "none out within 1.3 s, and no slower" }, gainSmooth,
        { CheckStatus::failed, "Click-free bypass", "its bypass clicks: +27 dB" } } },
    // NaN for ever after check 8; checks 9 to 11 run on an instance that never saw it, so its
    // unsmoothed gain clicks at its real level (within 3 dB of 17.44) and its 24 denormal
    // outputs a channel show as for the reference "nan" filter.
    { "vst3:TrelkaTestPoisonedFilter", -1.0f,
      { noNaN, changes ("^differs from the input by up to -1[2-7]\\.\\d dBFS, \\d+\\.\\d dB (over|under) the output's peak$"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency, staysNaN,
        { CheckStatus::toKnow, "Denormals", "48 denormal samples come out as a tiny signal fades within 1.2 s" },
        { CheckStatus::failed, "Smooth parameters", "^1 of 1 clicks when it jumps: Gain \\+(1[5-9]|20) dB$" },
        { CheckStatus::failed, "Click-free bypass", "its bypass clicks: +18 dB" } } },
    // Finite but stuck at 65535 (+96.33 dB) against noise of ±0.25 (−12.04 dB) once it met the
    // infinity.
    { "vst3:TrelkaTestStuck", -1.0f,
      { noNaN, transparent ("the input, bit for bit, 0 samples later"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency,
        { CheckStatus::failed, "Recovers from a NaN at its input",
          "finite a second after an infinity at its input but stuck at 96.3 dBFS, against -12.0 dBFS on plain noise: it must be reloaded" },
        noDenormals, { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +23 dB" },
        // Its output is its input: a bypass has nothing to change.
        { CheckStatus::passed, "Click-free bypass", "its output is its input at these settings: nothing to switch" } } },
    // The delay, unreported, 72000 samples without its dry signal: every check listens until its
    // answer has come and rung out. The NaN comes out that late, once, and a second after it the
    // output is clean noise. Its gain jumps unsmoothed in front of the delay: the click comes out
    // with the answer. Its bypass (JUCE's) jumps, once the answer has come, from the sine 1.5 s
    // late (1495.5 cycles: inverted) to the sine: a step of 2 × 0.0773 against bends of 0.00426,
    // +31.2 dB.
    { "vst3:TrelkaTestLongDelay", -1.0f,
      { noNaN, changes ("the input alone, 72000 samples (1.500 s) later than its latency: a delay without its dry signal"),
        bitForBit, anyBlock, sameState, sameOffline,
        { CheckStatus::toKnow, "Latency as reported",
          "0 samples reported, its answer comes 72000 samples (1.500 s) later, with nothing before it: an effect delay without its dry signal, not a latency" },
        recovers, { CheckStatus::passed, "Denormals", "^none out within \\d+\\.\\d s, and no slower$" },
        { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +23 dB" },
        { CheckStatus::failed, "Click-free bypass", "its bypass clicks: +31 dB" } } },
    // An effect delay of 1 s whose gain jumps unsmoothed: the click comes out a second after the
    // jump, and is heard there. Its bypass jumps from the sine a second late to the sine, which
    // at 997 Hz would be the same wave: the sine is played at 997.5 Hz, half a cycle over, where
    // the jump (1147.125 cycles in) meets it at 0.707 of its peak: the gain's step of 0.8 ×
    // 0.177 against bends of 0.25 (2π 997.5 / 48000)² = 0.00427, +30.4 dB, and the bypass's of
    // 2 × 0.177 from the sine's inverse, +38.4 dB.
    { "vst3:TrelkaTestDelay1s", -1.0f,
      { noNaN, changes ("the input alone, 48000 samples (1.000 s) later than its latency: a delay without its dry signal"),
        bitForBit, anyBlock, sameState, sameOffline,
        { CheckStatus::toKnow, "Latency as reported",
          "0 samples reported, its answer comes 48000 samples (1.000 s) later, with nothing before it: an effect delay without its dry signal, not a latency" },
        recovers, { CheckStatus::passed, "Denormals", "^none out within \\d+\\.\\d s, and no slower$" },
        { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +31 dB" },
        { CheckStatus::failed, "Click-free bypass", "its bypass clicks: +38 dB" } } },
    // A tempo delay's whole note at 120 bpm: 96000 samples, no dry signal. Before, eight checks
    // heard nothing of plain noise in 2 s and recovery took the noise coming back on time for a
    // plug-in stuck. Every check now hears it: the answer to 2 s of noise, the NaN and the
    // infinity each 2 s late and gone a second after, the gain's click 2 s after its jump. Its
    // bypass jumps from the sine 2 s late to the sine: at 997 Hz 1994 cycles, the same wave, so
    // the sine is played at 997.25 Hz (1994.5 cycles), which the jump meets at 0.52 of its peak:
    // the gain's step +27.7 dB, the bypass's +35.7 dB.
    { "vst3:TrelkaTestDelay2s", -1.0f,
      { noNaN, changes ("the input alone, 96000 samples (2.000 s) later than its latency: a delay without its dry signal"),
        bitForBit, anyBlock, sameState, sameOffline,
        { CheckStatus::toKnow, "Latency as reported",
          "0 samples reported, its answer comes 96000 samples (2.000 s) later, with nothing before it: an effect delay without its dry signal, not a latency" },
        recovers, { CheckStatus::passed, "Denormals", "^none out within \\d+\\.\\d s, and no slower$" },
        { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +28 dB" },
        { CheckStatus::failed, "Click-free bypass", "its bypass clicks: +36 dB" } } },
    // A compressor whose envelope stays through every reset: deterministic, and its instances,
    // each with its preparation as its only history, agree bit for bit on every comparison. Its
    // 4:1 above -20 dBFS keeps noise of ±0.25 within 18.1 dB of itself; its gain jumps unsmoothed.
    // Its NaN and infinity are read once its release has passed, as learned (about 3 s).
    { "vst3:TrelkaTestEnvelope", -1.0f,
      { noNaN, changes ("differs from the input by up to -18.1 dBFS, 0.1 dB under the output's peak"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency, { CheckStatus::passed, "Recovers from a NaN at its input", "^clean again \\d\\.\\d s after a NaN and after an infinity$" },
        noDenormals, { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +23 dB" },
        { CheckStatus::failed, "Click-free bypass", "its bypass clicks: +19 dB" } } },
    // ±0.0005 from one generator for all instances: instance 1 draws where instance 0 stopped.
    { "vst3:TrelkaTestSharedNoise", -1.0f,
      { noNaN, changes ("differs from the input by up to -66.0 dBFS, 54.0 dB under the output's peak"),
        freshDiffer ("-60\\.[01]"),
        notCompared ("Independent of the block size"), notCompared ("State round trip"),
        notCompared ("Offline renders the same as real time"), noLatency, recovers, noDenormals,
        // The noise roughens the undisturbed sine's bends by up to 0.002 against 0.0043.
        { CheckStatus::failed, "Smooth parameters", "^1 of 1 clicks when it jumps: Gain \\+(19|2[0-3]) dB$" },
        { CheckStatus::passed, "Click-free bypass", "" } } },
};

TEST (PluginChecks, HabitsOfRealPlugInsGetTheVerdictsTheyDeserve)
{
    for (const auto& row : habits)
        expectRow (row);
}

// No verdict without evidence: a check whose output holds no signal from the plug-in (its peak
// silent or more than 100 dB below the input's) has nothing to judge and says what was missing,
// while a quiet plug-in at -60 dB is judged as any other.
const char* const silentOnNoise = "no signal came out of plain noise (an instrument needs notes)";
Expected unheard (const char* name) { return { CheckStatus::toKnow, name, silentOnNoise }; }
Expected unheardEffect (const char* name) { return { CheckStatus::toKnow, name, "no signal came out of plain noise" }; }

const Row silences[] = {
    // An instrument without notes: zeros whatever comes in, its bypass (JUCE's, which passes
    // the input it has not got) too. The transparency line says it is silent, not how far
    // silence lies from the noise; the parameter and bypass checks play a sine, and say so.
    { "vst3:TrelkaTestSilent", -1.0f,
      { unheard ("No NaN or infinity in the output"), changes (silentOnNoise),
        unheard ("Deterministic"), unheard ("Independent of the block size"), unheard ("State round trip"),
        unheard ("Offline renders the same as real time"),
        { CheckStatus::toKnow, "Latency as reported", "0 samples reported, but nothing clear arrived within the measurement" },
        unheard ("Recovers from a NaN at its input"), unheard ("Denormals"),
        { CheckStatus::toKnow, "Smooth parameters",
          "no signal came out of the 997 Hz sine around the jumps, so no click could show (an instrument needs notes)" },
        { CheckStatus::toKnow, "Click-free bypass",
          "no signal came out of the 997 Hz sine around the switch, so no click could show (an instrument needs notes)" } } },
    // An effect turned down to nothing is no instrument: no word of notes. Its gain (×0 to ×0.4,
    // unsmoothed) jumps from silence; its bypass (JUCE's) from silence to the input.
    { "vst3:TrelkaTestGain", 0.0f,
      { unheardEffect ("No NaN or infinity in the output"), changes ("no signal came out of plain noise"),
        unheardEffect ("Deterministic"), unheardEffect ("Independent of the block size"), unheardEffect ("State round trip"),
        unheardEffect ("Offline renders the same as real time"),
        { CheckStatus::toKnow, "Latency as reported", "64 samples reported, but nothing clear arrived within the measurement" },
        unheardEffect ("Recovers from a NaN at its input"), unheardEffect ("Denormals"),
        { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +25 dB" },
        { CheckStatus::passed, "Click-free bypass", "" } } },
    // ×0.001 with a smoothed gain: every line as for a loud plug-in. Noise minus a thousandth of
    // itself differs by up to 0.24975 (-12.05 dB); of the tiny noise's 24000 samples a channel,
    // those within ±1.2e-35 come out below the smallest normal float (one, for seed 14); JUCE's
    // bypass jumps from ×0.001 to ×1.
    { "vst3:TrelkaTestQuiet", -1.0f,
      { noNaN, changes ("^differs from the input by up to -12\\.[01] dBFS, \\d+\\.\\d dB (over|under) the output's peak$"), bitForBit, anyBlock, sameState, sameOffline,
        noLatency, recovers, { CheckStatus::toKnow, "Denormals", "1 denormal sample comes out as a tiny signal fades within 1.2 s" },
        gainSmooth,
        { CheckStatus::failed, "Click-free bypass", "^its bypass clicks: \\+\\d+ dB$" } } },
};

TEST (PluginChecks, WithoutSignalFromThePlugInNoCheckPasses)
{
    for (const auto& row : silences)
        expectRow (row);
}

// The long delay's response, measured as the twins measure: the default long sweep records its
// tail until the answer, 1.5 s late, has come and gone, and finds the delay.
TEST (PluginChecks, TheLongDelaysResponseIsWaitedForAndShowsItsDelay)
{
    trelka::test::InspectorBench bench;
    ASSERT_TRUE (bench.load ("vst3:TrelkaTestLongDelay"));
    auto& slot = TestAccess::slot (bench.processor, 0);
    trelka::plugin::InstanceDevice device (*slot.getInstance(), slot.getLayout(), 48000.0, 512);
    const auto response = trelka::measureFrequencyResponse (device, trelka::SweepSettings(), 0);
    EXPECT_EQ (response.measuredLatency, 72000);
    EXPECT_EQ (response.note, juce::String());
    for (const auto db : response.magnitudeDb)
        EXPECT_NEAR (db, 0.0, 0.01);
}

// A slow smoother in float ignoring the gain: noise around 1e-30 leaves it near 1.3e-32, which
// takes about 13800 samples of the second of silence to fall below 2^-126 (×0.999 a sample);
// from there it stays denormal (0.999 of a small denormal rounds back to itself) to the end.
TEST (PluginChecks, TheDenormalFaultPutsOutDenormalsAsItsTinySignalFades)
{
    trelka::test::InspectorBench bench;
    ASSERT_TRUE (bench.load ("builtin:fault:denormal"));
    const auto result = bench.run (0);
    ASSERT_NE (result, nullptr);
    const auto& line = result->lines.at (8);
    EXPECT_EQ (line.name, "Denormals");
    if (line.status == CheckStatus::failed)
        EXPECT_TRUE (slowedByTheMachine (line)) << line.detail;
    else
        EXPECT_EQ (line.status, CheckStatus::toKnow) << line.detail;
    std::smatch found;
    const auto detail = line.detail.toStdString();
    ASSERT_TRUE (std::regex_search (detail, found, std::regex ("(\\d+) denormal samples come out as a tiny signal fades within 1\\.2 s$")))
        << detail;
    const auto count = std::stoi (found[1]);
    EXPECT_GT (count, 2 * (48000 - 20000)) << line.detail;
    EXPECT_LE (count, 2 * 48000) << line.detail;
}

struct Vst3Case
{
    const char* plugin;
    size_t line;
    Expected expected;
};

TEST (PluginChecks, TheTestPluginsShowWhatNoReferenceCan)
{
    const Vst3Case cases[] = {
        { "vst3:TrelkaTestNaN", 0, { CheckStatus::failed, "No NaN or infinity in the output", "NaN or infinity on plain noise" } },
        { "vst3:TrelkaTestHiddenDelay", 1, changes ("^differs from the input by up to -6\\.[01] dBFS, \\d+\\.\\d dB (over|under) the output's peak$") },
        { "vst3:TrelkaTestHiddenDelay", 6, { CheckStatus::toKnow, "Latency as reported",
                                             "0 samples reported, its peak comes after 64 samples (1.3 ms): a delay in its own sound (a filter's, an early reflection's), or a latency not reported" } },
        { "vst3:TrelkaTestGain", 6, { CheckStatus::passed, "Latency as reported", "64 samples reported, 64 measured" } },
        // Its gain glides; its three-way mode jumps from normal to inverted.
        { "vst3:TrelkaTestSmooth", 9, { CheckStatus::failed, "Smooth parameters", "1 of 2 clicks when it jumps: Mode (a switch) +31 dB" } },
        { "vst3:TrelkaTestCrossfade", 10, { CheckStatus::passed, "Click-free bypass", "" } },
        // 12000 samples of latency: the click comes out 250 ms after the jump, past the end of a
        // sine cut at 300 ms, and is still found.
        { "vst3:TrelkaTestLongLatency", 9, { CheckStatus::failed, "Smooth parameters", "1 of 1 clicks when it jumps: Gain +21 dB" } },
        // 1e31 added to every sample: 20 log10 1e31 = 620 dB over full scale, finite.
        { "vst3:TrelkaTestExplode", 0,
          { CheckStatus::failed, "No NaN or infinity in the output", "finite, but 620.0 dB over full scale on plain noise: its output explodes" } },
        // Each sample with a denormal in its feedback costs 2000 multiplications more (more under a
        // sanitizer): many times what the loud twin costs, whatever else the machine does.
        { "vst3:TrelkaTestSlowDenormalPath", 8,
          { CheckStatus::failed, "Denormals",
            "^a tiny input makes it \\d+\\.\\d times slower, and \\d+ denormal samples come out as a tiny signal fades within 5\\.0 s$" } },
        // Its delay time (0.6 to 0.36 s) moves only when its 0.6 s line comes round, up to 0.6 s
        // after the jump: the echo, half the mix, steps from the sine 0.6 s late to the sine 0.36 s
        // late (239.28 cycles apart), found wherever it comes.
        { "vst3:TrelkaTestLateDelay", 9,
          { CheckStatus::failed, "Smooth parameters", "^1 of 2 clicks when it jumps: Delay \\+(1[5-9]|[23]\\d) dB 0\\.[0-6]\\d s after the jump$" } },
        // Its plain delay time jumps from 1 s to 0.6 s when its line comes round: 0.4 s shorter,
        // whole cycles of a sine at a multiple of 2.5 Hz, so a test sine chosen for the 1 s delay
        // alone (997.5 Hz) comes out as it was. The sine must show the change of delay as well.
        { "vst3:TrelkaTestPlainDelay", 9,
          { CheckStatus::failed, "Smooth parameters", "^1 of 2 clicks when it jumps: Delay \\+\\d+ dB 0\\.\\d\\d s after the jump$" } },
        // Fresh instances that differ by their own dither, at -90 dBFS (78 dB under the output's
        // peak of -12 dBFS): not deterministic, and each comparison is judged against that
        // difference, which two draws of the dither reach within a fraction of a decibel.
        { "vst3:TrelkaTestDither", 2, freshDiffer ("-90\\.[01]") },
        { "vst3:TrelkaTestDither", 3, { CheckStatus::passed, "Independent of the block size",
                                     "^blocks of 1 to 1024 samples: differ by up to -(89\\.9|90\\.[01]) dBFS, 7[78]\\.\\d dB under the output's peak, "
                                     "within twice the -(89\\.9|90\\.[01]) dBFS by which two fresh instances differ$" } },
        { "vst3:TrelkaTestDither", 4, { CheckStatus::passed, "State round trip",
                                     "^the saved state gives the same sound within twice the -(89\\.9|90\\.[01]) dBFS by which two fresh instances differ "
                                     "\\(up to -(89\\.9|90\\.[01]) dBFS\\), and saves back the same$" } },
        { "vst3:TrelkaTestDither", 5, { CheckStatus::passed, "Offline renders the same as real time",
                                     "^differs by up to -(89\\.9|90\\.[01]) dBFS, 7[78]\\.\\d dB under the output's peak, within twice the -(89\\.9|90\\.[01]) dBFS "
                                     "by which two fresh instances differ$" } },
        // The same dither with half the gain offline: a difference far above the dither's is
        // evidence (0.125 of noise at ±0.25 under its own peak, 20 log10 0.125 = -18.1 dBFS).
        { "vst3:TrelkaTestDitherOffline", 5,
          { CheckStatus::toKnow, "Offline renders differently",
            "^by up to -18\\.[01] dBFS, 6\\.0 dB under the output's peak, more than twice the -(89\\.9|90\\.[01]) dBFS by which two fresh "
            "instances differ \\(often a higher quality on purpose\\)$" } },
        // A bypass it never reads, and a program that changes nothing: named, not counted.
        { "vst3:TrelkaTestDeafBypass", 9,
          { CheckStatus::passed, "Smooth parameters", "1 parameter jumps without a click; Program changes nothing at these settings" } },
        { "vst3:TrelkaTestDeafBypass", 10,
          { CheckStatus::failed, "Click-free bypass", "its bypass does nothing: the output after the switch is the output before it" } },
        // A ring modulator: a 997 Hz sine comes out at 3 Hz and 1997 Hz, none of it at 997 Hz,
        // and the peak of a sweep's answer is no delay.
        { "vst3:TrelkaTestRingMod", 6,
          { CheckStatus::toKnow, "Latency as reported",
            "0 samples reported, but no latency can be read from a sweep: of a 997 Hz sine, 0 % of the power comes out at 997 Hz, "
            "so it is not linear and time-invariant" } },
        // A plain delay stays a delay with its latency read.
        { "vst3:TrelkaTestHiddenDelay", 6, { CheckStatus::toKnow, "Latency as reported",
                                             "0 samples reported, its peak comes after 64 samples (1.3 ms): a delay in its own sound (a filter's, an early reflection's), or a latency not reported" } },
        // Programs that change nothing: their switch is left out of the jumps, and said where it
        // is the only parameter a host can move.
        { "vst3:TrelkaTestPrograms", 9, gainSmooth },
        { "vst3:TrelkaTestOneProgram", 9, gainSmooth },
        { "vst3:TrelkaTestProgramOnly", 9,
          { CheckStatus::notApplicable, "Smooth parameters",
            "no automatable parameter but Program, which switches its programs: a program switch is no test of smoothing" } },
        // A gate its side-chain opens: silent on noise alone, and the checks say why.
        { "vst3:TrelkaTestKeyed", 2,
          { CheckStatus::toKnow, "Deterministic", "no signal came out of plain noise (its side-chain input was given no signal)" } },
        { "vst3:TrelkaTestKeyed", 9,
          { CheckStatus::toKnow, "Smooth parameters",
            "no signal came out of the 997 Hz sine around the jumps, so no click could show (its side-chain input was given no signal)" } },
    };

    for (const auto& c : cases)
        expectCheck (c.plugin, c.line, c.expected, juce::String (c.plugin) + " line " + juce::String (static_cast<int> (c.line + 1)));
}

// Faults that only listening long enough, hearing the copies against the slot, naming NaN, and
// deciding where the evidence decides can show; each plug-in is checked once for its lines.
struct MemoryCase
{
    const char* plugin;
    float slotGain; // slot A's gain, normalised, set before the checks; below 0: left alone
    size_t line;
    Expected expected;
};

TEST (PluginChecks, LateAnswersCopiesNaNAndDecidableFaultsGetTheRightVerdict)
{
    const MemoryCase cases[] = {
        // Its gain moved to 0.5066 (normalised 0.2533) in the slot; its state gives the parameter
        // back but the sound its default, ×1: copies play 20 log10 (1 / 0.5066) = 5.9 dB louder
        // than the slot, and say so where they are measured.
        { "vst3:TrelkaTestStateLost", 0.2533f, 1,
          transparent ("the input, bit for bit, 0 samples later (measured at its restored settings, not the slot's)") },
        { "vst3:TrelkaTestStateLost", 0.2533f, 4,
          { CheckStatus::failed, "State round trip",
            "the saved state does not restore what it plays: a copy given it plays 5.9 dB louder" } },
        // At its defaults the state holds what it plays: nothing to tell.
        { "vst3:TrelkaTestStateLost", -1.0f, 4, sameState },
        // NaN wherever the noise is below -0.2 (a tenth of the samples), the same samples in both
        // instances: a count, not 180 dB, and no difference between them.
        { "vst3:TrelkaTestNaN", -1.0f, 1,
          changes ("^NaN or infinity where the input is finite, at 19\\d\\d\\d samples; elsewhere the input, bit for bit$") },
        { "vst3:TrelkaTestNaN", -1.0f, 2, bitForBit },
        // A state taken from whatever the last instance left behind: instances prepared before
        // and after a render differ, so no comparison is blamed on the block size, the state or
        // offline rendering; the instances themselves are.
        { "vst3:TrelkaTestUninitialised", -1.0f, 2, freshDiffer ("-?\\d+\\.\\d") },
        { "vst3:TrelkaTestUninitialised", -1.0f, 3, notCompared ("Independent of the block size") },
        { "vst3:TrelkaTestUninitialised", -1.0f, 4, notCompared ("State round trip") },
        { "vst3:TrelkaTestUninitialised", -1.0f, 5, notCompared ("Offline renders the same as real time") },
        // Plain noise through its compressor (4:1 above -20 dBFS) peaks at -18.1 dBFS; once an
        // infinity has come in, its envelope stays infinite and it puts out nothing, read after
        // its release (about 3 s) has passed.
        { "vst3:TrelkaTestInfinityMute", -1.0f, 7,
          { CheckStatus::failed, "Recovers from a NaN at its input",
            "^silent \\d\\.\\d s after an infinity at its input, where plain noise comes through at -18\\.[01] dBFS: muted for good, it must be reloaded$" } },
        // Its gain glides in over the first block after every preparation and its reverb keeps its
        // tail through one: the varied blocks follow a first block as long as instance 0's, and
        // fresh instances start from rest, so blocks of any size give one sound, at its own gain
        // and at one the copies are given (where its glide's float steps leave its gain a
        // rounding apart from one block size to another: more than 100 dB down).
        { "vst3:TrelkaTestGlideReverb", -1.0f, 3, anyBlock },
        { "vst3:TrelkaTestGlideReverb", 0.3f, 3,
          { CheckStatus::passed, "Independent of the block size",
            "^blocks of 1 to 1024 samples: (the same, bit for bit|the same within the arithmetic|differ by up to -1[0-9]{2}\\.\\d dBFS, \\d+\\.\\d dB under the output's peak)$" } },
        // ×0.125 offline at every sample: 20 log10 0.125 = -18.06 dB.
        { "vst3:TrelkaTestQuietOffline", -1.0f, 5,
          { CheckStatus::failed, "Offline renders differently", "18.1 dB quieter at every sample: a level fault, not a higher quality" } },
    };

    juce::String checked;
    float checkedGain = 0.0f;
    std::shared_ptr<const trelka::plugin::Inspection> result;
    for (const auto& c : cases)
    {
        const auto where = juce::String (c.plugin) + " line " + juce::String (static_cast<int> (c.line + 1));
        if (checked != c.plugin || checkedGain != c.slotGain)
        {
            trelka::test::InspectorBench bench;
            ASSERT_TRUE (bench.load (c.plugin));
            if (c.slotGain >= 0.0f)
                bench.processor.getSlot (0).getInstance()->getParameters()[0]->setValue (c.slotGain);
            result = bench.run (0);
            checked = c.plugin;
            checkedGain = c.slotGain;
        }
        ASSERT_NE (result, nullptr) << where;
        ASSERT_EQ (result->lines.size(), 11u) << where << ": " << result->error;
        expectLine (result->lines[c.line], c.expected, where);
    }
}

// A float feedback y = x + 0.99985 y, scaled by 0.00015: the tiny noise (1e-30) leaves an echo
// near 5e-33 that falls 62.5 dB a second (20 log10 0.99985 × 48000; 60 dB in 0.96 s) and reaches
// the smallest normal float (1.2e-38, 112 dB lower) about 1.8 s after the noise stops, past the
// second the check used to watch. Watched for the fall of 297 dB at its rate, the denormals come
// out; computing them may also slow it down.
TEST (PluginChecks, DenormalsOfASlowFeedbackAreWatchedForAsLongAsItRings)
{
    trelka::test::InspectorBench bench;
    ASSERT_TRUE (bench.load ("vst3:TrelkaTestSlowDenormals"));
    const auto result = bench.run (0);
    ASSERT_NE (result, nullptr);
    ASSERT_EQ (result->lines.size(), 11u) << result->error;
    const auto& line = result->lines[8];
    EXPECT_NE (line.status, CheckStatus::passed) << line.detail;
    std::smatch found;
    const auto detail = line.detail.toStdString();
    ASSERT_TRUE (std::regex_search (detail, found, std::regex ("(\\d+) denormal samples come out as a tiny signal fades within (\\d+\\.\\d) s$")))
        << detail;
    EXPECT_GT (std::stoi (found[1]), 1000) << detail;
    EXPECT_GT (std::stod (found[2]), 2.5) << detail;
}

// Busy threads that pause at random, more of them than the machine has cores, for the life of
// the object: a machine loaded as a user's is while the checks run.
struct BusyMachine
{
    BusyMachine()
    {
        const auto count = static_cast<int> (std::thread::hardware_concurrency()) + 4;
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([this, i]
            {
                std::minstd_rand random (static_cast<unsigned> (i + 1));
                volatile double x = 1.0;
                while (! stop)
                {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (random() % 50);
                    while (std::chrono::steady_clock::now() < until)
                        x = x * 1.0000001 + 1.0e-9;
                    std::this_thread::sleep_for (std::chrono::milliseconds (random() % 30));
                }
            });
    }
    ~BusyMachine()
    {
        stop = true;
        for (auto& thread : threads)
            thread.join();
    }
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

// The denormal check times the tiny signal beside its loud twin in the job thread's own
// processor time: a machine busy beyond its cores neither makes a plain gain slower nor hides
// the slow path of denormal numbers, and no ratio the timing cannot tell from 1 is written.
TEST (PluginChecks, ALoadedMachineCannotMakeTheDenormalVerdict)
{
    const BusyMachine busy;
    const Vst3Case cases[] = {
        { "vst3:TrelkaTestGain", 8, { CheckStatus::passed, "Denormals", "none out within 1.2 s, and no slower" } },
        { "vst3:TrelkaTestSlowDenormalPath", 8,
          { CheckStatus::failed, "Denormals",
            "^a tiny input makes it \\d+\\.\\d times slower, and \\d+ denormal samples come out as a tiny signal fades within 5\\.0 s$" } },
    };
    for (int run = 0; run < 2; ++run)
        for (const auto& c : cases)
            expectCheck (c.plugin, c.line, c.expected, juce::String (c.plugin) + " run " + juce::String (run));
}

// A state never initialised, taken from the last sample any instance put out: instances 0 and 1,
// prepared one after the other, agree, while the one for the block sizes, prepared after they
// played, does not. The first comparison to fail is made again on two fresh instances, the plain
// one of which differs from instance 0 in turn: the instances, not the block size, are at fault.
TEST (PluginChecks, AFailedComparisonIsMadeAgainBeforeItIsBlamed)
{
    trelka::test::InspectorBench bench;
    ASSERT_TRUE (bench.load ("inspected:leftover"));
    const auto allowedBefore = bench.fixtures->allowed;
    const auto result = bench.run (0);
    ASSERT_NE (result, nullptr);
    ASSERT_EQ (result->lines.size(), 11u) << result->error;
    expectLine (result->lines[2], freshDiffer ("-?\\d+\\.\\d"), "leftover line 3");
    expectLine (result->lines[3], notCompared ("Independent of the block size"), "leftover line 4");
    expectLine (result->lines[4], notCompared ("State round trip"), "leftover line 5");
    expectLine (result->lines[5], notCompared ("Offline renders the same as real time"), "leftover line 6");
    // The six of the start, and the plain fresh one of the second look at the block sizes, which
    // differs from instance 0 already: the second look needs no more.
    EXPECT_EQ (allowedBefore - bench.fixtures->allowed, trelka::plugin::checkInstances + 1);
}
} // namespace

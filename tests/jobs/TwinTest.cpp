/*
 * Tests Twin, which opens a second instance of the plug-in in a HostedSlot and measures that one
 * in jobs of its own. A test loads the slot, opens the twin on it, then pumps the message loop
 * while polling for a result whose id is above the last one seen. Under LIVE a change brings a
 * quick job and then a refined one, so many tests turn LIVE off before open and ask for each job.
 * The fixture's gates hold a job inside the plug-in while the test acts: close the gate before the
 * job starts, wait for entered, then clear closed and signal opened.
 */
#include "jobs/Twin.h"

#include "TwinFixture.h"
#include "tests/MessageLoop.h"
#include "tests/TestPluginBundle.h"
#include "processor/TestInstances.h"
#include "hosting/HostedSlot.h"
#include "hosting/ProgramAudio.h"
#include "references/ReferenceFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace
{
using trelka::plugin::HostedSlot;
using trelka::plugin::MeasurementKind;
using trelka::plugin::Twin;
using trelka::test::FixtureFormat;
using trelka::test::FixtureInstance;
using Clock = std::chrono::steady_clock;

// Given to both the slot and the twin, and the base of the sample counts below: ten seconds are
// 480000 samples.
constexpr double rate = 48000.0;
using trelka::test::generousWaitMs;
using trelka::test::pumpUntil;

// Uses the steady clock, so setting the system time during a run cannot stretch or cut a measured
// wait.
double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The twin's timer and the message-thread calls run while this thread pumps.
void pumpFor (int milliseconds)
{
    // Takes the whole time even when no message arrives, which is why the polling helpers call it
    // in short slices.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The response's magnitude at the analysed point nearest to `hz`.
double magnitudeAt (const trelka::FrequencyResponse& response, double hz)
{
    // Compares distances in log frequency, so ratios decide: seen from 1000 Hz, 500 and 2000 are
    // equally far, and on a tie the earlier point stays.
    size_t best = 0;
    for (size_t i = 0; i < response.freq.size(); ++i)
        if (std::abs (std::log (response.freq[i] / hz)) < std::abs (std::log (response.freq[best] / hz)))
            best = i;
    // An empty response gives NaN, which fails every EXPECT_NEAR, instead of an index out of
    // range.
    return response.freq.empty() ? std::nan ("") : response.magnitudeDb[best];
}

double decibels (double gain)
{
    // For amplitudes: 1.0 gives 0 dB, 0.5 about -6.02 dB.
    return 20.0 * std::log10 (gain);
}

// GoogleTest builds this anew for each test, so ids start again at 1, the gates are open and the
// list of instances is empty.
struct TwinBench : testing::Test
{
    TwinBench()
    {
        // The manager owns the formats; the raw pointer is kept to reach the gates, openAs and the
        // list of instances.
        formats.addFormat (fixtures = new FixtureFormat());
        formats.addFormat (new trelka::ReferenceFormat());
        formats.addFormat (new juce::VST3PluginFormat());
    }

    // The format name decides who opens the identifier, so "Reference" has to replace the
    // "Fixture" that describe fills in. A failed ASSERT ends this helper alone and the calling
    // test goes on, which is why the tests check open as well.
    void load (const juce::String& identifier, const juce::String& format = "Fixture")
    {
        auto description = FixtureFormat::describe (identifier);
        description.pluginFormatName = format;
        juce::String error;
        ASSERT_TRUE (slot.load (formats, description, {}, rate, 512, true, error)) << error;
    }

    bool open (Twin& which)
    {
        // Emptied first, so a message left by an earlier failure is not printed for this attempt.
        error.clear();
        return which.open (slot, formats, rate, 512, error);
    }

    // The next result after `afterId`, or null when none came within the time.
    std::shared_ptr<const Twin::Result> nextResult (int afterId, int timeoutMs = generousWaitMs)
    {
        // A result that is already there is returned without pumping. Otherwise the loop runs in 5
        // ms slices, because the twin needs its timer served on this thread to get anything
        // started.
        const auto start = Clock::now();
        while (millisecondsSince (start) < timeoutMs)
        {
            if (auto result = twin.getResult(); result != nullptr && result->id > afterId)
                return result;
            pumpFor (5);
        }
        return nullptr;
    }

    // Waits for the quick result and the refined one that follows under LIVE; returns the last id.
    int settle (int afterId = 0)
    {
        // Skips unrefined results until a refined one comes. Each wait has the full time-out to
        // itself, and -1 stands for none, so callers check that the returned id is above the one
        // they passed in.
        auto result = nextResult (afterId);
        while (result != nullptr && ! result->refined)
            result = nextResult (result->id);
        return result != nullptr ? result->id : -1;
    }

    // No new result for this long.
    bool staysQuiet (int lastId, int milliseconds)
    {
        // Looks once, after the whole time has passed. With no result at all it counts as quiet,
        // so a lastId of 0 serves for a twin that has not published yet.
        pumpFor (milliseconds);
        const auto result = twin.getResult();
        return result == nullptr || result->id == lastId;
    }

    // Holds after one load and one open: load makes the slot's instance first, open the twin's
    // after it. A further load appends to the list, so front would still name the first instance.
    FixtureInstance& slotInstance() { return *fixtures->made.front(); }
    FixtureInstance& twinInstance() { return *fixtures->made.back(); }

    // Keep this order: members are destroyed in reverse, so the twin goes before the slot it was
    // opened on, and the slot before the formats that made its plug-in.
    juce::AudioPluginFormatManager formats;
    FixtureFormat* fixtures = nullptr;
    HostedSlot slot { nullptr };
    Twin twin { 0 };
    juce::String error;
};

TEST (TwinSettings, EqualOnlyWhenEveryFieldIsEqualAndNoFieldIsNaN)
{
    using Settings = trelka::plugin::Twin::Settings;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Settings base;

    struct Case
    {
        Settings other;
        bool equal;
    };

    // Each unequal case departs from response, -18 dB, 997 Hz and channel 0 in one field alone, so
    // a comparison that left that field out would show up here.
    const Case cases[] = {
        { Settings {}, true },
        { Settings { MeasurementKind::harmonics, -18.0f, 997.0f, 0 }, false },
        { Settings { MeasurementKind::response, -17.9f, 997.0f, 0 }, false },
        { Settings { MeasurementKind::response, -18.0f, 998.0f, 0 }, false },
        { Settings { MeasurementKind::response, -18.0f, 997.0f, 3 }, false },
        { Settings { MeasurementKind::response, nan, 997.0f, 0 }, false },
        { Settings { MeasurementKind::response, -18.0f, nan, 0 }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (base == c.other, c.equal);

    const Settings nanLevel { MeasurementKind::response, nan, 997.0f, 0 };
    // Compares an object with itself, which would also catch a shortcut that takes the same
    // address for equality.
    EXPECT_FALSE (nanLevel == nanLevel);
}

TEST_F (TwinBench, AFreshTwinIsClosedAndRunsNothing)
{
    EXPECT_TRUE (twin.isCancelled()); // paused
    // With no plug-in open there is nothing to measure, so the request must lead to no result, and
    // close must be harmless on a twin that was not opened.
    twin.requestLongSweep();
    pumpFor (200);
    EXPECT_EQ (twin.getResult(), nullptr);
    twin.close();
    EXPECT_EQ (twin.getResult(), nullptr);
}

TEST_F (TwinBench, OpenFailsOnAnEmptySlotOrARefusedInstanceAndWorksAfterwards)
{
    EXPECT_FALSE (open (twin));
    EXPECT_EQ (error, "no plug-in loaded");

    load ("fixture:1:1");
    fixtures->made.clear();
    // Set after load, so the slot already has its instance and the refusal hits the second one,
    // which the twin asks for.
    fixtures->openAs = "fixture:fail";
    EXPECT_FALSE (open (twin));
    EXPECT_EQ (error, "the fixture refused");
    pumpFor (100);
    EXPECT_EQ (twin.getResult(), nullptr);

    // The format gives an empty reason here, so the twin has to word the error itself and name the
    // plug-in.
    fixtures->openAs = "fixture:mute";
    EXPECT_FALSE (open (twin));
    EXPECT_EQ (error, "could not open a second instance of Fixture");

    fixtures->openAs = {};
    // After two failed attempts the same twin must open and measure as if nothing had happened.
    load ("fixture:1:1");
    EXPECT_TRUE (open (twin)) << error;
    const auto result = nextResult (0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->pluginName, "Fixture");
    EXPECT_EQ (result->message, "");
}

TEST_F (TwinBench, GainReferenceGivesAQuickResultThenOneRefinedThenNothing)
{
    load ("builtin:gain:-6", "Reference");
    ASSERT_TRUE (open (twin)) << error;

    const auto quick = nextResult (0);
    ASSERT_NE (quick, nullptr);
    EXPECT_FALSE (quick->refined);
    EXPECT_EQ (quick->id, 1);
    EXPECT_EQ (quick->message, "");
    EXPECT_EQ (quick->sampleRate, rate);
    // The reference is set to -6 dB, while a gain of 0.5 is -6.02 dB; the 0.02 dB between them
    // lies within the tolerance.
    EXPECT_NEAR (magnitudeAt (quick->response, 1000.0), decibels (0.5), 0.05);

    const auto refined = nextResult (quick->id);
    ASSERT_NE (refined, nullptr);
    EXPECT_TRUE (refined->refined);
    EXPECT_EQ (refined->id, 2);
    EXPECT_NEAR (magnitudeAt (refined->response, 1000.0), decibels (0.5), 0.05);

    // A refined job that set off another one would show within these two seconds.
    EXPECT_TRUE (staysQuiet (refined->id, 2000));
}

// A measurement kind and what its published result must hold.
struct KindCase
{
    // A plain number instead of the enumerator, so the cases also pin which number stands for
    // which measurement.
    int kind;
    std::function<bool (const Twin::Result&)> filled;
};

TEST_F (TwinBench, EveryKindPublishesItsMeasurementWithoutAnError)
{
    // Quick jobs on a wire (the gain reference at 0 dB).
    const KindCase cases[] = {
        { 0, [] (const Twin::Result& r) { return ! r.response.freq.empty() && r.response.harmonics == 1; } },
        { 1, [] (const Twin::Result& r) { return ! r.response.freq.empty() && r.response.harmonics == 5; } },
        { 2, [] (const Twin::Result& r) { return std::abs (r.sine.fundamentalDb - -18.0) < 0.1; } },
        { 3, [] (const Twin::Result& r) { return r.thd.x.size() == 11 && r.thd.x.front() == -60.0 && r.thd.x.back() == 0.0; } },
        { 4, [] (const Twin::Result& r) { return r.thd.x.size() == 10 && std::abs (r.thd.x.front() - 31.5) < 0.1; } },
        { 5, [] (const Twin::Result& r) { return r.levelsDb == std::vector<double> { -40, -20, -10, 0 } && r.levelResponses.size() == 4; } },
        { 6, [] (const Twin::Result& r) { return r.staticCurve.inputDb.size() == 11 && r.staticCurve.freqHz == 997.0; } },
        { 7, [] (const Twin::Result& r) { return r.attackRelease.freqHz == 997.0 && r.attackRelease.highDb == -10.0; } },
        { 8, [] (const Twin::Result& r) { return r.scope.levelsDb == std::vector<double> { -24, -12, -6, 0 }; } },
        { 9, [] (const Twin::Result& r) { return ! r.decay.timeMs.empty() && r.response.decayResponse.empty() && ! r.response.freq.empty(); } },
        { 10, [] (const Twin::Result& r) { return ! r.noise.spectrumHz.empty(); } },
        { 11, [] (const Twin::Result& r) { return ! r.aliasing.frames.empty() && r.aliasing.seconds > 0.0; } },
        { 12, [] (const Twin::Result& r) { return r.aliasing.lineHz.size() == 6 && r.aliasing.frames.empty(); } },
        { 13, [] (const Twin::Result& r) { return r.imd.kind.equalsIgnoreCase ("smpte") && ! r.imd.displayHz.empty(); } },
        { 14, [] (const Twin::Result& r) { return r.imd.kind.equalsIgnoreCase ("ccif") && ! r.imd.displayHz.empty(); } },
        { 15, [] (const Twin::Result& r) { return r.imd.kind.equalsIgnoreCase ("dfd") && ! r.imd.displayHz.empty(); } },
        { 16, [] (const Twin::Result& r) { return r.multitone.toneCount == 31 && r.multitone.fftSize == 16384; } },
        { 17, [] (const Twin::Result& r) { return r.message == "Drop an audio file here, or press LOAD AUDIO" && r.programOutput == nullptr; } },
    };

    // A wire returns what went in, so the expected values are those of the test signal itself,
    // such as the fundamental at the default level of -18 dB.
    load ("builtin:gain:0", "Reference");
    ASSERT_TRUE (open (twin)) << error; // its first job measures kind 0
    auto lastId = 0;

    for (const auto& c : cases)
    {
        auto settings = Twin::Settings {};
        settings.kind = static_cast<MeasurementKind> (c.kind);
        twin.setSettings (settings);

        auto result = nextResult (lastId);
        // LIVE is on, so a refined result of the previous kind may still arrive after the settings
        // changed; it is passed over until the kind matches.
        while (result != nullptr && static_cast<int> (result->settings.kind) != c.kind)
            result = nextResult (result->id);
        ASSERT_NE (result, nullptr) << "kind " << c.kind;
        lastId = result->id;

        EXPECT_FALSE (result->refined) << "kind " << c.kind;
        EXPECT_TRUE (c.filled (*result)) << "kind " << c.kind;
        // Without a loaded file, program material publishes a prompt as its message and has no
        // measuring time to report.
        if (c.kind != 17)
        {
            EXPECT_EQ (result->message, "") << "kind " << c.kind;
            EXPECT_GT (result->seconds, 0.0) << "kind " << c.kind;
        }
    }
}

TEST_F (TwinBench, LongJobsUseTheirLongerSettings)
{
    const KindCase cases[] = {
        { 3, [] (const Twin::Result& r) { return r.thd.x.size() == 31 && r.thd.x.front() == -60.0 && r.thd.x.back() == 0.0; } },
        { 12, [] (const Twin::Result& r) { return r.aliasing.lineHz.size() == 12; } },
        { 16, [] (const Twin::Result& r) { return r.multitone.toneCount == 61 && r.multitone.fftSize == 65536; } },
    };

    load ("builtin:gain:0", "Reference");
    // Off before open, so no quick job runs and each result belongs to the request made for its
    // case.
    twin.setLive (false);
    ASSERT_TRUE (open (twin)) << error;

    auto lastId = 0;
    for (const auto& c : cases)
    {
        auto settings = Twin::Settings {};
        settings.kind = static_cast<MeasurementKind> (c.kind);
        // The settings go in before the request, so the long job begins with them. The counts
        // differ from those of the quick jobs: 31 levels against 11, 12 lines against 6, and 61
        // tones against 31.
        twin.setSettings (settings);
        twin.requestLongSweep();
        const auto result = nextResult (lastId);
        ASSERT_NE (result, nullptr) << "kind " << c.kind;
        lastId = result->id;
        EXPECT_TRUE (result->refined);
        EXPECT_EQ (result->message, "");
        EXPECT_TRUE (c.filled (*result)) << "kind " << c.kind;
    }
}

TEST_F (TwinBench, ProgramMaterialRendersTenSecondsQuickAndAllOfItLong)
{
    auto program = std::make_shared<trelka::plugin::ProgramAudio>();
    program->file = juce::File ("/music/take.wav");
    program->sampleRate = rate;
    program->id = 4;
    // A fixed seed makes the same noise on each run. Twelve seconds are 576000 samples, more than
    // the ten seconds a quick job renders, so the two results must differ in length.
    juce::Random random (7);
    program->audio = trelka::test::makeBuffer (2, 12 * static_cast<int> (rate),
                                               [&random] (int, int) { return random.nextFloat() - 0.5f; });

    load ("builtin:gain:-6", "Reference");
    auto settings = Twin::Settings {};
    settings.kind = trelka::plugin::MeasurementKind::program;
    settings.channel = 3; // no effect on program material
    twin.setSettings (settings);
    // Both the settings and the audio are in place before open, so the first job already renders
    // the program.
    twin.setAudio (program);
    ASSERT_TRUE (open (twin)) << error;

    const auto quick = nextResult (0);
    ASSERT_NE (quick, nullptr);
    const auto refined = nextResult (quick->id);
    ASSERT_NE (refined, nullptr);

    for (const auto& [result, length] : { std::pair { quick, 10 * static_cast<int> (rate) },
                                          std::pair { refined, 12 * static_cast<int> (rate) } })
    {
        EXPECT_EQ (result->message, "");
        EXPECT_EQ (result->programId, 4);
        EXPECT_EQ (result->programName, "take.wav");
        ASSERT_NE (result->programOutput, nullptr);
        const auto& output = *result->programOutput;
        ASSERT_EQ (output.getNumSamples(), length);
        ASSERT_EQ (output.getNumChannels(), 2);
        const auto gain = static_cast<float> (std::pow (10.0, -6.0 / 20.0));
        // The factor is about 0.501. Comparing the first, an inner and the last sample index by
        // index also shows that the output is neither shifted nor faded at its ends.
        for (const auto i : { 0, 12345, length - 1 })
        {
            EXPECT_NEAR (output.getSample (0, i), gain * program->audio.getSample (0, i), 1.0e-5f);
            EXPECT_NEAR (output.getSample (1, i), gain * program->audio.getSample (1, i), 1.0e-5f);
        }
    }
}

TEST_F (TwinBench, EqualSettingsStartNothingAndANaNLevelAlwaysDoes)
{
    load ("fixture:1:1");
    ASSERT_TRUE (open (twin));
    const auto quiet = settle();
    ASSERT_GT (quiet, 0);

    // These three calls repeat what the twin already has: default settings, no audio and LIVE on.
    // None of them may count as a change.
    twin.setSettings (Twin::Settings {});
    twin.setAudio (nullptr);
    twin.setLive (true);
    EXPECT_TRUE (staysQuiet (quiet, 400));

    auto withNaN = Twin::Settings {};
    withNaN.levelDb = std::numeric_limits<float>::quiet_NaN();
    twin.setSettings (withNaN);
    const auto first = nextResult (quiet);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->refined);
    EXPECT_TRUE (std::isnan (first->settings.levelDb));
    // Waits for the refined result too, so the quick one expected below can come from the second
    // setSettings alone.
    const auto quietAgain = settle (quiet);
    ASSERT_GT (quietAgain, first->id);

    twin.setSettings (withNaN); // the same fields, but a NaN never equals itself
    const auto second = nextResult (quietAgain);
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (second->refined);
}

TEST_F (TwinBench, AnExceptionInTheMeasurementIsPublishedAsItsMessageAndTheLoopGoesOn)
{
    load ("fixture:1:1");
    twin.setLive (false);
    ASSERT_TRUE (open (twin));

    auto settings = Twin::Settings {};
    settings.kind = trelka::plugin::MeasurementKind::sineSpectrum;
    // Unlike the default of -18 dB, so the failed result shows that it carries the settings of its
    // own job.
    settings.levelDb = -10.0f;
    twin.setSettings (settings);

    // The twin's instance shares this gate, so the exception leaves processBlock in the middle of
    // the measurement.
    fixtures->gate->throws = true;
    twin.requestLongSweep();
    const auto failed = nextResult (0);
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (failed->message, "the fixture broke");
    // No measurement was completed, so there is no time to report, yet the fields that describe
    // the job are filled in.
    EXPECT_EQ (failed->seconds, 0.0);
    EXPECT_TRUE (failed->refined);
    EXPECT_EQ (failed->settings.kind, settings.kind);
    EXPECT_EQ (failed->settings.levelDb, -10.0f);
    EXPECT_EQ (failed->pluginName, "Fixture");
    EXPECT_EQ (failed->sampleRate, rate);

    fixtures->gate->throws = false;
    twin.requestLongSweep();
    const auto next = nextResult (failed->id);
    ASSERT_NE (next, nullptr);
    // The failed job used up an id like any other, and the same settings now measure normally.
    EXPECT_EQ (next->id, failed->id + 1);
    EXPECT_EQ (next->message, "");
    EXPECT_NEAR (next->sine.fundamentalDb, -10.0, 0.1);
}

TEST_F (TwinBench, AKindOutsideTheListPublishesItsEchoFieldsOnly)
{
    load ("fixture:1:1");
    twin.setLive (false);
    ASSERT_TRUE (open (twin));

    auto lastId = 0;
    // The numbers just outside 0 to 17, the kinds measured above. The level, frequency and channel
    // differ from the defaults, so their echo cannot be mistaken for a fresh Settings.
    for (const auto kind : { -1, 18 })
    {
        const Twin::Settings settings { static_cast<MeasurementKind> (kind), -6.0f, 440.0f, 1 };
        twin.setSettings (settings);
        twin.requestLongSweep();
        const auto result = nextResult (lastId);
        ASSERT_NE (result, nullptr) << "kind " << kind;
        lastId = result->id;
        EXPECT_EQ (static_cast<int> (result->settings.kind), kind);
        EXPECT_EQ (result->settings.levelDb, -6.0f);
        EXPECT_EQ (result->settings.frequencyHz, 440.0f);
        EXPECT_EQ (result->settings.channel, 1);
        EXPECT_EQ (result->message, "") << "kind " << kind;
        EXPECT_TRUE (result->response.freq.empty()) << "kind " << kind;
        EXPECT_TRUE (result->levelResponses.empty()) << "kind " << kind;
        EXPECT_EQ (result->programOutput, nullptr) << "kind " << kind;
    }
}

TEST_F (TwinBench, LiveOffRunsOnlyOnRequest)
{
    load ("fixture:1:1");
    twin.setLive (false);
    ASSERT_TRUE (open (twin));
    // With LIVE off, opening the plug-in starts no job either.
    EXPECT_TRUE (staysQuiet (0, 400));

    // Normalised 0.25 is a gain of 0.5. The change starts nothing by itself, but the job requested
    // below must measure it: -6.02 dB, where the loaded gain would give 0 dB.
    slotInstance().left->setValueNotifyingHost (0.25f);
    EXPECT_TRUE (staysQuiet (0, 300));

    twin.requestLongSweep();
    const auto result = nextResult (0);
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->refined);
    EXPECT_NEAR (magnitudeAt (result->response, 1000.0), decibels (0.5), 0.05);
    EXPECT_TRUE (staysQuiet (result->id, 400));

    // Switching off what is off already is no change and must start nothing.
    twin.setLive (false);
    EXPECT_TRUE (staysQuiet (result->id, 200));
    twin.setLive (true); // counts as a change: a quick job, then the refined one
    const auto quick = nextResult (result->id);
    ASSERT_NE (quick, nullptr);
    EXPECT_FALSE (quick->refined);
}

TEST_F (TwinBench, FollowsAutomatableParametersOnly)
{
    load ("fixture:1:1");
    ASSERT_TRUE (open (twin));
    const auto quiet = settle();
    ASSERT_GT (quiet, 0);

    // The slot's mode is now 1 and stays so, which lets the checks on the twin's mode, here and at
    // the end, show that it was not copied.
    slotInstance().mode->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (staysQuiet (quiet, 400));
    EXPECT_EQ (twinInstance().mode->get(), 0.0f);

    // Calls the listener directly with an index past the fixture's three parameters, which no real
    // parameter of it could report.
    twin.audioProcessorParameterChanged (&slotInstance(), 99, 0.0f); // not in the list: counts
    const auto bumped = settle (quiet);
    ASSERT_GT (bumped, quiet);

    slotInstance().left->setValueNotifyingHost (0.25f); // gain 0.5
    const auto result = nextResult (bumped);
    ASSERT_NE (result, nullptr);
    EXPECT_FALSE (result->refined);
    EXPECT_NEAR (magnitudeAt (result->response, 1000.0), decibels (0.5), 0.05);
    EXPECT_EQ (twinInstance().left->get(), 0.5f);
    EXPECT_EQ (twinInstance().mode->get(), 0.0f);
}

TEST_F (TwinBench, AGestureEndCopiesTheStateOnceAndOnlyWhenItChanged)
{
    load ("fixture:1:1");
    ASSERT_TRUE (open (twin));
    const auto quiet = settle();
    ASSERT_GT (quiet, 0);
    ASSERT_EQ (twinInstance().statesGiven.load(), 1); // at open

    // Nothing changed between begin and end, so the state equals the one given at open and must
    // not be given again.
    slotInstance().left->beginChangeGesture();
    slotInstance().left->endChangeGesture();
    pumpFor (400);
    EXPECT_EQ (twinInstance().statesGiven.load(), 1);

    slotInstance().program = 7; // in the state only, no parameter reports it
    slotInstance().left->beginChangeGesture();
    slotInstance().left->endChangeGesture();
    const auto ended = Clock::now();
    ASSERT_TRUE (pumpUntil ([this] { return twinInstance().statesGiven > 1; }));
    // The copy follows the end of the gesture after a delay and is not made on the spot; the
    // further wait below shows that one gesture leads to one copy.
    EXPECT_GT (millisecondsSince (ended), 250.0);
    EXPECT_EQ (twinInstance().statesGiven.load(), 2);
    EXPECT_EQ (twinInstance().program.load(), 7);
    pumpFor (400);
    EXPECT_EQ (twinInstance().statesGiven.load(), 2);
}

TEST_F (TwinBench, APlugInsStateChangeIsCopiedOnTheNextTick)
{
    load ("fixture:1:1");
    ASSERT_TRUE (open (twin));
    const auto quiet = settle();
    ASSERT_GT (quiet, 0);

    slotInstance().program = 3;
    // Stands for a preset change inside the plug-in: program is no parameter, so no parameter
    // callback reports it, and no gesture surrounds it.
    slotInstance().updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    ASSERT_TRUE (pumpUntil ([this] { return twinInstance().statesGiven > 1; }));
    EXPECT_EQ (twinInstance().statesGiven.load(), 2);
    EXPECT_EQ (twinInstance().program.load(), 3);

    const auto rerun = nextResult (quiet); // the copy counts as a change of the plug-in
    ASSERT_NE (rerun, nullptr);
    EXPECT_FALSE (rerun->refined);
}

TEST_F (TwinBench, AParameterChangeCancelsALongJobButNotAQuickOne)
{
    auto& gate = *fixtures->gate;
    load ("fixture:1:1");
    // Closed after load and before open, so the first job is caught in its first block.
    gate.closed = true;
    ASSERT_TRUE (open (twin)); // LIVE: a quick job starts
    ASSERT_TRUE (gate.entered.wait (generousWaitMs));
    // The slot goes to a gain of 0.5 while the held job began at 1. The quick result must
    // therefore read 0 dB, not -6.02 dB.
    slotInstance().left->setValueNotifyingHost (0.25f);
    twin.setLive (false); // nothing new starts after the quick job: its result is the next one seen
    gate.closed = false;
    gate.opened.signal();
    const auto quick = nextResult (0);
    ASSERT_NE (quick, nullptr);
    EXPECT_EQ (quick->id, 1);
    EXPECT_FALSE (quick->refined);
    // Not cancelled: it measured the value it began with (a job started after the change measures
    // the new one).
    EXPECT_NEAR (magnitudeAt (quick->response, 1000.0), 0.0, 0.05);
    twin.setLive (true);
    const auto quiet = settle (quick->id); // the change is measured next
    ASSERT_GT (quiet, quick->id);
}

// RUN asks for a long job; a change that cancels the job it started does not drop the request:
// the next long job measures the change, and one completed long job serves it.
TEST_F (TwinBench, ARunCancelledByAChangeStandsUntilALongJobCompletes)
{
    // The change is applied while a long job is held; the other two values are what the job that
    // replaces it must report.
    struct Case
    {
        const char* change;
        void (*apply) (TwinBench&);
        float levelDb;     // of the settings the long job measured
        double expectedDb; // at 1 kHz
    };
    // The first case raises the gain from 0.5 to 1, so 0 dB proves that the new value was
    // measured. The second leaves the gain there, and its level of -12 dB tells the new settings
    // from the old.
    const Case cases[] = {
        { "a parameter of the plug-in", [] (TwinBench& bench) { bench.slotInstance().left->setValueNotifyingHost (0.5f); },
          -18.0f, decibels (1.0) },
        { "a measurement setting",
          [] (TwinBench& bench)
          {
              auto settings = Twin::Settings {};
              settings.levelDb = -12.0f;
              bench.twin.setSettings (settings);
          },
          -12.0f, decibels (1.0) },
    };

    load ("fixture:1:1");
    // Set before open, so the twin takes this gain over and a job that ignored the first change
    // would read -6.02 dB.
    slotInstance().left->setValueNotifyingHost (0.25f); // gain 0.5
    twin.setLive (false);
    ASSERT_TRUE (open (twin));
    auto& gate = *fixtures->gate;
    int last = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        // The event stays signalled once set, so without this reset the second round's job would
        // pass straight through the closed gate.
        gate.opened.reset();
        gate.closed = true;
        // The one request of the round: LIVE is off, so the result below must come from this
        // request outliving the job it first started.
        twin.requestLongSweep();
        ASSERT_TRUE (gate.entered.wait (generousWaitMs));
        c.apply (*this);
        gate.closed = false;
        gate.opened.signal();

        const auto result = nextResult (last);
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->id, last + 1); // the cancelled job published nothing
        EXPECT_TRUE (result->refined);
        EXPECT_EQ (result->settings.levelDb, c.levelDb);
        EXPECT_NEAR (magnitudeAt (result->response, 1000.0), c.expectedDb, 0.05);
        EXPECT_TRUE (staysQuiet (result->id, 400)); // served once
        last = result->id;
    }
}

// While a job renders, the twin says what it measures and since when; once it has published,
// or once its plug-in was closed, it says nothing.
TEST_F (TwinBench, TellsTheJobItIsRunningUntilItEnds)
{
    auto& gate = *fixtures->gate;
    load ("fixture:1:1");
    twin.setLive (false);
    auto settings = Twin::Settings {};
    // Neither the kind nor the level is the default, so matching settings must come from the job
    // itself.
    settings.kind = MeasurementKind::harmonics;
    settings.levelDb = -12.0f;
    twin.setSettings (settings);
    ASSERT_TRUE (open (twin));
    EXPECT_FALSE (twin.getRunning().has_value());

    gate.closed = true;
    // Read before the request, so the start time of the job is bounded from both sides.
    const auto asked = juce::Time::getMillisecondCounter();
    twin.requestLongSweep();
    ASSERT_TRUE (gate.entered.wait (generousWaitMs));
    const auto running = twin.getRunning();
    ASSERT_TRUE (running.has_value());
    EXPECT_TRUE (running->settings == settings);
    EXPECT_TRUE (running->refined);
    EXPECT_GE (running->startedMs, asked);
    EXPECT_LE (running->startedMs, juce::Time::getMillisecondCounter());

    gate.closed = false;
    gate.opened.signal();
    const auto result = nextResult (0);
    ASSERT_NE (result, nullptr);
    // The result may be visible a moment before the job counts as ended, so this waits instead of
    // checking at once.
    ASSERT_TRUE (pumpUntil ([this] { return ! twin.getRunning().has_value(); }));

    gate.opened.reset();
    gate.closed = true;
    twin.requestLongSweep();
    ASSERT_TRUE (gate.entered.wait (generousWaitMs));
    EXPECT_TRUE (twin.getRunning().has_value());
    // Released before close, so the job can come to its end. After close the answer must be empty
    // at once, without pumping.
    gate.closed = false;
    gate.opened.signal();
    twin.close();
    EXPECT_FALSE (twin.getRunning().has_value());
}

TEST_F (TwinBench, AStateCopyHeldUpByAStuckJobWaitsForItsEndWithoutBlocking)
{
    auto& gate = *fixtures->gate;
    load ("fixture:1:1");
    twin.setLive (false);
    ASSERT_TRUE (open (twin));
    // Closed once open has returned, so the long job requested next is the one that gets stuck.
    gate.closed = true;
    twin.requestLongSweep();
    ASSERT_TRUE (gate.entered.wait (generousWaitMs));

    // Open gave the state, or (holding the slot's settings by its values alone) left it to the
    // job now stuck: none is given while the job stays.
    const auto givenBefore = twinInstance().statesGiven.load();
    // Changes the state while the job is held, and the notice below asks the twin for a copy that
    // it cannot make yet.
    slotInstance().program = 5;
    slotInstance().updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    // The copy gives up waiting once; while the same job holds on, the message thread is free:
    // over 1.5 s of 20 Hz ticks, it stalls for the copy's time-out once at most, not every tick.
    struct Heartbeat final : juce::Timer
    {
        void timerCallback() override
        {
            // The timer is due every 10 ms, so a gap as long as the copy's time-out means that
            // something blocked the message thread for that long.
            if (millisecondsSince (last) >= Twin::syncTimeoutMs)
                ++stalls;
            // Moved on at each tick, so one long stall counts once and does not add to the gaps
            // after it.
            last = Clock::now();
        }
        Clock::time_point last = Clock::now();
        int stalls = 0;
    } heartbeat;
    heartbeat.startTimer (10);
    pumpFor (1500);
    heartbeat.stopTimer();
    EXPECT_LE (heartbeat.stalls, 1);
    EXPECT_EQ (twinInstance().statesGiven.load(), givenBefore);

    gate.closed = false;
    gate.opened.signal();
    // Once it has ended, the copy goes through.
    EXPECT_TRUE (pumpUntil ([this] { return twinInstance().program.load() == 5; }));
    // Greater instead of exactly one more, since a state left over from open may be given as well.
    EXPECT_GT (twinInstance().statesGiven.load(), givenBefore);
}

TEST_F (TwinBench, IsCancelledWhilePausedOrOnceTheSettingsChange)
{
    load ("fixture:1:1");
    ASSERT_TRUE (open (twin));
    ASSERT_GT (settle(), 0); // the last job was long and saw the current generations
    EXPECT_FALSE (twin.isCancelled());

    twin.setLive (false); // so that no new job takes the new settings on
    pumpFor (100);
    auto settings = Twin::Settings {};
    settings.levelDb = -12.0f;
    twin.setSettings (settings);
    // The settings have moved on from those of the last job, and with LIVE off no new job catches
    // up with them.
    EXPECT_TRUE (twin.isCancelled());

    twin.close();
    EXPECT_TRUE (twin.isCancelled());
}

TEST_F (TwinBench, IdsRunOnAcrossCloseAndOpen)
{
    load ("fixture:1:1");
    twin.setLive (false);
    ASSERT_TRUE (open (twin));
    twin.requestLongSweep();
    const auto first = nextResult (0);
    ASSERT_NE (first, nullptr);
    // The count belongs to the twin, not to the opened plug-in: close drops the result, yet the
    // next one has id 2, so a reader who remembers id 1 still sees it as new.
    EXPECT_EQ (first->id, 1);

    twin.close();
    EXPECT_EQ (twin.getResult(), nullptr);
    ASSERT_TRUE (open (twin));
    EXPECT_EQ (twin.getResult(), nullptr);
    twin.requestLongSweep();
    const auto second = nextResult (0);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->id, 2);
}

TEST_F (TwinBench, ChannelsChooseTheMeasuredOutput)
{
    struct Case
    {
        int channel;
        double gain;
    };

    // Left passes at 1, right at 0.5: mid (L + R) / 2, side (L - R) / 2.
    const Case cases[] = { { 0, 1.0 }, { 1, 0.5 }, { 2, 0.75 }, { 3, 0.25 } };

    // Unequal gains set the four choices apart: left 0 dB, right -6.02 dB, mid -2.50 dB and side
    // -12.04 dB. With equal gains left, right and mid would agree.
    load ("fixture:1:0.5");
    twin.setLive (false);
    ASSERT_TRUE (open (twin));

    auto lastId = 0;
    for (const auto& c : cases)
    {
        auto settings = Twin::Settings {};
        settings.channel = c.channel;
        twin.setSettings (settings);
        twin.requestLongSweep();
        const auto result = nextResult (lastId);
        ASSERT_NE (result, nullptr);
        lastId = result->id;
        EXPECT_EQ (result->settings.channel, c.channel);
        EXPECT_NEAR (magnitudeAt (result->response, 1000.0), decibels (c.gain), 0.05) << "channel " << c.channel;
    }
}

TEST_F (TwinBench, TheTwinIsPreparedForTheBlocksItGets)
{
    load ("fixture:1:1");
    twin.setLive (false);
    error.clear();
    // Calls the twin directly because the bench's open fixes the block at 512. Here the host's
    // block is 8, and the twin must prepare its instance for 32.
    ASSERT_TRUE (twin.open (slot, formats, rate, 8, error));
    twin.requestLongSweep();
    ASSERT_NE (nextResult (0), nullptr);
    EXPECT_EQ (twinInstance().preparedBlock.load(), 32);
    // No block may exceed what was prepared; the check below it proves that blocks were rendered
    // at all.
    EXPECT_LE (twinInstance().longestBlock.load(), 32);
    EXPECT_GT (twinInstance().longestBlock.load(), 0);
}

TEST_F (TwinBench, AJobStuckInThePlugInIsGivenUpAndNeverPublishesForTheNextPlugIn)
{
    load ("fixture:1:1");
    // Closed after load, so the slot is ready and the job that LIVE starts on open gets stuck.
    fixtures->gate->closed = true;
    ASSERT_TRUE (open (twin));
    ASSERT_TRUE (fixtures->gate->entered.wait (generousWaitMs));

    // The job hangs for ever: close waits its time-out, and not much longer (not twice as long).
    const auto start = Clock::now();
    twin.close();
    const auto took = millisecondsSince (start);
    // The lower bound shows that close did wait for the job, with a millisecond allowed for
    // timing; the upper one, that it waited once.
    EXPECT_GE (took, Twin::closeTimeoutMs - 1);
    EXPECT_LT (took, 2 * Twin::closeTimeoutMs);
    EXPECT_EQ (twin.getResult(), nullptr);

    // The stuck job comes back while the twin follows another plug-in (gain 0.5): whatever the
    // twin publishes now is that plug-in's.
    load ("fixture:0.5:0.5");
    ASSERT_TRUE (open (twin));
    // The new instance shares this gate, so its job may be held too. The event stays signalled, so
    // one signal frees the old job and the new one.
    fixtures->gate->closed = false;
    fixtures->gate->opened.signal();

    auto lastId = 0;
    // Two results, the quick and the refined. The old plug-in has a gain of 1, so a result from
    // its late job would read 0 dB instead of -6.02 dB.
    for (int i = 0; i < 2; ++i)
    {
        const auto result = nextResult (lastId);
        ASSERT_NE (result, nullptr);
        lastId = result->id;
        EXPECT_NEAR (magnitudeAt (result->response, 1000.0), decibels (0.5), 0.05) << "result " << result->id;
    }
}

TEST_F (TwinBench, AHangingVst3IsAbandonedInTimeAndTheProcessCarriesOn)
{
    const auto plugIn = trelka::test::testPluginDescription ("TrelkaTestHang");
    ASSERT_TRUE (plugIn.has_value());
    juce::String loadError;
    ASSERT_TRUE (slot.load (formats, *plugIn, {}, rate, 512, true, loadError)) << loadError;

    // The plug-in counts the blocks that hang in it (the slot's instance never plays here).
    const auto blocksHanging = trelka::test::hangingBlocksCounter();
    ASSERT_NE (blocksHanging, nullptr);
    // Counted before open, so an increase must come from a block of this twin's job.
    const auto hangingBefore = blocksHanging();

    // A twin of its own on the heap, so its destruction can be timed and the bench's twin is left
    // for the check at the end.
    auto hanging = std::make_unique<Twin> (1);
    error.clear();
    ASSERT_TRUE (hanging->open (slot, formats, rate, 512, error)) << error;
    ASSERT_TRUE (pumpUntil ([&] { return blocksHanging() > hangingBefore; })); // its first job

    // The job hangs for ever: each wait ends at its time-out, and not much later (not twice).
    auto start = Clock::now();
    hanging->close();
    const auto took = millisecondsSince (start);
    EXPECT_GE (took, Twin::closeTimeoutMs - 1); // it did wait for the stuck job
    EXPECT_LT (took, 2 * Twin::closeTimeoutMs);

    start = Clock::now();
    // Destruction has a time-out separate from that of close, and the job is still stuck when it
    // begins.
    hanging.reset();
    EXPECT_LT (millisecondsSince (start), 2 * Twin::stopTimeoutMs);

    // The message loop, the hosting and the other twin still work.
    std::atomic<bool> called { false };
    // Delivered by the message loop, so the flag is set only if the loop still runs after both
    // waits.
    juce::MessageManager::callAsync ([&called] { called = true; });
    pumpFor (50);
    EXPECT_TRUE (called.load());

    // Takes the hanging plug-in out of the slot before the bench's own twin is opened on a wire.
    slot.unload();
    load ("builtin:gain:0", "Reference");
    ASSERT_TRUE (open (twin)) << error;
    const auto result = nextResult (0);
    ASSERT_NE (result, nullptr);
    EXPECT_NEAR (magnitudeAt (result->response, 1000.0), 0.0, 0.05);
}
TEST_F (TwinBench, AJobGivenUpOnInAParameterCallNeverReadsTheSlotsInstanceAfterItsUnload)
{
    auto& gate = *fixtures->parameterGate;
    load ("fixture:1:1");
    twin.setLive (false);
    ASSERT_TRUE (open (twin));

    // The slot's plug-in now has gains 0.5 and 0.25; a job copies both into the twin, left first,
    // and hangs in the twin's "left".
    slotInstance().left->setValueNotifyingHost (0.25f);
    // Normalised 0.125 is a gain of 0.25. Both parameters must be set before the gate closes: the
    // slot's instance shares it, so a later call would hang this thread.
    slotInstance().right->setValueNotifyingHost (0.125f);
    // Fetched now, because the load further down adds another instance to the end of the list.
    auto& abandoned = twinInstance();
    gate.closed = true;
    twin.requestLongSweep();
    ASSERT_TRUE (gate.entered.wait (generousWaitMs));

    twin.close(); // gives the job up after its time-out
    slot.unload(); // which lets the slot delete its instance

    // The plug-in returns from its parameter call: the job finishes its copy from the values the
    // slot had when the job began (reading them now would read a deleted instance) and ends.
    gate.closed = false;
    gate.opened.signal();
    // Right is copied after left, so once it reads 0.25 the copy is complete and left can be
    // checked at once. The twin opened with both gains at 1, so these values can only come from
    // that copy.
    ASSERT_TRUE (pumpUntil ([&abandoned] { return abandoned.right->get() == 0.25f; }));
    EXPECT_EQ (abandoned.left->get(), 0.5f);

    load ("fixture:0.5:0.5");
    // The same twin must be usable again after giving up a job, and its result must show the new
    // plug-in's gain.
    ASSERT_TRUE (open (twin)) << error;
    twin.requestLongSweep();
    const auto result = nextResult (0);
    ASSERT_NE (result, nullptr);
    EXPECT_NEAR (magnitudeAt (result->response, 1000.0), decibels (0.5), 0.05);
}
} // namespace

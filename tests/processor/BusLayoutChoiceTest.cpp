/*
 * Tests how a plug-in's channels are settled and then used. chooseBusLayout tries layouts on an
 * instance, leaves one applied and returns its channel counts; processInstance takes such counts
 * to spread the caller's audio over the plug-in's channels and bring the result back. Both are
 * checked with tables of cases against a TestInstance, which can refuse layouts and records the
 * audio it was given. The processing cases write their counts by hand, so they do not depend on
 * the choice.
 */
#include "hosting/BusLayoutChoice.h"

#include "TestInstances.h"

#include <gtest/gtest.h>

namespace
{
using trelka::BusLayoutChoice;
using trelka::test::makeBuffer;
using trelka::test::TestInstance;
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;
using Buses = TestInstance::Buses;

// Looks at the main buses alone. A condition built from it accepts any state of the side buses
// unless it tests them as well.
bool mainIs (const Layout& l, const Set& in, const Set& out)
{
    return l.getMainInputChannelSet() == in && l.getMainOutputChannelSet() == out;
}

// The cases pin the order down. A preference of 2 tries stereo and then mono, while a preference
// of 1 never moves up to stereo. Extra buses are left off if the plug-in allows it, and extra
// inputs come back on if it does not. When no trial is accepted the plug-in keeps its own layout
// and accepted is false.
TEST (ChooseBusLayout, FollowsTheOrderOfTrials)
{
    const auto stereoBuses = Buses().withInput ("In", Set::stereo(), true).withOutput ("Out", Set::stereo(), true);
    // Gives each of the four buses the same set, so a case can tell which of them were switched
    // off.
    const auto sideChained = [] (const Set& main)
    {
        return Buses()
            .withInput ("In", main, true)
            .withInput ("Side", main, true)
            .withOutput ("Out", main, true)
            .withOutput ("Aux", main, true);
    };
    struct Case
    {
        const char* name;
        Buses buses;
        std::function<bool (const Layout&)> supports;
        int preferred;
        // The order is main inputs, main outputs, working channels, accepted. The working channels
        // are the larger of the input and output totals over enabled buses: a stereo main with a
        // stereo side-chain and one stereo output gives max(2 + 2, 2) = 4.
        BusLayoutChoice expected;
        std::vector<Set> inputs, outputs; // the layout applied afterwards
    };
    // In the last case the plug-in insists on three-channel main buses, which neither the stereo
    // nor the mono trial offers. Its "Off" bus starts disabled and ends enabled, so the outputs
    // come to 3 + 2 = 5 working channels.
    const Case cases[] = {
        { "stereo or mono effect", stereoBuses, nullptr, 2, { 2, 2, 2, true }, { Set::stereo() }, { Set::stereo() } },
        { "mono only", Buses().withInput ("In", Set::mono(), true).withOutput ("Out", Set::mono(), true),
          [] (const Layout& l) { return mainIs (l, Set::mono(), Set::mono()); }, 2,
          { 1, 1, 1, true }, { Set::mono() }, { Set::mono() } },
        { "preferred mono", stereoBuses, nullptr, 1, { 1, 1, 1, true }, { Set::mono() }, { Set::mono() } },
        { "preferred mono on a stereo-only plug-in: no stereo trial", stereoBuses,
          [] (const Layout& l) { return mainIs (l, Set::stereo(), Set::stereo()); }, 1, { 2, 2, 2, false },
          { Set::stereo() }, { Set::stereo() } },
        { "instrument without input", Buses().withOutput ("Out", Set::stereo(), true), nullptr, 2,
          { 0, 2, 2, true }, {}, { Set::stereo() } },
        { "side-chain that must stay on, extra output off", sideChained (Set::stereo()),
          [] (const Layout& l) { return mainIs (l, Set::stereo(), Set::stereo()) && l.getChannelSet (true, 1) == Set::stereo(); },
          2, { 2, 2, 4, true }, { Set::stereo(), Set::stereo() }, { Set::stereo(), Set::disabled() } },
        { "mono main with a side-chain that must stay on", sideChained (Set::mono()),
          [] (const Layout& l) { return mainIs (l, Set::mono(), Set::mono()) && l.getChannelSet (true, 1) == Set::mono(); },
          2, { 1, 1, 2, true }, { Set::mono(), Set::mono() }, { Set::mono(), Set::disabled() } },
        { "side-chain optional: main buses alone", sideChained (Set::stereo()), nullptr, 2, { 2, 2, 2, true },
          { Set::stereo(), Set::disabled() }, { Set::stereo(), Set::disabled() } },
        { "mono in, stereo out only: keeps its own", Buses().withInput ("In", Set::mono(), true).withOutput ("Out", Set::stereo(), true),
          [] (const Layout& l) { return mainIs (l, Set::mono(), Set::stereo()); }, 2, { 1, 2, 2, false },
          { Set::mono() }, { Set::stereo() } },
        { "refuses all: its own buses enabled again",
          Buses().withInput ("In", Set::createLCR(), true).withOutput ("Out", Set::createLCR(), true).withOutput ("Off", Set::stereo(), false),
          [] (const Layout& l) { return mainIs (l, Set::createLCR(), Set::createLCR()); }, 2, { 3, 3, 5, false },
          { Set::createLCR() }, { Set::createLCR(), Set::stereo() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestInstance::Options options;
        options.buses = c.buses;
        options.supports = c.supports;
        TestInstance instance (options);

        const auto choice = trelka::chooseBusLayout (instance, c.preferred);
        EXPECT_EQ (choice.mainInputs, c.expected.mainInputs);
        EXPECT_EQ (choice.mainOutputs, c.expected.mainOutputs);
        EXPECT_EQ (choice.channels, c.expected.channels);
        EXPECT_EQ (choice.accepted, c.expected.accepted);

        // Read back from the instance, because the returned counts alone would not show what was
        // applied. A bus that is switched off still has its place in the list as a disabled set,
        // so the sizes count buses, not active ones.
        const auto applied = instance.getBusesLayout();
        ASSERT_EQ (applied.inputBuses.size(), static_cast<int> (c.inputs.size()));
        ASSERT_EQ (applied.outputBuses.size(), static_cast<int> (c.outputs.size()));
        for (size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ (applied.getChannelSet (true, static_cast<int> (i)), c.inputs[i]) << "input bus " << i;
        for (size_t i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ (applied.getChannelSet (false, static_cast<int> (i)), c.outputs[i]) << "output bus " << i;
    }
}

// Input L = 1 and R = 3 (a third channel 5); the instance adds 100 × (channel + 1) to every
// channel it is given, so each output sample names the working channel it came from.
TEST (ProcessInstance, AdaptsChannelsBothWays)
{
    struct Case
    {
        const char* name;
        BusLayoutChoice layout;
        int audioChannels;
        std::vector<float> given;  // what each working channel held when the plug-in ran
        std::vector<float> result; // the caller's channels afterwards
    };
    // Mono input is the average of the two channels, (1 + 3) / 2 = 2, and comes out as 102 on
    // both. With mono in and stereo out the second working channel starts silent and gives 200. A
    // single caller channel feeds both plug-in inputs, and the first output returns to it. A third
    // caller channel is not passed in, so its 5 is replaced by a repeat of 203.
    const Case cases[] = {
        { "stereo", { 2, 2, 2, true }, 2, { 1, 3 }, { 101, 203 } },
        { "mono in and out: down-mixed, output on both", { 1, 1, 1, true }, 2, { 2 }, { 102, 102 } },
        { "mono in, stereo out", { 1, 2, 2, true }, 2, { 2, 0 }, { 102, 200 } },
        { "stereo plug-in, one channel given", { 2, 2, 2, true }, 1, { 1, 1 }, { 101 } },
        { "instrument without input", { 0, 2, 2, true }, 2, { 0, 0 }, { 100, 200 } },
        { "main output without channels", { 2, 0, 2, false }, 2, { 1, 3 }, { 101, 101 } },
        { "side-chain gets silence", { 2, 2, 4, true }, 2, { 1, 3, 0, 0 }, { 101, 203 } },
        { "three channels into stereo: last output repeated", { 2, 2, 2, true }, 3, { 1, 3 }, { 101, 203, 203 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestInstance::Options options;
        options.offset = 100.0f;
        TestInstance instance (options);
        instance.prepareToPlay (48000.0, 8);

        auto audio = makeBuffer (c.audioChannels, 8, [] (int ch, int) { return static_cast<float> (1 + 2 * ch); });
        // Larger than most cases need in channels and longer than the block, so the checks on
        // lastInput show that the plug-in gets exactly layout.channels by 8 samples and not the
        // whole scratch buffer.
        juce::AudioBuffer<float> scratch (4, 16);
        juce::MidiBuffer midi;
        // Without an event going in, neither MIDI check at the end would prove anything.
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);
        trelka::processInstance (instance, c.layout, audio, scratch, midi);

        // The sizes are asserted first because the loops below index into the recorded buffer.
        ASSERT_EQ (instance.lastInput.getNumChannels(), c.layout.channels);
        ASSERT_EQ (instance.lastInput.getNumSamples(), 8);
        for (size_t ch = 0; ch < c.given.size(); ++ch)
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ (instance.lastInput.getSample (static_cast<int> (ch), i), c.given[ch]) << "working channel " << ch;
        for (size_t ch = 0; ch < c.result.size(); ++ch)
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ (audio.getSample (static_cast<int> (ch), i), c.result[ch]) << "channel " << ch;
        EXPECT_TRUE (instance.midiWasGiven);
        EXPECT_TRUE (midi.isEmpty()); // the plug-in's own MIDI is dropped
    }
}

// An empty block is not skipped: the plug-in is called once with 0 samples, and the MIDI buffer is
// still empty afterwards.
TEST (ProcessInstance, ZeroLengthBlockStillReachesThePlugin)
{
    TestInstance::Options options;
    options.offset = 100.0f;
    TestInstance instance (options);
    instance.prepareToPlay (48000.0, 8);
    juce::AudioBuffer<float> audio (2, 0);
    // Has room for 8 samples, so the recorded 0 must come from the caller's audio and not from the
    // scratch length.
    juce::AudioBuffer<float> scratch (2, 8);
    juce::MidiBuffer midi;
    trelka::processInstance (instance, { 2, 2, 2, true }, audio, scratch, midi);
    ASSERT_EQ (instance.blockSizes.size(), 1u);
    EXPECT_EQ (instance.blockSizes[0], 0);
    EXPECT_TRUE (midi.isEmpty());
}
} // namespace

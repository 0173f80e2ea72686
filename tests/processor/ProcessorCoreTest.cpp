/*
 * Checks what a processor shows its host and what it keeps between sessions. Tables of expected
 * values are compared with the live objects: parameter layouts through one shared checker, then
 * bus layouts and the answers given before playback is prepared. The state tests save through the
 * host's own calls, look at the XML inside, and restore into a processor that starts from other
 * values. Each test builds its own processor, so the order of the tests does not matter.
 */
#include "processor/TrelkaProcessor.h"
#include "tests/TestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using trelka::plugin::TestAccess;

namespace
{
using trelka::plugin::TrelkaProcessor;

// One row of a layout table. Which fields count depends on the parameter's type: a choice is
// checked against its list alone, a bool against its default, a float against all four numbers.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    juce::StringArray choices; // empty for bool and float parameters
    // In plain units, not normalised. Choice rows fill these with zeros that are not compared.
    float minimum, maximum, interval, defaultValue;
    const char* label;
};

const juce::StringArray noChoices;

// Compares by position, so a parameter inserted or moved in the middle fails even when all the ids
// still exist. The ASSERT macros return from this function only; the calling test carries on.
void expectLayout (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                   const std::vector<ExpectedParameter>& expected)
{
    // Checked first because the loop indexes the parameters by the table's length.
    ASSERT_EQ (parameters.size(), static_cast<int> (expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& want = expected[i];
        SCOPED_TRACE (want.id);
        // The list holds base class pointers, which have no id or version hint; the cast reaches
        // them.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, want.id);
        EXPECT_EQ (withId->getVersionHint(), 1);
        // 100 is the longest name allowed back, well above any in the tables, so nothing is cut
        // short.
        EXPECT_EQ (withId->getName (100), want.name);
        EXPECT_EQ (withId->getLabel(), want.label);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (withId))
        {
            EXPECT_EQ (choice->choices, want.choices);
            // Every choice has to start at its first entry; a row cannot ask for another default.
            EXPECT_EQ (choice->getIndex(), 0);
        }
        else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (withId))
        {
            EXPECT_TRUE (want.choices.isEmpty());
            // The default travels as a float: 1 for "live" means on, 0 for "difference" means off.
            EXPECT_EQ (toggle->get(), want.defaultValue != 0.0f);
        }
        else
        {
            // Whatever is neither choice nor bool has to be a float; another type gives null and
            // stops the check here.
            auto* number = dynamic_cast<juce::AudioParameterFloat*> (withId);
            ASSERT_NE (number, nullptr);
            EXPECT_FLOAT_EQ (number->range.start, want.minimum);
            EXPECT_FLOAT_EQ (number->range.end, want.maximum);
            EXPECT_FLOAT_EQ (number->range.interval, want.interval);
            // Reads the current value, which equals the default only because the processor has
            // just been built.
            EXPECT_FLOAT_EQ (number->get(), want.defaultValue);
        }
    }
}

TEST (ProcessorCore, HostVisibleParametersInOrder)
{
    TrelkaProcessor processor;
    expectLayout (processor.getParameters(),
                  {
                      { "bypass", "Bypass", noChoices, 0, 1, 0, 0, "" },
                      { "listen", "Listen", { "A", "B", "Dry" }, 0, 0, 0, 0, "" },
                      { "output", "Output", noChoices, -24.0f, 12.0f, 0.01f, 0.0f, "dB" },
                  });
    // Compares pointers: the bypass given to the host is the same object as the one in the tree,
    // not a second parameter with the same id.
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameterTree().getParameter ("bypass"));
    // A skew of 1 makes the range linear in dB, which the round trip below relies on when it
    // expects 0.75 of the travel to be 3 dB.
    EXPECT_FLOAT_EQ (processor.getOutputParameter().range.skew, 1.0f);
}

// These live in a holder of their own and are absent from the processor's list, which the test
// above pins to three. The order of the choices matters as well, because a setting is stored and
// read by index: "Program" is 11 in "tab".
TEST (ProcessorCore, SettingsParametersInOrder)
{
    TrelkaProcessor processor;
    const auto onOff = noChoices;
    expectLayout (TestAccess::settingsHolder (processor).getParameters(),
                  {
                      { "level", "Test Level", noChoices, -60.0f, 0.0f, 0.1f, -18.0f, "dBFS" },
                      { "view", "View", { "Magnitude", "Phase", "Delay", "Impulse" }, 0, 0, 0, 0, "" },
                      { "channel", "Channel", { "Left", "Right", "Mid", "Side" }, 0, 0, 0, 0, "" },
                      { "tab", "Tab",
                        { "Linear", "Harmonics", "Distortion", "Dynamics", "Time", "Aliasing", "IMD", "Live",
                          "Probe", "Performance", "Checks", "Program" },
                        0, 0, 0, 0, "" },
                      { "hview", "Harmonics View", { "Harmonics", "Hammerstein" }, 0, 0, 0, 0, "" },
                      { "live", "Live", onOff, 0, 1, 0, 1, "" },
                      { "difference", "Difference", onOff, 0, 1, 0, 0, "" },
                      { "dview", "Distortion View", { "Spectrum", "Against Level", "Against Frequency", "Levels" },
                        0, 0, 0, 0, "" },
                      { "yview", "Dynamics View", { "Static Curve", "Attack and Release", "Scope", "Transfer" },
                        0, 0, 0, 0, "" },
                      { "tview", "Time View", { "Decay", "Noise" }, 0, 0, 0, 0, "" },
                      { "pview", "Performance View", { "Block Size", "In the DAW" }, 0, 0, 0, 0, "" },
                      { "aview", "Aliasing View", { "Spectrogram", "Worst Lines" }, 0, 0, 0, 0, "" },
                      { "iview", "IMD View", { "SMPTE", "CCIF", "DFD", "Multitone" }, 0, 0, 0, 0, "" },
                      { "rview", "Program View", { "Spectrum", "Difference", "Spectrogram", "Null" }, 0, 0, 0, 0, "" },
                      { "lview", "Live View", { "Spectrum", "Transfer", "Loudness", "Gain", "Stereo" }, 0, 0, 0, 0,
                        "" },
                      { "qmode", "Probe Mode", { "Send", "Return", "Loop", "File" }, 0, 0, 0, 0, "" },
                      { "qview", "Probe View", { "Response", "Harmonics", "Sine", "Multitone" }, 0, 0, 0, 0, "" },
                      { "freq", "Frequency", noChoices, 20.0f, 20000.0f, 1.0f, 997.0f, "Hz" },
                  });
    EXPECT_EQ (TestAccess::settingsHolder (processor).getName(), "Trelka settings");
    // The two type names become the tags of the saved XML's first two children, as the round trip
    // test checks.
    EXPECT_EQ (processor.getSettingsTree().state.getType().toString(), "SETTINGS");
    EXPECT_EQ (processor.getParameterTree().state.getType().toString(), "PARAMETERS");
}

TEST (ProcessorCore, FrequencyPutsOneKilohertzAtMidTravel)
{
    TrelkaProcessor processor;
    auto* freq = dynamic_cast<juce::AudioParameterFloat*> (processor.getSettingsTree().getParameter ("freq"));
    ASSERT_NE (freq, nullptr);
    // ln 0.5 / ln (980 / 19980), worked out by hand.
    EXPECT_NEAR (freq->range.skew, 0.229899, 1e-5);
    // The position is ((1000 - 20) / 19980) raised to the skew: 0.04905 to the power 0.2299 is
    // 0.5.
    EXPECT_NEAR (freq->range.convertTo0to1 (1000.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (freq->range.convertFrom0to1 (0.0f), 20.0f, 1e-3f);
    // The ends stay put whatever the skew, since 0 and 1 raised to a power do not change. The
    // tolerance is wider here because neighbouring floats near 20000 lie about 0.002 apart.
    EXPECT_NEAR (freq->range.convertFrom0to1 (1.0f), 20000.0f, 1e-2f);
    auto* level = dynamic_cast<juce::AudioParameterFloat*> (processor.getSettingsTree().getParameter ("level"));
    ASSERT_NE (level, nullptr);
    EXPECT_FLOAT_EQ (level->range.skew, 1.0f);
}

// Equal input and output are not enough: LCR, quadraphonic and disabled pairs match and are still
// refused. Only mono to mono and stereo to stereo pass.
TEST (ProcessorCore, BusLayouts)
{
    TrelkaProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        SCOPED_TRACE ((c.input.getDescription() + " -> " + c.output.getDescription()).toStdString());
        // The call only asks and applies nothing, so one processor serves all cases and still has
        // its default buses below.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorCore, UnpreparedAnswers)
{
    TrelkaProcessor processor;
    EXPECT_EQ (processor.getName(), "Corvane Trelka");
    // Before any prepareToPlay there is no device rate, and 48000 stands in for it.
    EXPECT_DOUBLE_EQ (processor.getSampleRateOrDefault(), 48000.0);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // One unnamed program rather than none, because some hosts cope badly with a count of 0.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // A block size of 0 is raised to 1, while the rate is taken as given.
    processor.prepareToPlay (96000.0, 0);
    EXPECT_DOUBLE_EQ (processor.getSampleRateOrDefault(), 96000.0);
    EXPECT_EQ (processor.getPreparedBlockSize(), 1);
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

TEST (ProcessorCore, StateRoundTripKeepsTreesAndEditorSize)
{
    TrelkaProcessor source;
    // The tree takes normalised values: 1.0 on "tab" is the last of its twelve entries, index 11.
    source.getParameterTree().getParameter ("output")->setValueNotifyingHost (0.75f);
    source.getSettingsTree().getParameter ("tab")->setValueNotifyingHost (1.0f);
    // Size and scale are set together, so each call passes the current value of the other. The
    // second call must not undo the size set by the first.
    source.setEditorGeometry (2, source.getEditorScale());
    source.setEditorGeometry (source.getEditorSizeIndex(), 1.5f);

    const auto saved = stateOf (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TRELKA"));
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    // Exactly three children, as nothing is loaded; asserted so that the lookups below cannot
    // return null.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "SETTINGS");
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "UI");

    // A second processor, so the values read back can only have come from the saved block.
    TrelkaProcessor restored;
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_FLOAT_EQ (restored.getOutputParameter().get(), 3.0f); // -24 + 0.75 * 36
    EXPECT_EQ (restored.getSettingsTree().getRawParameterValue ("tab")->load(), 11.0f);
    EXPECT_EQ (restored.getEditorSizeIndex(), 2);
    EXPECT_FLOAT_EQ (restored.getEditorScale(), 1.5f);
}

// Sizes are held to 0 to 2 and scales to 0.85 to 2. A missing attribute or a scale that is not
// finite gives the defaults, 1 and 1.0. Text that is no number reads as 0 and is then clamped, so
// "wide" ends at 0.85.
TEST (ProcessorCore, RestoreClampsEditorSizeAndIgnoresForeignData)
{
    struct Case
    {
        const char* ui;
        int size;
        float scale;
    };
    const Case cases[] = {
        { "<UI size=\"7\" scale=\"0.5\"/>", 2, 0.85f },
        { "<UI size=\"-3\" scale=\"9\"/>", 0, 2.0f },
        { "<UI/>", 1, 1.0f },
        { "<UI size=\"huge\" scale=\"wide\"/>", 0, 0.85f },
        { "<UI size=\"2\" scale=\"1e999\"/>", 2, 1.0f },
        { "<UI scale=\"nan\"/>", 1, 1.0f },
        { "<UI scale=\"-inf\"/>", 1, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ui);
        TrelkaProcessor processor;
        // Starts away from the defaults, so the 1 and 1.0 expected for missing attributes must
        // come from the restore and not be left over.
        processor.setEditorGeometry (0, processor.getEditorScale());
        processor.setEditorGeometry (processor.getEditorSizeIndex(), 1.7f);
        juce::XmlElement root ("TRELKA");
        // The root element takes ownership of the child, hence the release.
        root.addChildElement (juce::parseXML (c.ui).release());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (processor.getEditorSizeIndex(), c.size);
        EXPECT_FLOAT_EQ (processor.getEditorScale(), c.scale);
    }

    TrelkaProcessor processor;
    processor.setEditorGeometry (0, processor.getEditorScale());
    // A well-formed state under another root tag: its size of 2 must not be taken.
    juce::XmlElement other ("OTHER");
    other.addChildElement (juce::parseXML ("<UI size=\"2\"/>").release());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (other, block);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    // Bytes without the header JUCE puts before its XML, so no element can be read from them.
    const char junk[] = "not a state";
    processor.setStateInformation (junk, sizeof (junk));
    // One check covers both restores: 0 is neither the foreign size 2 nor the default 1.
    EXPECT_EQ (processor.getEditorSizeIndex(), 0);
}
} // namespace

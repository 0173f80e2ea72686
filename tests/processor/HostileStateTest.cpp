#include "processor/TrelkaProcessor.h"
#include "references/ReferenceSpec.h"
#include "tests/BoundedRun.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

#include <string>

// Saved states that did not come from the bench: damaged, cut short or made to do harm. Each
// must leave the bench sound, within a time and memory bound.
namespace
{
using trelka::plugin::TrelkaProcessor;

// The bytes JUCE's binary XML wrapper makes of a text: a mark, the text's length, the text.
juce::MemoryBlock wrapped (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

struct HostileState : testing::Test
{
    HostileState()
    {
        processor.prepareToPlay (48000.0, 512);
        juce::PluginDescription gain;
        EXPECT_TRUE (trelka::describeReference ("builtin:gain:-6", gain));
        juce::String error;
        EXPECT_TRUE (processor.loadSlot (0, gain, {}, error, TrelkaProcessor::keepWhatWasLoaded)) << error;
        processor.getOutputParameter().setValueNotifyingHost (processor.getOutputParameter().convertTo0to1 (-3.0f));
    }

    juce::String saved()
    {
        juce::MemoryBlock data;
        processor.getStateInformation (data);
        return juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()))->toString();
    }

    // Restores the bytes within the bound every hostile input is held to; returns the seconds.
    double restore (const juce::MemoryBlock& data)
    {
        return trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory, [&] {
            processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        });
    }

    trelka::test::TemporaryHome home;
    TrelkaProcessor processor;
};

TEST_F (HostileState, DocumentsThatAreNotSoundXmlChangeNothing)
{
    const auto before = saved();
    const std::pair<const char*, std::string> cases[] = {
        // JUCE's parser read past the end of these 11 bytes.
        { "a character cut short", "<TRELKA a=\xc3" },
        // JUCE's parser looped for ever on this.
        { "a processing instruction where an attribute belongs", "<TRELKA><B=<?x?>>" },
        { "entities of a document type", "<!DOCTYPE T [<!ENTITY e \"x\">]><TRELKA>&e;</TRELKA>" },
    };
    for (const auto& [label, text] : cases)
    {
        SCOPED_TRACE (label);
        EXPECT_LT (restore (wrapped (text)), 5.0);
        EXPECT_EQ (saved(), before);
    }
}

TEST_F (HostileState, OnlyTheTreesOwnParametersAreAppliedWithSoundValues)
{
    // output: -24 to 12 dB; listen: 3 choices, index 0 to 2; it starts at -3 dB and A.
    const struct
    {
        const char* label;
        const char* children;
        float output;
        int listen;
    } cases[] = {
        { "a NaN under another tag", "<X id=\"output\" value=\"nan\"/>", -3.0f, 0 },
        { "an exponent beyond the int range", "<PARAM id=\"output\" value=\"1e9999999999\"/>", -3.0f, 0 },
        { "no value", "<PARAM id=\"output\"/>", -3.0f, 0 },
        { "any tag applies a sound value", "<X id=\"output\" value=\"-6\"/><Y id=\"listen\" value=\"1\"/>", -6.0f, 1 },
        { "above the range", "<PARAM id=\"output\" value=\"1000\"/><PARAM id=\"listen\" value=\"7\"/>", 12.0f, 2 },
        { "below the range", "<PARAM id=\"output\" value=\"-1e300\"/><PARAM id=\"listen\" value=\"-1\"/>", -24.0f, 0 },
        { "the first of two", "<PARAM id=\"output\" value=\"-9\"/><PARAM id=\"output\" value=\"-1\"/>", -9.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        processor.getOutputParameter().setValueNotifyingHost (processor.getOutputParameter().convertTo0to1 (-3.0f));
        processor.getListenParameter().setValueNotifyingHost (0.0f);

        const auto text = std::string ("<TRELKA><PARAMETERS>") + c.children + "<PARAM id=\"nonsense\" value=\"1\"/></PARAMETERS></TRELKA>";
        EXPECT_LT (restore (wrapped (text)), 5.0);
        EXPECT_FLOAT_EQ (processor.getOutputParameter().get(), c.output);
        EXPECT_EQ (processor.getListenParameter().getIndex(), c.listen);

        // What is saved afterwards holds only numbers and only the tree's own parameters.
        const auto after = saved();
        EXPECT_FALSE (after.containsIgnoreCase ("nan"));
        EXPECT_FALSE (after.containsIgnoreCase ("inf"));
        EXPECT_FALSE (after.contains ("nonsense"));
    }
}

TEST_F (HostileState, WholeNumbersBeyondTheirTypeDoNotWrapAround)
{
    // 4294967296 wraps to 0 in a 32-bit reader, which would have restored slot A.
    const auto text = std::string ("<TRELKA><SLOT index=\"4294967296\"><PLUGIN name=\"G\" format=\"Reference\" ")
                    + "file=\"builtin:gain:0\"/></SLOT><UI size=\"99999999999\" scale=\"1e9999999999\"/></TRELKA>";
    EXPECT_LT (restore (wrapped (text)), 5.0);
    EXPECT_EQ (processor.getSlot (0).getInstance(), nullptr);
    EXPECT_EQ (processor.getEditorSizeIndex(), 2);
    EXPECT_FLOAT_EQ (processor.getEditorScale(), 1.0f);
}
} // namespace

/*
 * Checks how slots are written to XML, read back as load requests, and how the state text inside
 * them is decoded. createSlotXml and readSlotLoads are tested as a pair through printed XML, then
 * readSlotLoads alone on handwritten documents, and finally decodeState on sound and broken text.
 * The results are indexed by slot number, whatever the order of the elements.
 */
#include "processor/SavedState.h"
#include "tests/JucePrinters.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

juce::PluginDescription describe (const juce::String& name, const juce::String& file)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = file;
    d.uniqueId = 7;
    return d;
}

// Copies the first byte of each int in memory, which is the low byte on a little-endian machine.
// Values must lie in 0 to 255 to come out unchanged.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr);
    return xml;
}

TEST (SavedState, SlotElementRoundTrip)
{
    const auto state = bytes ({ 0, 1, 2, 250, 255, 17, 3 });
    juce::XmlElement root ("TRELKA");
    // release() hands the element to root, which deletes its children.
    root.addChildElement (createSlotXml (1, describe ("Gain", "/usr/lib/vst3/Gain.vst3"), state).release());

    auto* slot = root.getChildByName ("SLOT");
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getIntAttribute ("index", -1), 1);
    ASSERT_NE (slot->getChildByName ("PLUGIN"), nullptr);
    // JUCE's own form: the byte count, a full stop, then the characters.
    EXPECT_TRUE (slot->getChildByName ("STATE")->getAllSubText().startsWith ("7."));

    // Printing and parsing again makes the test cover the text form, not just the element tree.
    // Slot 0 has no element here, yet it is still pending with an empty description: restoring a
    // document also empties the slots it leaves out.
    const auto loads = readSlotLoads (*juce::parseXML (root.toString()));
    EXPECT_TRUE (loads[0].pending);
    EXPECT_TRUE (loads[0].description.fileOrIdentifier.isEmpty());
    EXPECT_TRUE (loads[1].pending);
    EXPECT_TRUE (loads[1].description.isDuplicateOf (describe ("Gain", "/usr/lib/vst3/Gain.vst3")));
    EXPECT_EQ (loads[1].state, state);
}

// Slot 0 appears twice and the later element wins, so First gives way to Later along with its file
// and state. The elements with index 2, with no index and with -1 must not disturb the results for
// slots 0 and 1.
TEST (SavedState, SlotElementsInDocumentOrder)
{
    const auto root = parse (R"(<TRELKA>
        <SLOT index="0"><PLUGIN name="First" format="VST3" file="/a.vst3" uniqueId="1"/></SLOT>
        <SLOT index="2"><PLUGIN name="Third slot" format="VST3" file="/c.vst3" uniqueId="1"/></SLOT>
        <SLOT><PLUGIN name="No index" format="VST3" file="/d.vst3" uniqueId="1"/></SLOT>
        <SLOT index="-1"><PLUGIN name="Negative" format="VST3" file="/e.vst3" uniqueId="1"/></SLOT>
        <SLOT index="0"><PLUGIN name="Later" format="VST3" file="/b.vst3" uniqueId="1"/><STATE>3.AQID</STATE></SLOT>
        <SLOT index="1"><STATE>3.AQID</STATE></SLOT>
      </TRELKA>)");
    const auto loads = readSlotLoads (*root);
    EXPECT_EQ (loads[0].description.name, "Later");
    EXPECT_EQ (loads[0].description.fileOrIdentifier, "/b.vst3");
    EXPECT_EQ (loads[0].state.getSize(), 3u);
    // A SLOT without a plug-in asks for an empty slot.
    EXPECT_TRUE (loads[1].pending);
    EXPECT_TRUE (loads[1].description.fileOrIdentifier.isEmpty());
}

// A later element replaces the whole request. B has no state of its own and must not be loaded
// with the three bytes meant for A.
TEST (SavedState, LaterSlotReplacesTheStateOfAnEarlierOne)
{
    const auto root = parse (R"(<TRELKA>
        <SLOT index="0"><PLUGIN name="A" format="VST3" file="/a.vst3" uniqueId="1"/><STATE>3.AQID</STATE></SLOT>
        <SLOT index="0"><PLUGIN name="B" format="VST3" file="/b.vst3" uniqueId="1"/></SLOT>
      </TRELKA>)");
    const auto loads = readSlotLoads (*root);
    EXPECT_EQ (loads[0].description.name, "B");
    EXPECT_EQ (loads[0].state.getSize(), 0u);
}

TEST (SavedState, StateTextIsDecodedOnlyWhenItIsSound)
{
    const auto threeBytes = bytes ({ 1, 2, 3 }).toBase64Encoding();
    const auto thousand = juce::MemoryBlock (1000, true).toBase64Encoding();
    // Each text is paired with the size it decodes to, or -1 where it must be refused. The refused
    // ones lack a plain decimal count before the full stop, or claim more bytes than their
    // characters carry: four characters of six bits make 24 bits, so three bytes at most.
    const std::pair<juce::String, juce::int64> cases[] = {
        { threeBytes, 3 },
        { thousand, 1000 },
        { "0.", 0 },
        { "", -1 },
        { "no full stop", -1 },
        { ".AQID", -1 },
        { "-1.AQID", -1 },
        { "+3.AQID", -1 },
        { "3 .AQID", -1 },
        { "4.AQID", -1 },               // four bytes cannot come from four characters
        { "2000000000.AQID", -1 },      // would make JUCE allocate 2 GB
        { "99999999999999.AQID", -1 },  // beyond the integer JUCE reads the count into
    };
    for (const auto& [text, size] : cases)
    {
        SCOPED_TRACE (text);
        // Starts with two bytes in the block, so a refusal must clear it rather than leave old
        // content behind. "0." also ends empty, but counts as success.
        juce::MemoryBlock state = bytes ({ 9, 9 });
        EXPECT_EQ (decodeState (text, state), size >= 0);
        EXPECT_EQ (static_cast<juce::int64> (state.getSize()), juce::jmax<juce::int64> (size, 0));
    }
    // The loop compares sizes only; this checks that the bytes themselves are right.
    juce::MemoryBlock state;
    ASSERT_TRUE (decodeState (threeBytes, state));
    EXPECT_EQ (state, bytes ({ 1, 2, 3 }));
}

} // namespace

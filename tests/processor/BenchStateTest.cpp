/*
 * Drives a TrelkaProcessor from the outside: a test loads slots and sets values, saves them as
 * XML, hands XML back and compares what the processor then reports or saves again. The helpers
 * turn that XML into the binary block a host would pass and back, so the tests can read and build
 * states as trees. The calling thread matters: a restore on the test's own thread has its slots
 * loaded when it returns, while one from another thread leaves the slot work waiting until the
 * test pumps the message loop. The BenchState fixture supplies the prepared processor, an in-test
 * plug-in format and a temporary home.
 */
#include "engine/AudioFile.h"
#include "tests/TestAccess.h"
#include "processor/RecentPlugins.h"
#include "processor/TrelkaProcessor.h"
#include "references/ReferenceSpec.h"
#include "tests/JucePrinters.h"
#include "tests/TemporaryHome.h"
#include "tests/TemporaryTree.h"

#include "TestInstances.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

using trelka::plugin::TestAccess;

// The whole bench saved and restored through the processor, and the slot work a restore queues
// for the message thread.
namespace
{
using trelka::plugin::TrelkaProcessor;
using trelka::test::TestFormat;

// The "builtin:" prefix is added here, so a test passes "gain:-6" but later compares the slot with
// "builtin:gain:-6". A spec that cannot be described fails through EXPECT, because ASSERT cannot
// be used in a function that returns a value.
juce::PluginDescription reference (const juce::String& spec)
{
    juce::PluginDescription description;
    EXPECT_TRUE (trelka::describeReference ("builtin:" + spec, description)) << spec;
    return description;
}

// A plug-in that no format can open.
juce::PluginDescription unopenable (const char* name, const char* format, const char* file)
{
    juce::PluginDescription description;
    description.name = name;
    description.pluginFormatName = format;
    description.fileOrIdentifier = file;
    description.uniqueId = 1234;
    return description;
}

// Goes through the same binary form a host stores, so each save also checks that the block can be
// parsed. Callers use the result without testing it for null.
std::unique_ptr<juce::XmlElement> saveXml (TrelkaProcessor& processor)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()));
    EXPECT_NE (xml, nullptr);
    return xml;
}

// The text form lets two whole states be compared in one check, attributes and element order
// included.
juce::String saveText (TrelkaProcessor& processor)
{
    return saveXml (processor)->toString();
}

// setStateInformation runs on whichever thread calls this, and that decides whether the slots are
// loaded on return.
void restore (TrelkaProcessor& processor, const juce::XmlElement& xml)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
}

// The join guarantees that setStateInformation has returned, yet the message loop has not run
// meanwhile, so the queued slot work is still pending. A restore that waited for the message
// thread would block here for good.
void restoreOnAnotherThread (TrelkaProcessor& processor, const juce::XmlElement& xml)
{
    std::thread ([&] { restore (processor, xml); }).join();
}

// Writes SLOT elements and nothing else, so a restore of the result says nothing about parameters,
// settings or the editor. The element names and nesting have to match what the processor saves,
// because one test compares a SLOT from here with a saved one character by character.
std::unique_ptr<juce::XmlElement> stateWithSlots (
    std::initializer_list<std::tuple<int, juce::PluginDescription, juce::MemoryBlock>> slots)
{
    auto root = std::make_unique<juce::XmlElement> ("TRELKA");
    for (const auto& [index, description, state] : slots)
    {
        auto* slot = root->createNewChildElement ("SLOT");
        slot->setAttribute ("index", index);
        // addChildElement takes ownership of the raw pointer, hence the release.
        slot->addChildElement (description.createXml().release());
        // A STATE element is written even for an empty block.
        slot->createNewChildElement ("STATE")->addTextElement (state.toBase64Encoding());
    }
    return root;
}

// Gives one "index=identifier" entry per SLOT in document order, such as "0=builtin:gain:-6". A
// slot that was not saved has no entry, so comparing the whole list also proves that nothing else
// was written. Each SLOT must have a PLUGIN child.
juce::StringArray slotIdentifiers (const juce::XmlElement& saved)
{
    juce::StringArray identifiers;
    for (auto* slot : saved.getChildWithTagNameIterator ("SLOT"))
        identifiers.add (slot->getStringAttribute ("index") + "="
                         + slot->getChildByName ("PLUGIN")->getStringAttribute ("file"));
    return identifiers;
}

// What the slot runs: the loaded plug-in's identifier, empty for an empty or missing slot.
juce::String loadedIn (TrelkaProcessor& processor, int index)
{
    const auto& slot = TestAccess::slot (processor, index);
    return slot.getInstance() != nullptr ? slot.getDescription().fileOrIdentifier : juce::String();
}

// Member order matters. The home is built before the processor and destroyed after it, so it
// covers the processor's whole life, and testFormat comes last because its initialiser uses the
// finished processor.
struct BenchState : testing::Test
{
    BenchState() : testFormat (prepare (processor)) {}

    // Adds the in-test plug-in format and prepares the processor; returns the format.
    static TestFormat* prepare (TrelkaProcessor& p)
    {
        // The format manager takes ownership in addFormat; the pointer stays usable as long as the
        // processor lives.
        auto* format = new TestFormat();
        p.getFormatManager().addFormat (format);
        p.prepareToPlay (48000.0, 512);
        return format;
    }

    // A failed ASSERT leaves this helper but not the test that called it, so the test's later
    // checks still run.
    void load (int index, const juce::PluginDescription& description)
    {
        juce::String error;
        ASSERT_TRUE (processor.loadSlot (index, description, {}, error, TrelkaProcessor::keepWhatWasLoaded)) << error;
    }

    trelka::test::TemporaryHome home; // loads of plug-ins other than references write the recent list there
    TrelkaProcessor processor;
    TestFormat* testFormat; // owned by the processor's format manager
};

// The plug-in parameter is moved after loading while the identifier stays "gain:-6", so the check
// for 0.25 covers the plug-in's own saved state and not just which plug-in was loaded.
TEST_F (BenchState, RoundTripThroughAFreshProcessorGivesIdenticalXml)
{
    load (0, reference ("gain:-6"));
    load (1, reference ("peak:1000:1:6"));
    processor.getSlot (0).getInstance()->getParameters()[0]->setValueNotifyingHost (0.25f);
    // setValueNotifyingHost expects a value normalised to 0..1, so -3 goes through the parameter's
    // range first.
    processor.getOutputParameter().setValueNotifyingHost (processor.getOutputParameter().convertTo0to1 (-3.0f));
    processor.getSettingsTree().getParameter ("level")->setValueNotifyingHost (0.5f);
    processor.getSettingsTree().getParameter ("tab")->setValueNotifyingHost (1.0f);
    // Size and scale are set by one call, so each call passes the other value back unchanged. The
    // second call must read the size index after the first has set it to 2.
    processor.setEditorGeometry (2, processor.getEditorScale());
    processor.setEditorGeometry (processor.getEditorSizeIndex(), 1.25f);
    // The folder has to outlive the second processor's read of the program file, so it stays in
    // scope to the end of the test.
    const trelka::test::TemporaryTree folder;
    const auto programFile = folder / "program.wav";
    ASSERT_TRUE (trelka::writeWavFile (programFile, juce::AudioBuffer<float> (2, 4800), 48000.0));
    juce::String error;
    ASSERT_TRUE (processor.loadProgram (programFile, error)) << error;

    const auto saved = saveXml (processor);
    EXPECT_EQ (slotIdentifiers (*saved), juce::StringArray ({ "0=builtin:gain:-6", "1=builtin:peak:1000:1:6" }));
    ASSERT_NE (saved->getChildByName ("UI"), nullptr);
    EXPECT_EQ (saved->getChildByName ("UI")->getIntAttribute ("size"), 2);
    EXPECT_EQ (saved->getIntAttribute ("version"), 1);
    ASSERT_NE (saved->getChildByName ("PROGRAM"), nullptr);
    EXPECT_EQ (saved->getChildByName ("PROGRAM")->getStringAttribute ("file"), programFile.getFullPathName());

    TrelkaProcessor fresh;
    prepare (fresh);
    // Runs on the message thread, so the slots can be checked right away, without pumping.
    restore (fresh, *saved);
    EXPECT_EQ (loadedIn (fresh, 0), "builtin:gain:-6");
    EXPECT_EQ (loadedIn (fresh, 1), "builtin:peak:1000:1:6");
    EXPECT_FLOAT_EQ (fresh.getSlot (0).getInstance()->getParameters()[0]->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (fresh.getOutputParameter().get(), -3.0f);
    EXPECT_EQ (fresh.getEditorSizeIndex(), 2);
    EXPECT_FLOAT_EQ (fresh.getEditorScale(), 1.25f);
    // The program file is read on the loader's thread.
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return fresh.getProgramAudio() != nullptr; }));
    EXPECT_EQ (fresh.getProgramAudio()->audio.getNumSamples(), 4800);
    EXPECT_EQ (saveText (fresh), saved->toString());
}

// The slot is filled again before each case, which shows that a restore whose plug-in cannot be
// opened removes the earlier one instead of keeping it. Comparing the whole SLOT element then
// covers index, description and state bytes together.
TEST_F (BenchState, APluginThatCannotBeOpenedStaysAsMissingAndIsWrittenBack)
{
    const std::pair<const char*, juce::PluginDescription> cases[] = {
        { "unknown reference", unopenable ("Whatever", "Reference", "builtin:nonsense:1") },
        { "vanished VST3", unopenable ("Gone", "VST3", "/nonexistent/Gone.vst3") },
    };
    for (const auto& [label, description] : cases)
    {
        SCOPED_TRACE (label);
        load (0, reference ("gain:0"));
        // The four bytes are no readable text and no plug-in ever accepts them, so they have to be
        // carried through the missing slot untouched.
        const auto state = stateWithSlots ({ { 0, description, juce::MemoryBlock ("\x01\x02\x03\xc8", 4) } });
        restore (processor, *state);

        const auto& slot = TestAccess::slot (processor, 0);
        EXPECT_EQ (slot.getInstance(), nullptr);
        EXPECT_TRUE (slot.isMissing());
        EXPECT_EQ (slot.getName(), description.name);
        EXPECT_TRUE (slot.getError().isNotEmpty());

        const auto saved = saveXml (processor);
        ASSERT_NE (saved->getChildByName ("SLOT"), nullptr);
        EXPECT_EQ (saved->getChildByName ("SLOT")->toString(), state->getChildByName ("SLOT")->toString());
    }
}

// Slot work waits for the message thread, but editor size and scale take effect inside the call.
// In between, the slots still run the old plug-ins while a save already describes the new ones.
TEST_F (BenchState, RestoreOffTheMessageThreadLoadsOnlyWhenTheUpdateRuns)
{
    load (0, reference ("gain:0"));
    const auto state = stateWithSlots ({ { 0, reference ("delay:10"), {} }, { 1, reference ("gain:-6"), {} } });
    auto* ui = state->createNewChildElement ("UI");
    ui->setAttribute ("size", 0);
    ui->setAttribute ("scale", 1.5);

    restoreOnAnotherThread (processor, *state);
    EXPECT_EQ (loadedIn (processor, 0), "builtin:gain:0");
    EXPECT_EQ (loadedIn (processor, 1), "");
    EXPECT_EQ (processor.getEditorSizeIndex(), 0); // applied at once
    EXPECT_FLOAT_EQ (processor.getEditorScale(), 1.5f);

    // A save in between writes the loads that are queued, not what the slots hold.
    EXPECT_EQ (slotIdentifiers (*saveXml (processor)), juce::StringArray ({ "0=builtin:delay:10", "1=builtin:gain:-6" }));

    // Slot 1 starts empty, so its filling shows that the update ran; slot 0 held a plug-in all
    // along and could not tell by being non-empty.
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return loadedIn (processor, 1).isNotEmpty(); }));
    EXPECT_EQ (loadedIn (processor, 0), "builtin:delay:10");
    EXPECT_EQ (loadedIn (processor, 1), "builtin:gain:-6");
    // The delay of 10 samples and the gain's 0 add up to 10.
    EXPECT_EQ (processor.getLatencySamples(), 10);
    EXPECT_EQ (slotIdentifiers (*saveXml (processor)), juce::StringArray ({ "0=builtin:delay:10", "1=builtin:gain:-6" }));
}

// A slot without a SLOT element is to be emptied. Until the loop runs, slot 0 still holds its
// gain, and a save that looked at the slots would bring it back in the next session.
TEST_F (BenchState, AQueuedRestoreThatEmptiesASlotDoesNotSaveThePluginAboutToGo)
{
    load (0, reference ("gain:0"));
    load (1, reference ("gain:-6"));
    restoreOnAnotherThread (processor, *stateWithSlots ({ { 1, reference ("gain:-6"), {} } }));

    EXPECT_EQ (slotIdentifiers (*saveXml (processor)), juce::StringArray ({ "1=builtin:gain:-6" }));
    // Slot 1 has the same identifier before and after, so slot 0 becoming empty is the sign that
    // the update ran.
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return loadedIn (processor, 0).isEmpty(); }));
    EXPECT_EQ (loadedIn (processor, 1), "builtin:gain:-6");
}

// What is absent means different things: no SLOT empties the slot, while no parameter, settings or
// UI element keeps the present value. An emptied slot is not a missing one.
TEST_F (BenchState, AnEmptyRootEmptiesBothSlotsAndLeavesTreesAndEditorAlone)
{
    load (0, reference ("gain:0"));
    load (1, reference ("gain:-6"));
    processor.getOutputParameter().setValueNotifyingHost (processor.getOutputParameter().convertTo0to1 (-3.0f));
    processor.setEditorGeometry (2, processor.getEditorScale());

    restore (processor, juce::XmlElement ("TRELKA"));
    EXPECT_EQ (loadedIn (processor, 0), "");
    EXPECT_EQ (loadedIn (processor, 1), "");
    EXPECT_FALSE (processor.getSlot (0).isMissing());
    EXPECT_FLOAT_EQ (processor.getOutputParameter().get(), -3.0f);
    EXPECT_EQ (processor.getEditorSizeIndex(), 2);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST_F (BenchState, OutsideInputThatIsNoBenchStateChangesNothing)
{
    load (0, reference ("gain:-6"));
    processor.setEditorGeometry (2, processor.getEditorScale());
    const auto before = saveText (processor);

    juce::MemoryBlock wrongRoot, notXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), wrongRoot);
    const char text[] = "VC2!\x10\0\0\0<TRELKA><SLOT";
    // The text contains zero bytes, so its length comes from the array, less the closing zero; a
    // length found by searching for a terminator would stop too early. Its SLOT tag is cut off.
    notXml.append (text, sizeof (text) - 1);
    juce::MemoryBlock truncated;
    // The state asks for delay:5 where gain:-6 is loaded, so taking even part of the shortened
    // block would show in the slot.
    juce::AudioProcessor::copyXmlToBinary (*stateWithSlots ({ { 0, reference ("delay:5"), {} } }), truncated);
    truncated.setSize (truncated.getSize() / 2);
    juce::MemoryBlock random (4096);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random (7).fillBitsRandomly (random.getData(), random.getSize());

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "nothing", {} }, { "wrong root", wrongRoot }, { "no XML", notXml }, { "cut in half", truncated },
        { "random bytes", random },
    };
    for (const auto& [label, data] : cases)
    {
        SCOPED_TRACE (label);
        // The bytes go in directly, because restore() would wrap them in a valid block. The
        // processor is not reset between cases, so a change made by one would also fail the
        // following ones.
        processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        EXPECT_EQ (saveText (processor), before);
        EXPECT_EQ (loadedIn (processor, 0), "builtin:gain:-6");
    }
    // A negative size must be turned away before it is used as a length, even though the pointer
    // is valid.
    processor.setStateInformation (random.getData(), -1);
    EXPECT_EQ (saveText (processor), before);
}

// The output parameter and the freq setting are stored under separate elements, PARAMETERS and
// SETTINGS, so both ways in are tried with each value.
TEST_F (BenchState, ParameterValuesThatAreNoNumbersLeaveTheParameterAsItWas)
{
    processor.getOutputParameter().setValueNotifyingHost (processor.getOutputParameter().convertTo0to1 (-3.0f));
    auto* freq = processor.getSettingsTree().getParameter ("freq");
    freq->setValueNotifyingHost (freq->convertTo0to1 (440.0f));

    // "1e999" looks like an ordinary number but lies beyond the range of a double, about 1.8e308,
    // so a check on the spelling alone would not catch it.
    for (const auto* value : { "nan", "-nan", "inf", "1e999", "-inf" })
    {
        SCOPED_TRACE (value);
        const auto state = juce::parseXML (juce::String ("<TRELKA><PARAMETERS><PARAM id=\"output\" value=\"") + value
                                           + "\"/><PARAM id=\"listen\" value=\"1\"/></PARAMETERS>"
                                             "<SETTINGS><PARAM id=\"freq\" value=\"" + value + "\"/></SETTINGS></TRELKA>");
        restore (processor, *state);
        EXPECT_FLOAT_EQ (processor.getOutputParameter().get(), -3.0f);
        EXPECT_FLOAT_EQ (processor.getSettingsTree().getRawParameterValue ("freq")->load(), 440.0f);
        EXPECT_EQ (processor.getListenParameter().getIndex(), 1); // the sound value beside them is taken
    }
}

TEST_F (BenchState, ReferencesStayOffTheRecentListAndOtherPluginsGoFirst)
{
    load (0, reference ("gain:0"));
    EXPECT_TRUE (trelka::plugin::loadRecentPlugins().empty());

    load (1, TestFormat::describe ("test:0.5:0"));
    // A restored plug-in enters the list too: 0.25 goes in front of 0.5, and the reference in slot
    // 1 adds nothing, which leaves two entries.
    restore (processor, *stateWithSlots ({ { 0, TestFormat::describe ("test:0.25:0"), {} },
                                           { 1, reference ("gain:-6"), {} } }));
    const auto recent = trelka::plugin::loadRecentPlugins();
    ASSERT_EQ (recent.size(), 2u);
    EXPECT_EQ (recent[0].fileOrIdentifier, "test:0.25:0");
    EXPECT_EQ (recent[1].fileOrIdentifier, "test:0.5:0");
}

// The mode decides what a failure leaves behind. With keepWhatWasLoaded the gain goes on running;
// with keepAsMissing it is gone and the slot names the plug-in that failed, which is also what a
// save writes. Neither failure enters the recent list.
TEST_F (BenchState, AFailedLoadKeepsThePluginOrLeavesItMissingByMode)
{
    load (0, reference ("gain:-6"));
    const auto failing = TestFormat::describe ("test:fail");

    juce::String error;
    EXPECT_FALSE (processor.loadSlot (0, failing, {}, error, TrelkaProcessor::keepWhatWasLoaded));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (loadedIn (processor, 0), "builtin:gain:-6");

    // Cleared so that the text compared with the slot's error comes from the second call.
    error.clear();
    EXPECT_FALSE (processor.loadSlot (0, failing, juce::MemoryBlock ("\x05", 1), error, TrelkaProcessor::keepAsMissing));
    EXPECT_EQ (loadedIn (processor, 0), "");
    EXPECT_TRUE (processor.getSlot (0).isMissing());
    EXPECT_EQ (processor.getSlot (0).getError(), error);
    EXPECT_EQ (slotIdentifiers (*saveXml (processor)), juce::StringArray ({ "0=test:fail" }));
    EXPECT_TRUE (trelka::plugin::loadRecentPlugins().empty());
}

TEST_F (BenchState, SlotIndicesOutsideZeroAndOneMeanTheNearestSlot)
{
    // Below 0 means A, above 1 means B: no index reaches past the two slots.
    struct Case
    {
        int index;
        int slot;
    };
    // The extreme int values catch index arithmetic that would overflow where -1 and 2 would not.
    for (const auto& c : { Case { -1, 0 }, Case { std::numeric_limits<int>::min(), 0 }, Case { 2, 1 },
                           Case { std::numeric_limits<int>::max(), 1 } })
    {
        SCOPED_TRACE (c.index);
        load (c.index, reference ("gain:-6"));
        EXPECT_EQ (loadedIn (processor, c.slot), "builtin:gain:-6");
        EXPECT_EQ (loadedIn (processor, 1 - c.slot), "");

        // Unloading follows the same rule as loading, and it leaves both slots empty for the next
        // case.
        processor.unloadSlot (c.index);
        EXPECT_EQ (loadedIn (processor, c.slot), "");
    }
}

TEST_F (BenchState, ASaveWhileARestoredSlotIsLoadingWritesTheRequest)
{
    // A host that saves on its own thread while the message thread is still making the plug-in.
    load (0, reference ("gain:-6"));
    juce::StringArray savedDuringLoad;
    // Called while the plug-in is being made, with the message thread inside the restore. The join
    // holds that thread until the save is done, so a save that needed the message thread, or a
    // lock held during creation, would never finish.
    testFormat->onCreate = [&] {
        std::thread ([&] { savedDuringLoad = slotIdentifiers (*saveXml (processor)); }).join();
    };

    restore (processor, *stateWithSlots ({ { 0, TestFormat::describe ("test:1:0"), {} } }));
    EXPECT_EQ (savedDuringLoad, juce::StringArray ({ "0=test:1:0" }));
    EXPECT_EQ (loadedIn (processor, 0), "test:1:0");
}
} // namespace

/*
 * Exercises the plug-in format that serves built-in processors under "builtin:" identifiers, going
 * through a JUCE format manager as a host would. The fixture registers the format, and its load
 * helper turns an identifier into an instance or an error. The first tests cover scanning, naming
 * and creation; the rest save and restore state. Parameter values travel in a state as normalised
 * numbers under their ids, and the tests rely on this to check round trips, foreign states and
 * damaged data.
 */
#include "ReferenceTestSupport.h"

#include "references/BuiltinReferences.h"
#include "references/ReferenceFormat.h"

namespace
{
using trelka::test::findParameter;
using trelka::test::render;
using trelka::test::whiteNoise;

// A new fixture is made for each test, so every test starts with its own manager holding this one
// format.
class ReferenceFormatTest : public ::testing::Test
{
protected:
    // The manager owns the format it is given and deletes it.
    ReferenceFormatTest() { formats.addFormat (new trelka::ReferenceFormat()); }

    // Only the format name and the identifier are filled in, which is all these tests need to
    // create an instance. On failure the result is null and error holds the reason, so callers
    // check the pointer before using it.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& identifier, juce::String& error)
    {
        juce::PluginDescription description;
        description.pluginFormatName = "Reference";
        description.fileOrIdentifier = identifier;
        return formats.createPluginInstance (description, 44100.0, 256, error);
    }

    // Index 0 is valid because the constructor has added exactly one format.
    juce::AudioPluginFormat& format() { return *formats.getFormat (0); }

    juce::AudioPluginFormatManager formats;
};

TEST_F (ReferenceFormatTest, EveryBuiltinReferenceLoadsByIdentifier)
{
    const auto references = trelka::builtinReferences();
    // Listed in the order the built-in table must keep, since the loop compares entry by entry.
    const juce::StringArray specs { "gain:0", "delay:256", "peak:1000:1:6", "lowpass:1000:0.7071", "poly:0.1:0.05",
                                    "tanh:2", "clip:0.5", "hammer", "comp:-20:4:5:100", "comb:1:241" };
    // Asserted before the loop, because a longer table would index past the end of specs.
    ASSERT_EQ (references.size(), 10u);

    for (size_t i = 0; i < references.size(); ++i)
    {
        const auto& [spec, text] = references[i];
        SCOPED_TRACE (spec);
        EXPECT_EQ (spec, specs[static_cast<int> (i)]);
        EXPECT_TRUE (text.isNotEmpty());

        juce::OwnedArray<juce::PluginDescription> found;
        // Goes the way a scan does: the identifier yields a description, and that description,
        // unedited, must be enough to create the instance.
        format().findAllTypesForFile (found, "builtin:" + spec);
        ASSERT_EQ (found.size(), 1);

        juce::String error;
        const auto instance = formats.createPluginInstance (*found[0], 44100.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (instance->getName(), found[0]->name);
        // The instance describes itself with the identifier it was loaded from, so a host that
        // stores this description can load the same processor again.
        EXPECT_EQ (instance->getPluginDescription().fileOrIdentifier, "builtin:" + spec);
        // Set to the host's rate and block size, but not prepared: that is the caller's.
        EXPECT_EQ (instance->getSampleRate(), 44100.0);
        EXPECT_EQ (instance->getBlockSize(), 256);
    }
}

TEST_F (ReferenceFormatTest, AnUnknownKindFailsThroughTheCallback)
{
    juce::String error;
    EXPECT_EQ (load ("builtin:nothing:1", error), nullptr);
    // The "builtin:" prefix is removed before the spec is parsed, so the message shows the spec
    // alone.
    EXPECT_EQ (error, "unknown built-in processor: nothing:1");
}

TEST_F (ReferenceFormatTest, FormatAnswers)
{
    auto& f = format();
    EXPECT_EQ (f.getName(), "Reference");
    EXPECT_TRUE (f.fileMightContainThisPluginType ("builtin:anything"));
    // The prefix is matched with its exact case, although the kind after it may be written in
    // capitals, as the PEAK test below shows.
    EXPECT_FALSE (f.fileMightContainThisPluginType ("Builtin:gain:0"));
    EXPECT_FALSE (f.fileMightContainThisPluginType ("/usr/lib/vst3/Gain.vst3"));
    // A kind without any numbers is already a complete spec, so it gets its proper name.
    EXPECT_EQ (f.getNameOfPluginFromIdentifier ("builtin:comp"), "Reference Compressor");
    // An identifier that names no reference is returned unchanged instead of as an empty name.
    EXPECT_EQ (f.getNameOfPluginFromIdentifier ("builtin:nothing"), "builtin:nothing");

    // An identifier that names no reference still "exists" but yields no type.
    juce::PluginDescription description;
    description.fileOrIdentifier = "builtin:nothing";
    // Only the prefix counts for this answer; the path further down lacks it and is reported as
    // gone.
    EXPECT_TRUE (f.doesPluginStillExist (description));
    EXPECT_FALSE (f.pluginNeedsRescanning (description));
    juce::OwnedArray<juce::PluginDescription> found;
    f.findAllTypesForFile (found, "builtin:nothing");
    EXPECT_TRUE (found.isEmpty());
    description.fileOrIdentifier = "/usr/lib/vst3/Gain.vst3";
    EXPECT_FALSE (f.doesPluginStillExist (description));

    EXPECT_FALSE (f.canScanForPlugins());
    EXPECT_TRUE (f.isTrivialToScan());
    // There are no files to search for, so even a real plug-in folder yields nothing.
    EXPECT_TRUE (f.searchPathsForPlugins (juce::FileSearchPath ("/usr/lib/vst3"), true, true).isEmpty());
    EXPECT_EQ (f.getDefaultLocationsToSearch().getNumPaths(), 0);
    EXPECT_FALSE (f.requiresUnblockedMessageThreadDuringCreation (description));
}

TEST_F (ReferenceFormatTest, StateRestoredIntoAFreshInstanceReproducesIt)
{
    auto references = trelka::builtinReferences();
    // Added because the built-in list has no fault, and this one has a bypass parameter besides
    // its gain.
    references.push_back ({ "fault:bypass", {} });
    const auto input = whiteNoise (2000);

    for (const auto& [spec, text] : references)
    {
        SCOPED_TRACE (spec);
        juce::String error;
        auto original = load ("builtin:" + spec, error);
        ASSERT_NE (original, nullptr) << error;
        auto parameters = original->getParameters();
        // Each parameter gets its own value, 0.3, 0.4, 0.5 and so on, so two that were swapped on
        // restoring would be caught. References without parameters skip this and are compared by
        // sound alone.
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue (0.3f + 0.1f * static_cast<float> (i));

        juce::MemoryBlock state;
        original->getStateInformation (state);

        auto restored = load ("builtin:" + spec, error);
        ASSERT_NE (restored, nullptr) << error;
        // The fresh instance still has the values of its spec at this point, so any match below
        // must come from the state.
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (restored->getParameters()[i]->getValue(), parameters[i]->getValue());

        // Both are prepared only after the state is in place, so they start rendering from the
        // same settings.
        original->prepareToPlay (44100.0, 256);
        restored->prepareToPlay (44100.0, 256);
        // The outputs must be identical, not just close, which holds only if no parameter lost
        // precision in the saved text.
        EXPECT_EQ (render (*restored, input, 256), render (*original, input, 256));
    }
}

TEST_F (ReferenceFormatTest, StateIsOneReferenceElementOfSpecAndNormalisedValues)
{
    juce::String error;
    // Mixed case and surrounding spaces are accepted. The numbers left out, q and gain, take
    // defaults and are still saved as attributes.
    auto bell = load ("builtin: PEAK:2000 ", error);
    ASSERT_NE (bell, nullptr) << error;
    findParameter (*bell, "gain")->setValue (0.75f);

    juce::MemoryBlock state;
    bell->getStateInformation (state);
    const auto element = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (element, nullptr);
    EXPECT_TRUE (element->hasTagName ("REFERENCE"));
    ASSERT_EQ (element->getNumAttributes(), 4);
    const char* names[] = { "spec", "freq", "q", "gain" };
    // The order is part of the check: the spec comes first, then the parameters.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (element->getAttributeName (i), names[i]);
    // The spec is stored trimmed but in its original capitals, and with the numbers it was loaded
    // with, not the changed gain.
    EXPECT_EQ (element->getStringAttribute ("spec"), "PEAK:2000");
    EXPECT_EQ (element->getDoubleAttribute ("gain"), 0.75);
    // The attribute is read as a double, so it is narrowed to the parameter's float before the
    // exact comparison.
    EXPECT_EQ (static_cast<float> (element->getDoubleAttribute ("freq")), findParameter (*bell, "freq")->getValue());

    // References without parameters write the spec alone.
    auto hammer = load ("builtin:hammer", error);
    // The block still holds the bell's state here. Finding a single attribute afterwards shows
    // that it was replaced and not appended to.
    hammer->getStateInformation (state);
    const auto hammerElement = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (hammerElement, nullptr);
    EXPECT_EQ (hammerElement->getNumAttributes(), 1);
}

TEST_F (ReferenceFormatTest, BytesThatAreNotAReferenceStateChangeNothing)
{
    juce::String error;
    auto gain = load ("builtin:gain:0", error);
    ASSERT_NE (gain, nullptr) << error;
    auto* parameter = findParameter (*gain, "gain");
    parameter->setValue (0.25f);

    juce::MemoryBlock other, plainText, onlySpec, notANumber;
    // Correctly wrapped, but with the wrong tag name.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), other);
    // The right element as bare text, 23 bytes without the terminator, but lacking the binary
    // header, so it must not be read as XML.
    plainText.append ("<REFERENCE gain=\"0.9\"/>", 23);
    juce::XmlElement specOnly ("REFERENCE");
    // A spec alone must not move the gain: restoring reads the parameter ids and does not apply
    // the numbers in the spec.
    specOnly.setAttribute ("spec", "gain:12");
    juce::AudioProcessor::copyXmlToBinary (specOnly, onlySpec);
    juce::XmlElement nan ("REFERENCE");
    nan.setAttribute ("gain", "nan");
    juce::AudioProcessor::copyXmlToBinary (nan, notANumber);
    juce::MemoryBlock random (64);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random generator (7);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = static_cast<char> (generator.nextInt (256));

    // One instance serves all blocks, since each of them must leave the value at 0.25 for the
    // next.
    for (const auto* block : { &other, &plainText, &onlySpec, &notANumber, &random })
    {
        gain->setStateInformation (block->getData(), static_cast<int> (block->getSize()));
        EXPECT_EQ (parameter->getValue(), 0.25f);
    }
    // A host may hand over no data at all; the null pointer must not be read.
    gain->setStateInformation (nullptr, 0);
    EXPECT_EQ (parameter->getValue(), 0.25f);
}

TEST_F (ReferenceFormatTest, AnotherKindsStateRestoresOnlyTheIdsThisInstanceHas)
{
    juce::String error;
    auto bell = load ("builtin:peak:300:2:-12", error);
    auto gain = load ("builtin:gain:0", error);
    ASSERT_NE (bell, nullptr);
    ASSERT_NE (gain, nullptr);

    juce::MemoryBlock state;
    bell->getStateInformation (state);
    // The bell's state carries freq, q and gain. The gain processor knows only the last, so the
    // other two are passed over and neither its kind nor its parameter list changes.
    gain->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    EXPECT_EQ (gain->getName(), "Reference Gain");
    ASSERT_EQ (gain->getParameters().size(), 1);
    // What carries over is the normalised position and not the decibels, so the two gains agree in
    // dB only where their ranges do.
    EXPECT_EQ (findParameter (*gain, "gain")->getValue(), findParameter (*bell, "gain")->getValue());
}
} // namespace

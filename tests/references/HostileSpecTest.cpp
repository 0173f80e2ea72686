/*
 * Feeds malformed text and extreme numbers to the spec parser, the plug-in format and the state
 * reader, timing each call under a memory limit. Text that is not valid UTF-8 must be refused with
 * the ordinary error, both by direct parsing and through the format manager. Numbers too large or
 * small for a double are accepted in a spec, where the parameter's range limits them, but ignored
 * in a saved state, where the old value stays.
 */
#include "ReferenceTestSupport.h"

#include "references/ReferenceFormat.h"
#include "tests/BoundedRun.h"

#include <string>

// Specs and reference states that did not come from the bench, each refused or read to a sound
// value within a time and memory bound.
namespace
{
using trelka::test::findParameter;

// The explicit byte count passes the text on as it is, including a last character that is cut
// short.
juce::String rawUtf8 (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

TEST (HostileSpec, TextThatIsNotUtf8IsRefusedByTheUsualPath)
{
    // JUCE's tokeniser copied a negative size for these, or read past their end.
    const std::pair<std::string, const char*> cases[] = {
        { "gain:\xc3", "gain:\xef\xbf\xbd" },
        { "\xf0", "\xef\xbf\xbd" },
        { "peak:1000:\xe2\x82", "peak:1000:\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xed\xa0\x80:1", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd:1" },
    };
    juce::AudioPluginFormatManager formats;
    // The format manager takes ownership of the format.
    formats.addFormat (new trelka::ReferenceFormat());
    for (const auto& [bytes, shown] : cases)
    {
        // The bytes are traced in hex because they cannot be printed as text.
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), static_cast<int> (bytes.size())));
        juce::String error;
        // The results are declared outside the measured lambda so that they can be checked after
        // it returns.
        std::unique_ptr<trelka::ReferenceProcessor> reference;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String loadError;
        juce::PluginDescription description;
        description.pluginFormatName = "Reference";
        description.fileOrIdentifier = rawUtf8 ("builtin:" + bytes);
        const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory, [&] {
            reference = trelka::parseReferenceSpec (rawUtf8 (bytes), error);
            instance = formats.createPluginInstance (description, 48000.0, 512, loadError);
        });
        EXPECT_LT (seconds, 5.0);
        EXPECT_EQ (reference, nullptr);
        // In the message, each bad byte of these cases is shown as one replacement sequence: the
        // two stray bytes after "peak:1000:" give two.
        EXPECT_EQ (error, "unknown built-in processor: " + juce::String::fromUTF8 (shown));
        EXPECT_EQ (instance, nullptr);
        EXPECT_TRUE (loadError.startsWith ("unknown built-in processor: ")) << loadError;
        // Describing the identifier must fail as well, so such a spec cannot show up as a plug-in
        // type that then refuses to load.
        EXPECT_FALSE (trelka::describeReference (description.fileOrIdentifier, description));
    }
}

TEST (HostileSpec, NumbersBeyondTheDoubleRangeAreLimitedByTheParameter)
{
    // An exponent beyond the int range overflowed inside JUCE's number reader. Gain: -60 to
    // 24 dB; a delay is limited to maxDelaySamples.
    const struct
    {
        const char* spec;
        // Null where there is no parameter to look up, as for the delay, which is judged by its
        // latency alone.
        const char* parameter;
        double plain;
        int latency;
    } cases[] = {
        { "gain:1e9999999999", "gain", 24.0, 0 },
        { "gain:-1e9999999999", "gain", -60.0, 0 },
        { "gain:1e-9999999999", "gain", 0.0, 0 },
        { "delay:1e9999999999", nullptr, 0.0, trelka::ReferenceProcessor::maxDelaySamples },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spec);
        juce::String error;
        std::unique_ptr<trelka::ReferenceProcessor> reference;
        const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory,
                                                                [&] { reference = trelka::parseReferenceSpec (c.spec, error); });
        EXPECT_LT (seconds, 5.0);
        // Must stop the test here, since the checks below dereference the pointer.
        ASSERT_NE (reference, nullptr) << error;
        EXPECT_EQ (reference->getLatencySamples(), c.latency);
        if (c.parameter != nullptr)
            EXPECT_DOUBLE_EQ (findParameter (*reference, c.parameter)->getPlainValue(), c.plain);
    }
}

TEST (HostileSpec, AStateOnlySetsParametersToFiniteValues)
{
    auto gain = trelka::test::makeReference ("gain:0");
    auto* parameter = findParameter (*gain, "gain");
    // 0.25 is neither end of the range, so an infinity that was limited to 0 or 1 instead of being
    // ignored would be noticed.
    parameter->setValue (0.25f);

    // Lays the data out as JUCE's binary XML does: two little-endian ints, the second being the
    // text length, then the text. It is written by hand because an XmlElement can only produce
    // well-formed text, which rules out the truncated cases.
    const auto wrap = [] (const std::string& text) {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (text.size()));
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };
    const std::pair<const char*, std::string> cases[] = {
        { "an exponent beyond the int range", "<REFERENCE gain=\"1e9999999999\"/>" },
        { "infinity", "<REFERENCE gain=\"-inf\"/>" },
        { "a character cut short", "<REFERENCE gain=\"\xc3" },
        { "a processing instruction where an attribute belongs", "<REFERENCE <?x?>/>" },
    };
    for (const auto& [label, text] : cases)
    {
        // The label names the failing case, since the text itself may hold a broken character.
        SCOPED_TRACE (label);
        const auto data = wrap (text);
        const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory, [&] {
            gain->setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        });
        EXPECT_LT (seconds, 5.0);
        // Every case leaves the value alone. The same 1e9999999999 in a spec is limited to the top
        // of the range, whereas in a state it is dropped.
        EXPECT_EQ (parameter->getValue(), 0.25f);
    }

    // Typed text is read the same way: 1e9999999999 dB is the top of the range.
    EXPECT_EQ (parameter->getValueForText ("1e9999999999"), 1.0f);
}
} // namespace

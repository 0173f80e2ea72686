/*
 * Tests the way from a spec string such as peak:2000:1 to a processor, and from a prefixed
 * identifier to a plugin description. Parsing is checked for defaults, clamping, the notes about
 * clamped arguments and the error for an unknown kind. The last test lowers the memory limit of
 * the whole process for a moment, to see that both the parser and the plugin format report a
 * failed allocation through their error string. That limit has to be restored before the
 * assertions that follow run.
 */
#include "ReferenceTestSupport.h"

#include "references/ReferenceFormat.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace
{
using trelka::test::findParameter;

// One accepted spec and what it must yield. The kind comes out trimmed and in lower case, whereas
// storedSpec loses only its outer spaces: " PEAK:2000 " has the kind peak but is stored as
// PEAK:2000.
struct ValidCase
{
    const char* spec;
    const char* kind;
    const char* name;
    const char* storedSpec;
    std::map<juce::String, double> plainValues; // every parameter the reference has
    // Left at 0 by the rows that do not give it; the delay rows and fault:latency do.
    int latency = 0;
};

TEST (ReferenceSpec, ValidSpecsMakeTheirProcessorsWithDefaultsAndClampedArguments)
{
    const auto maxDelay = trelka::ReferenceProcessor::maxDelaySamples;
    // An argument that is missing or empty takes its default, so peak::2 keeps 1000 Hz and sets q
    // to 2. Surplus arguments are ignored, text that is no number reads as 0, and 1e999 ends at
    // the top of the range. What is not a parameter, like the comb's delay, has no entry in
    // plainValues.
    const ValidCase cases[] = {
        { "gain:0", "gain", "Reference Gain", "gain:0", { { "gain", 0.0 } } },
        { "gain", "gain", "Reference Gain", "gain", { { "gain", 0.0 } } },
        { "gain:", "gain", "Reference Gain", "gain:", { { "gain", 0.0 } } },
        { "gain:-6.5", "gain", "Reference Gain", "gain:-6.5", { { "gain", -6.5 } } },
        { "gain:loud", "gain", "Reference Gain", "gain:loud", { { "gain", 0.0 } } },
        { "gain:100", "gain", "Reference Gain", "gain:100", { { "gain", 24.0 } } },
        { "gain:nan", "gain", "Reference Gain", "gain:nan", { { "gain", 0.0 } } },
        { "gain:1e999", "gain", "Reference Gain", "gain:1e999", { { "gain", 24.0 } } },
        { "Gain : 3 ", "gain", "Reference Gain", "Gain : 3", { { "gain", 3.0 } } },
        { " PEAK:2000 ", "peak", "Reference Bell", "PEAK:2000", { { "freq", 2000.0 }, { "q", 1.0 }, { "gain", 6.0 } } },
        { "peak::2", "peak", "Reference Bell", "peak::2", { { "freq", 1000.0 }, { "q", 2.0 }, { "gain", 6.0 } } },
        { "peak:50:0.5:-3:extra", "peak", "Reference Bell", "peak:50:0.5:-3:extra", { { "freq", 50.0 }, { "q", 0.5 }, { "gain", -3.0 } } },
        { "peak:1:100:-40", "peak", "Reference Bell", "peak:1:100:-40", { { "freq", 20.0 }, { "q", 10.0 }, { "gain", -24.0 } } },
        { "lowpass", "lowpass", "Reference Low-pass", "lowpass", { { "freq", 1000.0 }, { "q", 0.7071 } } },
        { "lowpass:500:2:9", "lowpass", "Reference Low-pass", "lowpass:500:2:9", { { "freq", 500.0 }, { "q", 2.0 } } },
        { "poly", "poly", "Reference Polynomial", "poly", { { "a2", 0.1 }, { "a3", 0.05 } } },
        { "poly:-2:2", "poly", "Reference Polynomial", "poly:-2:2", { { "a2", -1.0 }, { "a3", 1.0 } } },
        { "tanh", "tanh", "Reference Tanh", "tanh", { { "drive", 2.0 } } },
        { "tanh:0", "tanh", "Reference Tanh", "tanh:0", { { "drive", 0.01 } } },
        { "clip", "clip", "Reference Hard Clip", "clip", { { "threshold", 0.5 } } },
        { "clip:5", "clip", "Reference Hard Clip", "clip:5", { { "threshold", 1.0 } } },
        { "hammer:1:2", "hammer", "Reference Filter-Poly-Filter", "hammer:1:2", {} },
        { "comb", "comb", "Reference Decay", "comb", { { "rt60", 1.0 } } },
        { "comb:0.01:5", "comb", "Reference Decay", "comb:0.01:5", { { "rt60", 0.05 } } },
        { "comb:2:1e12", "comb", "Reference Decay", "comb:2:1e12", { { "rt60", 2.0 } } },
        { "comp", "comp", "Reference Compressor", "comp", { { "threshold", -20.0 }, { "ratio", 4.0 }, { "attack", 5.0 }, { "release", 100.0 } } },
        { "comp:-30:2:1:50", "comp", "Reference Compressor", "comp:-30:2:1:50", { { "threshold", -30.0 }, { "ratio", 2.0 }, { "attack", 1.0 }, { "release", 50.0 } } },
        { "comp:-99:0:0:9999", "comp", "Reference Compressor", "comp:-99:0:0:9999", { { "threshold", -60.0 }, { "ratio", 1.0 }, { "attack", 0.1 }, { "release", 2000.0 } } },
        { "fault", "fault", "Reference Fault block", "fault", { { "gain", 0.0 } } },
        { "fault:block", "fault", "Reference Fault block", "fault:block", { { "gain", 0.0 } } },
        { "fault:", "fault", "Reference Fault ", "fault:", { { "gain", 0.0 } } },
        { "fault: nan", "fault", "Reference Fault  nan", "fault: nan", { { "gain", 0.0 } } },
        { "fault:bypass", "fault", "Reference Fault bypass", "fault:bypass", { { "gain", 0.0 }, { "bypass", 0.0 } } },
        { "fault:latency", "fault", "Reference Fault latency", "fault:latency", { { "gain", 0.0 } }, 100 },
        { "delay", "delay", "Reference Delay", "delay", {}, 64 },
        { "delay:10.9", "delay", "Reference Delay", "delay:10.9", {}, 10 },
        { "delay:0", "delay", "Reference Delay", "delay:0", {}, 1 },
        { "delay:-5", "delay", "Reference Delay", "delay:-5", {}, 1 },
        { "delay:-1e12", "delay", "Reference Delay", "delay:-1e12", {}, 1 },
        // Counts from outside input are limited before they become integers or memory.
        { "delay:2e9", "delay", "Reference Delay", "delay:2e9", {}, maxDelay },
        { "delay:1e12", "delay", "Reference Delay", "delay:1e12", {}, maxDelay },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spec);
        // The marker shows that a successful parse leaves the caller's string as it was, so
        // callers should test the returned pointer and not the string.
        juce::String error ("untouched");
        const auto reference = trelka::parseReferenceSpec (c.spec, error);
        ASSERT_NE (reference, nullptr);
        EXPECT_EQ (error, "untouched");
        EXPECT_EQ (reference->getKind(), c.kind);
        EXPECT_EQ (reference->getName(), c.name);
        EXPECT_EQ (reference->getSpec(), c.storedSpec);
        EXPECT_EQ (reference->getLatencySamples(), c.latency);
        EXPECT_EQ (reference->getTotalNumInputChannels(), 2);
        EXPECT_EQ (reference->getTotalNumOutputChannels(), 2);

        // The count is compared first, so a parameter missing from the table fails too; the loop
        // alone would only look up the ids it knows.
        ASSERT_EQ (reference->getParameters().size(), static_cast<int> (c.plainValues.size()));
        for (const auto& [id, plain] : c.plainValues)
        {
            const auto* parameter = findParameter (*reference, id);
            ASSERT_NE (parameter, nullptr) << id;
            // The allowed error grows with the value, as float rounding does: 0.02 for 2000 Hz,
            // but never less than 1e-5 for small values such as a drive of 0.01.
            EXPECT_NEAR (parameter->getPlainValue(), plain, 1e-5 * std::max (1.0, std::abs (plain))) << id;
        }
    }
}

// What a spec asks for outside a processor's ranges is clamped, and the processor says what it
// asked and what it runs at instead; a spec within the ranges says nothing.
TEST (ReferenceSpec, AnArgumentOutOfRangeIsToldWithWhatItRunsAt)
{
    struct Case
    {
        const char* spec;
        std::vector<const char*> notes;
    };
    // A value on the limit, such as -60 dB, counts as within range. When several arguments are
    // clamped, the notes come in the order of the arguments. The wording is part of the check, so
    // a changed unit or number format has to be changed here as well.
    const Case cases[] = {
        { "gain:-120", { "Gain -120 dB is out of range: clamped to -60 dB" } },
        { "gain:-60", {} },
        { "gain:-6", {} },
        { "comp:-20:4:1000:100", { "Attack 1000 ms is out of range: clamped to 200 ms" } },
        { "comp:-99:50:5:100", { "Threshold -99 dB is out of range: clamped to -60 dB", "Ratio 50:1 is out of range: clamped to 20:1" } },
        { "peak:30000:1:6", { "Frequency 30000 Hz is out of range: clamped to 20000 Hz" } },
        { "tanh:50", { "Drive 50 is out of range: clamped to 20" } },
        { "comb:20:241", { "Decay 20 s is out of range: clamped to 10 s" } },
        { "delay:0", { "Delay 0 samples is out of range: clamped to 1 samples" } },
        { "delay:5000000", { "Delay 5000000 samples is out of range: clamped to 2097152 samples" } },
        { "delay:10.9", {} }, // a count is whole: 10 samples asks for nothing out of range
        { "fault:bypass", {} },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto reference = trelka::parseReferenceSpec (c.spec, error);
        ASSERT_NE (reference, nullptr) << c.spec;
        juce::StringArray expected;
        for (const auto* note : c.notes)
            expected.add (note);
        // Joined into one string, the notes are compared by text, number and order at once, and a
        // failure prints both lists whole.
        EXPECT_EQ (reference->getClampNotes().joinIntoString (" | "), expected.joinIntoString (" | ")) << c.spec;
    }
}

TEST (ReferenceSpec, UnknownKindsFailWithTheSpecAsPassed)
{
    // A kind has to match as a whole: gainx is not gain, and a space inside the word is not
    // removed. The builtin: prefix belongs to identifiers for describeReference, so here it is
    // read as a kind of its own and refused. The message repeats the spec with its outer spaces.
    for (const char* spec : { "", "   ", "gainx", "unknown:1", ":gain", "builtin:gain:0", " fault-block ", "g ain:1" })
    {
        juce::String error;
        EXPECT_EQ (trelka::parseReferenceSpec (spec, error), nullptr) << spec;
        EXPECT_EQ (error, juce::String ("unknown built-in processor: ") + spec);
    }
}

TEST (ReferenceSpec, DescribeFillsTheDescriptionOfABuiltinIdentifier)
{
    juce::PluginDescription description;
    // The identifier is the prefix builtin: followed by a spec, and it is kept whole in
    // fileOrIdentifier, so the arguments survive for a later load.
    ASSERT_TRUE (trelka::describeReference ("builtin:peak:200:3:-4", description));
    EXPECT_EQ (description.name, "Reference Bell");
    EXPECT_EQ (description.descriptiveName, "Reference Bell");
    EXPECT_EQ (description.pluginFormatName, "Reference");
    EXPECT_EQ (description.category, "Reference");
    EXPECT_EQ (description.manufacturerName, "Corvane Audio");
    EXPECT_EQ (description.version, "1.0");
    EXPECT_EQ (description.fileOrIdentifier, "builtin:peak:200:3:-4");
    EXPECT_EQ (description.uniqueId, juce::String ("peak").hashCode());
    EXPECT_EQ (description.deprecatedUid, juce::String ("peak").hashCode());
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_FALSE (description.hasSharedContainer);
    EXPECT_FALSE (description.hasARAExtension);

    // One id per kind, whatever the arguments; "hammer" hashes to a negative 32-bit value.
    juce::PluginDescription other;
    ASSERT_TRUE (trelka::describeReference ("builtin:peak:5000", other));
    EXPECT_EQ (other.uniqueId, description.uniqueId);
    ASSERT_TRUE (trelka::describeReference ("builtin:hammer", other));
    EXPECT_EQ (other.uniqueId, juce::String ("hammer").hashCode());
    EXPECT_LT (other.uniqueId, 0);
    EXPECT_EQ (other.name, "Reference Filter-Poly-Filter");
}

TEST (ReferenceSpec, DescribeLeavesTheDescriptionAloneForOtherIdentifiers)
{
    // The prefix is matched by case, unlike the kind in a spec, and an unknown or empty kind after
    // it is refused as well.
    for (const char* identifier : { "gain:0", "BUILTIN:gain:0", "builtin:", "builtin:nothing", "/usr/lib/vst3/Gain.vst3" })
    {
        juce::PluginDescription description;
        // A value set beforehand shows that a refused identifier writes nothing, not even a
        // cleared name.
        description.name = "untouched";
        EXPECT_FALSE (trelka::describeReference (identifier, description)) << identifier;
        EXPECT_EQ (description.name, "untouched");
        EXPECT_TRUE (description.fileOrIdentifier.isEmpty());
    }
}

size_t addressSpaceInUse()
{
    size_t pages = 0;
    // On Linux the first number in statm is the total virtual size in pages, the quantity
    // RLIMIT_AS limits; multiplied by the page size it is in bytes.
    std::ifstream ("/proc/self/statm") >> pages;
    return pages * static_cast<size_t> (sysconf (_SC_PAGESIZE));
}

TEST (ReferenceSpec, AFailedAllocationIsAnErrorNotAnException)
{
    // Two delay lines of 2^21 doubles need 32 MB; the process is left 8 MB more than it has.
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format, so it is not deleted here. It is registered
    // before the limit drops, to keep its own allocations out of the test.
    formats.addFormat (new trelka::ReferenceFormat());
    juce::PluginDescription description;
    description.pluginFormatName = "Reference";
    description.fileOrIdentifier = "builtin:comb:1:2097152";

    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_AS, &original), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, since an unprivileged
    // process could not raise it again afterwards.
    rlimit tight = original;
    tight.rlim_cur = addressSpaceInUse() + 8 * 1024 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_AS, &tight), 0);

    // Declared outside the try block so that the results outlive it and can be checked once the
    // limit is back.
    juce::String parseError, loadError;
    std::unique_ptr<trelka::ReferenceProcessor> parsed;
    std::unique_ptr<juce::AudioPluginInstance> loaded;
    bool threw = false;
    try
    {
        // The two calls cover both routes: the parser directly, then the format through the
        // manager. Each needs more than the 8 MB left, as a single line of 2^21 doubles already
        // takes 16 MB.
        parsed = trelka::parseReferenceSpec ("delay:2097152", parseError);
        loaded = formats.createPluginInstance (description, 48000.0, 512, loadError);
    }
    catch (...)
    {
        // The exception is only noted, because one that escaped would skip the restore below and
        // leave later tests short of memory. For the same reason no ASSERT stands between the two
        // limit changes: it would return early.
        threw = true;
    }
    setrlimit (RLIMIT_AS, &original);

    EXPECT_FALSE (threw);
    EXPECT_EQ (parsed, nullptr);
    EXPECT_EQ (parseError, "not enough memory for built-in processor: delay:2097152");
    EXPECT_EQ (loaded, nullptr);
    EXPECT_EQ (loadError, "not enough memory for built-in processor: comb:1:2097152");

    // With the memory back, the same spec loads.
    juce::String error;
    // Shows that the failure came from the limit and not from the spec: 2097152 is the longest
    // delay allowed, so it is valid unclamped.
    EXPECT_NE (trelka::parseReferenceSpec ("delay:2097152", error), nullptr);
}
} // namespace

#include "references/ReferenceSpec.h"

#include "references/BiquadReference.h"
#include "references/ClipReference.h"
#include "references/CombReference.h"
#include "references/CompressorReference.h"
#include "references/DelayReference.h"
#include "references/FaultReference.h"
#include "references/GainReference.h"
#include "references/HammersteinReference.h"
#include "references/PolyReference.h"
#include "references/TanhReference.h"

#include "platform/NumberText.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace trelka
{
namespace
{
// The arguments after the kind; a missing or empty one takes its default.
class Arguments
{
public:
    explicit Arguments (const juce::StringArray& specTokens) : tokens (specTokens) {}

    bool has (int index) const { return index < tokens.size() && tokens[index].isNotEmpty(); }

    double number (int index, double fallback) const
    {
        if (! has (index))
            return fallback;
        // "nan" reads as a NaN, which no parameter range can clamp: treat it as text that is
        // not a number.
        const auto value = readDouble (tokens[index]);
        return std::isnan (value) ? 0.0 : value;
    }

    // Truncated toward zero, after limiting to the int range while still a double: a count like
    // 1e12 would overflow the integer. The processor limits it to the delay it can hold, and
    // tells what it asked.
    int sampleCount (int index, int fallback) const
    {
        const auto limit = static_cast<double> (std::numeric_limits<int>::max());
        return static_cast<int> (std::clamp (number (index, fallback), -limit, limit));
    }

    juce::String text (int index, const juce::String& fallback) const
    {
        return index < tokens.size() ? tokens[index] : fallback;
    }

private:
    const juce::StringArray& tokens;
};

std::unique_ptr<ReferenceProcessor> makeReference (const juce::String& kind, const Arguments& args,
                                                   const juce::String& spec)
{
    if (kind == "gain")
        return std::make_unique<GainReference> (spec, args.number (1, 0.0));
    if (kind == "delay")
        return std::make_unique<DelayReference> (spec, args.sampleCount (1, 64));
    if (kind == "peak")
        return std::make_unique<BiquadReference> (spec, BiquadReference::bell, args.number (1, 1000.0),
                                                  args.number (2, 1.0), args.number (3, 6.0));
    if (kind == "lowpass")
        return std::make_unique<BiquadReference> (spec, BiquadReference::lowPass, args.number (1, 1000.0),
                                                  args.number (2, 0.7071), 0.0);
    if (kind == "poly")
        return std::make_unique<PolyReference> (spec, args.number (1, 0.1), args.number (2, 0.05));
    if (kind == "tanh")
        return std::make_unique<TanhReference> (spec, args.number (1, 2.0));
    if (kind == "clip")
        return std::make_unique<ClipReference> (spec, args.number (1, 0.5));
    if (kind == "hammer")
        return std::make_unique<HammersteinReference> (spec);
    if (kind == "fault")
        return std::make_unique<FaultReference> (spec, args.text (1, "block"));
    if (kind == "comb")
        return std::make_unique<CombReference> (spec, args.number (1, 1.0), args.sampleCount (2, 241));
    if (kind == "comp")
        return std::make_unique<CompressorReference> (spec, args.number (1, -20.0), args.number (2, 4.0),
                                                      args.number (3, 5.0), args.number (4, 100.0));
    return {};
}
} // namespace

std::unique_ptr<ReferenceProcessor> parseReferenceSpec (const juce::String& spec, juce::String& error)
{
    // JUCE's trimming and tokenising step over a character by its first byte alone, and run
    // past the end of text that is not UTF-8.
    if (! isValidUtf8 (spec))
    {
        error = "unknown built-in processor: " + withValidUtf8 (spec);
        return {};
    }

    const auto trimmed = spec.trim();
    const auto tokens = juce::StringArray::fromTokens (trimmed, ":", "");
    const auto kind = tokens.isEmpty() ? juce::String() : tokens[0].trim().toLowerCase();

    try
    {
        if (auto reference = makeReference (kind, Arguments (tokens), trimmed))
            return reference;
    }
    catch (const std::bad_alloc&)
    {
        // A restore that loads a long delay on a machine short of memory fails like any
        // plug-in that cannot be loaded, instead of throwing out of the restore.
        error = "not enough memory for built-in processor: " + spec;
        return {};
    }

    error = "unknown built-in processor: " + spec;
    return {};
}

bool describeReference (const juce::String& identifier, juce::PluginDescription& description)
{
    // Cutting the prefix off text that is not UTF-8 would already overrun JUCE's copy of the rest.
    if (! isValidUtf8 (identifier) || ! identifier.startsWith ("builtin:"))
        return false;

    juce::String error;
    const auto reference = parseReferenceSpec (identifier.substring (8), error);
    if (reference == nullptr)
        return false;

    reference->fillInPluginDescription (description);
    return true;
}
} // namespace trelka

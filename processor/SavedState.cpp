/*
 * Writes a slot as XML and turns saved XML back into slot loads, parameter values and editor
 * settings. Reading is defensive: numbers are checked or limited before use, and a missing or
 * unusable part falls back to a default, an empty slot or the present value. A slot's state passes
 * through decodeState, which checks the declared size before JUCE decodes it.
 */
#include "processor/SavedState.h"

#include "platform/NumberText.h"

#include <cmath>
#include <limits>
#include <set>

namespace trelka::plugin
{
std::unique_ptr<juce::XmlElement> createSlotXml (int index, const juce::PluginDescription& description,
                                                 const juce::MemoryBlock& state)
{
    auto slot = std::make_unique<juce::XmlElement> ("SLOT");
    slot->setAttribute ("index", index);
    slot->addChildElement (description.createXml().release());
    slot->createNewChildElement ("STATE")->addTextElement (state.toBase64Encoding());
    return slot;
}

std::array<PendingSlotLoad, 2> readSlotLoads (const juce::XmlElement& root)
{
    std::array<PendingSlotLoad, 2> loads;
    // Set before any element is read, so a slot the document doesn't name is still loaded, as
    // empty.
    for (auto& load : loads)
        load.pending = true;

    for (auto* slot : root.getChildWithTagNameIterator ("SLOT"))
    {
        // A missing index becomes -1 and is skipped, not taken for slot 0.
        const auto index = slot->hasAttribute ("index") ? readInteger (slot->getStringAttribute ("index")) : -1;
        if (index != 0 && index != 1)
            continue;

        auto& load = loads[static_cast<size_t> (index)];
        // Clears what an earlier element of the same index left, so a later one without a "STATE"
        // doesn't inherit the earlier state.
        load.description = {};
        load.state.reset();
        if (auto* plugin = slot->getChildByName ("PLUGIN"))
            load.description.loadFromXml (*plugin);
        if (auto* state = slot->getChildByName ("STATE"))
            decodeState (state->getAllSubText(), load.state);
    }
    return loads;
}

bool decodeState (const juce::String& text, juce::MemoryBlock& state)
{
    state.reset();
    const auto dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);
    // A dot at 0 or below means no count or no dot at all; at most ten digits keep the count well
    // within 64 bits.
    if (dot <= 0 || dot > 10 || ! count.containsOnly ("0123456789"))
        return false;

    // Each character carries six bits, so the characters after the dot bound the true size.
    const auto declared = count.getLargeIntValue();
    const auto characters = static_cast<juce::int64> (text.length() - dot - 1);
    // Eight characters hold 8 * 6 / 8 = 6 bytes, so a declared 6 passes and 7 is refused.
    if (declared > characters * 6 / 8 || declared > std::numeric_limits<int>::max())
        return false;

    return state.fromBase64Encoding (text);
}

juce::ValueTree readParameterTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree)
{
    juce::ValueTree restored (tree.state.getType());
    std::set<juce::String> seen;
    for (const auto* child : xml.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        auto* parameter = tree.getParameter (id);
        // The insert fails for an id already seen, which is how the first child wins.
        if (parameter == nullptr || ! seen.insert (id).second)
            continue;

        const auto& range = parameter->getNormalisableRange();
        auto value = child->hasAttribute ("value") ? readDouble (child->getStringAttribute ("value"))
                                                   : std::numeric_limits<double>::quiet_NaN();
        // getValue is normalised to 0 to 1, while the tree holds real units, hence the conversion.
        if (! std::isfinite (value))
            value = parameter->convertFrom0to1 (parameter->getValue());

        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        param.setProperty ("value", juce::jlimit (range.start, range.end, static_cast<float> (value)), nullptr);
        restored.appendChild (param, nullptr);
    }
    return restored;
}

int readEditorSize (const juce::XmlElement& ui)
{
    // A number outside the range goes to the nearest end: 7 becomes 2.
    return juce::jlimit (0, 2, ui.hasAttribute ("size") ? readInteger (ui.getStringAttribute ("size")) : 1);
}

float readEditorScale (const juce::XmlElement& ui)
{
    const auto scale = ui.hasAttribute ("scale") ? readDouble (ui.getStringAttribute ("scale")) : 1.0;
    // Finiteness is tested first because a NaN fails both of jlimit's comparisons and would come
    // out unchanged.
    return static_cast<float> (std::isfinite (scale) ? juce::jlimit (0.85, 2.0, scale) : 1.0);
}
} // namespace trelka::plugin

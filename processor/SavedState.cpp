#include "processor/SavedState.h"

#include <cmath>
#include <limits>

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
    for (auto& load : loads)
        load.pending = true;

    for (auto* slot : root.getChildWithTagNameIterator ("SLOT"))
    {
        const auto index = slot->getIntAttribute ("index", -1);
        if (index != 0 && index != 1)
            continue;

        auto& load = loads[static_cast<size_t> (index)];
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
    if (dot <= 0 || dot > 10 || ! count.containsOnly ("0123456789"))
        return false;

    // Each character carries six bits, so the characters after the dot bound the true size.
    const auto declared = count.getLargeIntValue();
    const auto characters = static_cast<juce::int64> (text.length() - dot - 1);
    if (declared > characters * 6 / 8 || declared > std::numeric_limits<int>::max())
        return false;

    return state.fromBase64Encoding (text);
}

juce::ValueTree readParameterTree (const juce::XmlElement& xml, const juce::ValueTree& current)
{
    auto tree = juce::ValueTree::fromXml (xml);
    for (auto index = tree.getNumChildren(); --index >= 0;)
    {
        auto child = tree.getChild (index);
        if (! child.hasType ("PARAM") || std::isfinite (static_cast<double> (child.getProperty ("value"))))
            continue;
        const auto now = current.getChildWithProperty ("id", child.getProperty ("id"));
        if (now.hasProperty ("value"))
            child.setProperty ("value", now.getProperty ("value"), nullptr);
        else
            tree.removeChild (index, nullptr);
    }
    return tree;
}

int readEditorSize (const juce::XmlElement& ui)
{
    return juce::jlimit (0, 2, ui.getIntAttribute ("size", 1));
}

float readEditorScale (const juce::XmlElement& ui)
{
    const auto scale = ui.getDoubleAttribute ("scale", 1.0);
    return static_cast<float> (std::isfinite (scale) ? juce::jlimit (0.85, 2.0, scale) : 1.0);
}
} // namespace trelka::plugin

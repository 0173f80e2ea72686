/*
 * Looks a parameter up by its id and ties a callback to it for as long as the caller keeps the
 * returned attachment.
 */
#include "editor/ParameterAttachments.h"

namespace trelka::plugin
{
std::unique_ptr<juce::ParameterAttachment> attachToParameter (juce::AudioProcessorValueTreeState& tree,
                                                              const juce::String& id,
                                                              std::function<void (float)> onChange)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return nullptr;
    // The last argument is the undo manager; with none, changes made through the attachment are
    // not recorded.
    return std::make_unique<juce::ParameterAttachment> (*parameter, std::move (onChange), nullptr);
}
} // namespace trelka::plugin

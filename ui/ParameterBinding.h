#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace trelka::ui
{
// Attaches a control to a parameter (null: none). The callback gets every new denormalised
// value on the message thread, the current one at once; the tooltip becomes the parameter's name
// and the control is enabled exactly while a parameter is bound. The caller drops its old
// attachment first.
template <typename Control>
std::unique_ptr<juce::ParameterAttachment> attachControl (Control& control, juce::RangedAudioParameter* parameter,
                                                          std::function<void (float)> onValue)
{
    std::unique_ptr<juce::ParameterAttachment> attachment;
    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (onValue), nullptr);
        attachment->sendInitialUpdate();
        control.setTooltip (parameter->getName (64));
    }
    control.setEnabled (parameter != nullptr);
    control.repaint();
    return attachment;
}
} // namespace trelka::ui

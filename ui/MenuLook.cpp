/*
 * Fills the look-and-feel's colour table once, in the constructor. Menus, tooltips and text
 * editors look their colours up there by id unless a component sets its own, so the colours apply
 * wherever this object is the look-and-feel in force.
 */
#include "ui/MenuLook.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace trelka::ui
{
MenuLook::MenuLook()
{
    const auto white = juce::Colours::white;
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfffbfbfc));
    setColour (juce::PopupMenu::textColourId, theme::ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme::ink);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::headerTextColourId, theme::inkSoft);
    setColour (juce::TooltipWindow::backgroundColourId, theme::ink);
    setColour (juce::TooltipWindow::textColourId, white);
    // Zero alpha makes the tooltip's outline invisible.
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::backgroundColourId, theme::ink);
    setColour (juce::TextEditor::textColourId, white);
    // The selection is a translucent white, so the ink background shows through and white text
    // stays readable on it.
    setColour (juce::TextEditor::highlightColourId, white.withAlpha (0.25f));
    setColour (juce::TextEditor::outlineColourId, white.withAlpha (0.4f));
    setColour (juce::TextEditor::focusedOutlineColourId, white.withAlpha (0.8f));
    setColour (juce::CaretComponent::caretColourId, white);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return font (12.0f, SemiBold, 0.0f);
}
} // namespace trelka::ui

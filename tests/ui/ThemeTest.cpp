/*
 * Pins the theme's derived colours, the colours that the menu look and feel sets, and the font of
 * its menus. Expected values are literal numbers, so a change to a theme colour shows up here as a
 * failure.
 */
#include "ui/MenuLook.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::ui;

TEST (Theme, TranslucentColoursDeriveFromInk)
{
    // The first byte is the alpha, 0x17 being 23 of 255 or about 9 %; the other three repeat the
    // ink's red, green and blue.
    EXPECT_EQ (theme::tint.getARGB(), 0x17101115u);
    EXPECT_EQ (theme::trackInk.getARGB(), 0x1c101115u);
    EXPECT_EQ (theme::knobInk, theme::ink);
    EXPECT_EQ (theme::knobPointer.getARGB(), 0xffffffffu);
}

TEST (MenuLook, SetsTheThemeColoursAndLeavesTheRest)
{
    // Translucent whites differ in alpha alone: 0x40 is 64 of 255, about 25 %, and 0x66 is 102,
    // exactly 40 %.
    MenuLook look;
    const struct
    {
        int id;
        juce::uint32 argb;
    } expected[] = {
        { 0x1000700, 0xfffbfbfc }, // pop-up background
        { 0x1000600, 0xff101115 }, // pop-up text
        { 0x1000900, 0xff101115 }, // highlighted background
        { 0x1000800, 0xffffffff }, // highlighted text
        { 0x1000601, 0xff5d636c }, // header text
        { 0x1001b00, 0xff101115 }, // tooltip background
        { 0x1001c00, 0xffffffff }, // tooltip text
        { 0x1001c10, 0x00000000 }, // tooltip outline
        { 0x1000200, 0xff101115 }, // text editor background
        { 0x1000201, 0xffffffff }, // text editor text
        { 0x1000202, 0x40ffffff }, // highlight, white at 25 %
        { 0x1000205, 0x66ffffff }, // outline, white at 40 %
        { 0x1000206, 0xccffffff }, // focused outline, white at 80 %
        { 0x1000204, 0xffffffff }, // caret
    };
    for (const auto& colour : expected)
        EXPECT_EQ (look.findColour (colour.id).getARGB(), colour.argb) << std::hex << colour.id;

    // An untouched JUCE look supplies the defaults, so colours outside the table are checked
    // without writing their values here.
    juce::LookAndFeel_V4 base;
    for (int id : { (int) juce::ComboBox::backgroundColourId, (int) juce::TextButton::buttonColourId,
                    (int) juce::ResizableWindow::backgroundColourId })
        EXPECT_EQ (look.findColour (id), base.findColour (id)) << std::hex << id;
}

TEST (MenuLook, MenusUseSemiBoldInter)
{
    // Typefaces are compared by pointer, so this set must stay alive for the menu font to come
    // from the same one.
    const auto held = fontSet();
    MenuLook look;
    const auto menuFont = look.getPopupMenuFont();
    EXPECT_EQ (menuFont.getTypefacePtr(), held->typefaces[SemiBold]);
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 12.0f);
}
} // namespace

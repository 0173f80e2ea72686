/*
 * Drives a knob with hand-made mouse events and checks the parameter it is bound to, the gestures
 * reported to the host, its texts and its painted pixels. The helpers call the knob's mouse
 * handlers directly, so a test has to keep JUCE's order of press, drag and release itself. A
 * GestureLog counts what reaches a parameter; where a test sets a start level, it creates the log
 * afterwards, so that the set-up is not counted.
 */
#include "WidgetTestSupport.h"

#include "ui/Knob.h"
#include "ui/KnobValueTexts.h"

namespace
{
using trelka::test::GestureLog;
using trelka::test::mouseEvent;
using trelka::ui::Knob;

// The TEST LEVEL knob on its parameter: -60 .. 0 dB in steps of 0.1, default -18.
class KnobTest : public trelka::test::WidgetTest
{
protected:
    KnobTest()
    {
        knob.setBounds (0, 0, 60, 64);
        knob.bind (&level);
    }

    // All events share x = 30, so only vertical travel can move the value.
    void press (float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        knob.mouseDown (mouseEvent (knob, { 30.0f, y }, mods));
    }
    void drag (float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        knob.mouseDrag (mouseEvent (knob, { 30.0f, y }, mods));
    }
    // The event carries no button flags, so the knob cannot learn from it which button was
    // pressed; whether a gesture has to end must come from its own state.
    void release (float y) { knob.mouseUp (mouseEvent (knob, { 30.0f, y }, {})); }
    void wheel (float deltaY, bool reversed = false, juce::ModifierKeys mods = {})
    {
        knob.mouseWheelMove (mouseEvent (knob, { 30.0f, 20.0f }, mods), { 0.0f, deltaY, reversed, false, false });
    }
    // The host interface takes normalised values: -30 dB goes in as 0.5.
    void setLevel (float dB) { level.setValueNotifyingHost (level.convertTo0to1 (dB)); }
    float levelNow() const { return level.convertFrom0to1 (level.getValue()); }

    juce::RangedAudioParameter& level = setting ("level");
    juce::RangedAudioParameter& frequency = setting ("freq");
    Knob knob { "Test level", trelka::ui::levelValueText };
};

TEST_F (KnobTest, DragCoversTheRangeIn220PixelsOr900WithShift)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // Travel over full distance gives the share of the 60 dB range: 110 / 220 and 450 / 900 are
    // both a half, which takes -60 to -30 dB.
    const struct
    {
        float distance;
        juce::ModifierKeys mods;
        float dB;
    } cases[] = {
        { 220.0f, {}, 0.0f },
        { 110.0f, {}, -30.0f },
        { 900.0f, shift, 0.0f },
        { 450.0f, shift, -30.0f },
    };
    for (const auto& c : cases)
    {
        setLevel (-60.0f);
        GestureLog log (level);
        press (500.0f, c.mods);
        // Two moves to one target: their travel must add up to the whole distance, and the gesture
        // must stay a single one however many moves it has.
        drag (500.0f - c.distance / 2.0f, c.mods);
        drag (500.0f - c.distance, c.mods);
        release (500.0f - c.distance);
        EXPECT_NEAR (knob.getValue(), c.dB, 1e-4f) << c.distance;
        EXPECT_NEAR (levelNow(), c.dB, 1e-4f);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        EXPECT_EQ (log.faults, 0);
    }
}

TEST_F (KnobTest, DragClampsAndTurnsBackAtOnce)
{
    setLevel (-60.0f);
    press (500.0f);
    drag (100.0f); // 400 pixels up: clamped at the top
    EXPECT_FLOAT_EQ (knob.getValue(), 0.0f);
    // The 180 pixels dragged beyond the top must be forgotten. If they had to be taken back first,
    // the value would still stand at 0 dB here.
    drag (122.0f); // 22 pixels down from there: a tenth of the range
    EXPECT_NEAR (knob.getValue(), -6.0f, 1e-4f);
    drag (900.0f);
    EXPECT_FLOAT_EQ (knob.getValue(), -60.0f);
    release (900.0f);
}

TEST_F (KnobTest, RightButtonChangesNothing)
{
    setLevel (-30.0f);
    // Created after setLevel, whose change would otherwise be counted.
    GestureLog log (level);
    press (500.0f, juce::ModifierKeys::rightButtonModifier);
    drag (300.0f, juce::ModifierKeys::rightButtonModifier);
    release (300.0f);
    EXPECT_FLOAT_EQ (levelNow(), -30.0f);
    EXPECT_EQ (log.begins, 0);
    EXPECT_EQ (log.ends, 0);
    EXPECT_EQ (log.changes, 0);
}

TEST_F (KnobTest, DoubleClickSendsTheDefaultWithBalancedGestures)
{
    setLevel (-30.0f);

    // JUCE's order: press, release, press, release, then the double click.
    GestureLog log (level);
    for (int click = 0; click < 2; ++click)
    {
        press (20.0f);
        release (20.0f);
    }
    knob.mouseDoubleClick (mouseEvent (knob, { 30.0f, 20.0f }, {}, 2));
    EXPECT_FLOAT_EQ (knob.getValue(), -18.0f);
    EXPECT_EQ (log.begins, log.ends);
    // Each of the two clicks opens and closes a gesture without changing the value; the double
    // click adds the third gesture and the only change.
    EXPECT_EQ (log.begins, 3);
    EXPECT_EQ (log.changes, 1);
    EXPECT_EQ (log.faults, 0);

    // A double click inside an open drag sends the default within that gesture.
    setLevel (-40.0f);
    GestureLog inDrag (level);
    press (20.0f);
    knob.mouseDoubleClick (mouseEvent (knob, { 30.0f, 20.0f }, {}, 2));
    EXPECT_FLOAT_EQ (knob.getValue(), -18.0f);
    // From y = 20 to -2 is 22 pixels up, a tenth of the range: -18 + 6 = -12 dB. A drag still
    // counting from its start at -40 would give -34.
    drag (20.0f - 22.0f); // the drag goes on from the default: +0.1 of 60 dB
    EXPECT_NEAR (knob.getValue(), -12.0f, 1e-4f);
    release (-2.0f);
    EXPECT_EQ (inDrag.begins, 1);
    EXPECT_EQ (inDrag.ends, 1);
    EXPECT_EQ (inDrag.faults, 0);
}

TEST_F (KnobTest, WheelSteps)
{
    // Steps of 0.02 (0.004 with Shift) of the normalised range: 1.2 dB (0.24 dB, which the
    // parameter's 0.1 dB grid takes to the nearest tenth).
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Only the sign of the delta counts, not its size: -0.3 moves a whole step, like 1.0. With
    // Shift, 0.5 + 0.004 is -29.76 dB, which the grid makes -29.8.
    const struct
    {
        float start, delta;
        bool reversed;
        juce::ModifierKeys mods;
        float dB;
    } cases[] = {
        { -30.0f, 1.0f, false, {}, -28.8f },
        { -30.0f, -0.3f, false, {}, -31.2f },
        { -30.0f, 1.0f, true, {}, -31.2f },
        { -30.0f, 1.0f, false, shift, -29.8f },
        { -0.6f, 1.0f, false, {}, 0.0f }, // 0.99 + 0.02 is clamped at 1
        { -59.4f, -1.0f, false, {}, -60.0f },
        { -30.0f, 0.00005f, false, {}, -30.0f }, // too small to count
    };
    for (const auto& c : cases)
    {
        setLevel (c.start);
        GestureLog log (level);
        wheel (c.delta, c.reversed, c.mods);
        EXPECT_NEAR (levelNow(), c.dB, 1e-4f) << c.start << " " << c.delta;
        // A wheel move that changes nothing must not open a gesture either. The exact comparison
        // is sound because start and target are the same literal in that row.
        EXPECT_EQ (log.begins, c.dB == c.start ? 0 : 1);
        EXPECT_EQ (log.ends, log.begins);
    }

    // Not while dragging.
    setLevel (-30.0f);
    press (20.0f);
    wheel (1.0f);
    EXPECT_FLOAT_EQ (levelNow(), -30.0f);
    release (20.0f);
}

TEST_F (KnobTest, RebindingOrDestroyingEndsAnOpenDrag)
{
    {
        GestureLog log (level);
        press (20.0f);
        // The gesture belongs to the old parameter, so it has to be closed there before the knob
        // moves on to the new one.
        knob.bind (&frequency);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        release (20.0f);
        // The late release finds no open gesture and must not end the old one a second time.
        EXPECT_EQ (log.ends, 1);
    }
    GestureLog log (frequency);
    {
        Knob doomed ("Frequency", {});
        doomed.bind (&frequency);
        // No release follows: the knob is destroyed at the end of this block, and its destructor
        // has to end the gesture. The log is declared outside so that it is still there to see it.
        doomed.mouseDown (mouseEvent (doomed, { 5.0f, 5.0f }));
    }
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
}

TEST_F (KnobTest, UnboundKnobIgnoresEverything)
{
    knob.bind (nullptr);
    EXPECT_FALSE (knob.isEnabled());
    GestureLog log (level);
    press (20.0f);
    drag (0.0f);
    release (0.0f);
    wheel (1.0f);
    knob.mouseDoubleClick (mouseEvent (knob, { 30.0f, 20.0f }, {}, 2));
    EXPECT_EQ (log.begins + log.changes, 0);

    juce::StringArray texts;
    knob.collectTexts (texts);
    // The value is the last text and is left out while there is no parameter to read it from; it
    // comes back with the next binding.
    EXPECT_EQ (texts.joinIntoString ("|"), "Test level|Test Level"); // the tooltip stays from the last binding

    knob.bind (&level);
    EXPECT_TRUE (knob.isEnabled());
    texts.clear();
    knob.collectTexts (texts);
    EXPECT_EQ (texts.joinIntoString ("|"), "Test level|Test Level|-18.0 dBFS");
}

TEST_F (KnobTest, FrequencyKnobReadsItsValue)
{
    Knob frequencyKnob ("Frequency", trelka::ui::frequencyValueText);
    frequencyKnob.bind (&frequency);
    const auto valueText = [&frequencyKnob]
    {
        juce::StringArray texts;
        frequencyKnob.collectTexts (texts);
        // The value comes after the name and the tooltip, so it is the last text.
        return texts[texts.size() - 1];
    };
    EXPECT_EQ (valueText(), "997 Hz");
    frequency.setValueNotifyingHost (frequency.convertTo0to1 (1000.0f));
    EXPECT_EQ (valueText(), "1.00 kHz");
}

TEST_F (KnobTest, BodyIsRenderedPerDisplayScale)
{
    trelka::test::paintToImage (knob, 1.0f);
    EXPECT_EQ (knob.getBody().image.getWidth(), 38);
    const auto atOne = knob.getBody().image;

    trelka::test::paintToImage (knob, 1.0f);
    // Images compare equal only when they share the same pixel data, so this shows that the body
    // was reused and not drawn again to look alike.
    EXPECT_EQ (knob.getBody().image, atOne);

    trelka::test::paintToImage (knob, 1.5f);
    // The body is 38 units wide, and 38 × 1.5 = 57 pixels.
    EXPECT_EQ (knob.getBody().image.getWidth(), 57);
    EXPECT_EQ (knob.getBody().image.getHeight(), 57);
    const auto atOneAndAHalf = knob.getBody().image;

    trelka::test::paintToImage (knob, 1.505f);
    // 38 × 1.505 = 57.19, which is still 57 whole pixels, so such a small change of scale must not
    // cause a new rendering.
    EXPECT_EQ (knob.getBody().image, atOneAndAHalf);

    // The cap is dark metal, nearly opaque: its conic segments are thinner than a pixel, so their
    // antialiased edges leave a trace of transparency (most at the centre, where they all meet).
    EXPECT_GE (atOneAndAHalf.getPixelAt (28, 18).getAlpha(), 245);
    EXPECT_EQ (atOneAndAHalf.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_LT (atOneAndAHalf.getPixelAt (28, 18).getBrightness(), 0.5f);
}

TEST_F (KnobTest, NoValueArcAtTheStart)
{
    // The track's start lies at -145 degrees: 14.5 pixels from (30, 18).
    const int x = juce::roundToInt (30.0f - 14.5f * std::sin (juce::degreesToRadians (145.0f)));
    const int y = juce::roundToInt (18.0f + 14.5f * std::cos (juce::degreesToRadians (145.0f)));

    Knob unbound ("Test level", {});
    // The same bounds put the same pixel of both knobs at (x, y), which makes the unbound knob a
    // reference without an arc.
    unbound.setBounds (knob.getBounds());
    const auto noArc = trelka::test::paintToImage (unbound).getPixelAt (x, y);

    setLevel (-60.0f);
    EXPECT_EQ (trelka::test::paintToImage (knob).getPixelAt (x, y), noArc);
    setLevel (-30.0f);
    // At the middle of the range the arc covers this pixel and adds to its alpha, so the
    // comparison above is not merely looking at a spot that no arc reaches.
    EXPECT_GT (trelka::test::paintToImage (knob).getPixelAt (x, y).getAlpha(), noArc.getAlpha());
}

TEST (KnobValueTexts, ReadAsTheMainViewShowsThem)
{
    using trelka::ui::frequencyValueText;
    using trelka::ui::levelValueText;
    EXPECT_EQ (frequencyValueText (997.0f), "997 Hz");
    EXPECT_EQ (frequencyValueText (20.0f), "20 Hz");
    // Exactly 1000 already reads in kHz with two decimals; below that the value is in whole Hz.
    EXPECT_EQ (frequencyValueText (1000.0f), "1.00 kHz");
    EXPECT_EQ (frequencyValueText (12500.0f), "12.50 kHz");
    EXPECT_EQ (frequencyValueText (20000.0f), "20.00 kHz");
    // Levels keep one decimal even when it is zero, and 0 dBFS carries no sign.
    EXPECT_EQ (levelValueText (-18.0f), "-18.0 dBFS");
    EXPECT_EQ (levelValueText (0.0f), "0.0 dBFS");
    EXPECT_EQ (levelValueText (-60.0f), "-60.0 dBFS");
}
} // namespace

#include "WidgetTestSupport.h"

#include "ui/Knob.h"
#include "ui/KnobValueTexts.h"

namespace
{
using trelka::test::GestureLog;
using trelka::test::mouseEvent;
using trelka::ui::Knob;

juce::AudioProcessorValueTreeState::ParameterLayout knobLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "Test Level",
                                                             juce::NormalisableRange<float> (-60.0f, 0.0f, 0.1f), -18.0f));
    return layout;
}

class KnobTest : public trelka::test::WidgetTest
{
protected:
    KnobTest()
    {
        knob.setBounds (0, 0, 60, 64);
        knob.bind (&amount);
    }

    void press (float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        knob.mouseDown (mouseEvent (knob, { 30.0f, y }, mods));
    }
    void drag (float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        knob.mouseDrag (mouseEvent (knob, { 30.0f, y }, mods));
    }
    void release (float y) { knob.mouseUp (mouseEvent (knob, { 30.0f, y }, {})); }
    void wheel (float deltaY, bool reversed = false, juce::ModifierKeys mods = {})
    {
        knob.mouseWheelMove (mouseEvent (knob, { 30.0f, 20.0f }, mods), { 0.0f, deltaY, reversed, false, false });
    }
    void setAmount (float v) { amount.setValueNotifyingHost (v); }

    trelka::test::ParameterHost host { knobLayout() };
    juce::RangedAudioParameter& amount = host.parameter ("amount");
    juce::RangedAudioParameter& level = host.parameter ("level");
    Knob knob { "Amount", [] (float v) { return juce::String (v, 2); } };
};

TEST_F (KnobTest, DragCoversTheRangeIn220PixelsOr900WithShift)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const struct
    {
        float distance;
        juce::ModifierKeys mods;
        float value;
    } cases[] = {
        { 220.0f, {}, 1.0f },
        { 110.0f, {}, 0.5f },
        { 900.0f, shift, 1.0f },
        { 450.0f, shift, 0.5f },
    };
    for (const auto& c : cases)
    {
        setAmount (0.0f);
        GestureLog log (amount);
        press (500.0f, c.mods);
        drag (500.0f - c.distance / 2.0f, c.mods);
        drag (500.0f - c.distance, c.mods);
        release (500.0f - c.distance);
        EXPECT_NEAR (knob.getValue(), c.value, 1e-5f) << c.distance;
        EXPECT_NEAR (amount.getValue(), c.value, 1e-5f);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        EXPECT_EQ (log.faults, 0);
    }
}

TEST_F (KnobTest, DragClampsAndTurnsBackAtOnce)
{
    press (500.0f);
    drag (100.0f); // 400 pixels up: clamped at 1
    EXPECT_FLOAT_EQ (knob.getValue(), 1.0f);
    drag (122.0f); // 22 pixels down from there
    EXPECT_NEAR (knob.getValue(), 0.9f, 1e-5f);
    drag (900.0f);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.0f);
    release (900.0f);
}

TEST_F (KnobTest, RightButtonChangesNothing)
{
    setAmount (0.5f);
    GestureLog log (amount);
    press (500.0f, juce::ModifierKeys::rightButtonModifier);
    drag (300.0f, juce::ModifierKeys::rightButtonModifier);
    release (300.0f);
    EXPECT_FLOAT_EQ (amount.getValue(), 0.5f);
    EXPECT_EQ (log.begins, 0);
    EXPECT_EQ (log.ends, 0);
    EXPECT_EQ (log.changes, 0);
}

TEST_F (KnobTest, DoubleClickSendsTheDefaultWithBalancedGestures)
{
    knob.bind (&level);
    level.setValueNotifyingHost (level.convertTo0to1 (-30.0f));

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
    EXPECT_EQ (log.begins, 3);
    EXPECT_EQ (log.changes, 1);
    EXPECT_EQ (log.faults, 0);

    // A double click inside an open drag sends the default within that gesture.
    level.setValueNotifyingHost (level.convertTo0to1 (-40.0f));
    GestureLog inDrag (level);
    press (20.0f);
    knob.mouseDoubleClick (mouseEvent (knob, { 30.0f, 20.0f }, {}, 2));
    EXPECT_FLOAT_EQ (knob.getValue(), -18.0f);
    drag (20.0f - 22.0f); // the drag goes on from the default: +0.1 of 60 dB
    EXPECT_NEAR (knob.getValue(), -12.0f, 1e-4f);
    release (-2.0f);
    EXPECT_EQ (inDrag.begins, 1);
    EXPECT_EQ (inDrag.ends, 1);
    EXPECT_EQ (inDrag.faults, 0);
}

TEST_F (KnobTest, WheelSteps)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const struct
    {
        float start, delta;
        bool reversed;
        juce::ModifierKeys mods;
        float value;
    } cases[] = {
        { 0.5f, 1.0f, false, {}, 0.52f },
        { 0.5f, -0.3f, false, {}, 0.48f },
        { 0.5f, 1.0f, true, {}, 0.48f },
        { 0.5f, 1.0f, false, shift, 0.504f },
        { 0.99f, 1.0f, false, {}, 1.0f },
        { 0.01f, -1.0f, false, {}, 0.0f },
        { 0.5f, 0.00005f, false, {}, 0.5f }, // too small to count
    };
    for (const auto& c : cases)
    {
        setAmount (c.start);
        GestureLog log (amount);
        wheel (c.delta, c.reversed, c.mods);
        EXPECT_NEAR (amount.getValue(), c.value, 1e-6f) << c.start << " " << c.delta;
        EXPECT_EQ (log.begins, c.value == c.start ? 0 : 1);
        EXPECT_EQ (log.ends, log.begins);
    }

    // Not while dragging.
    setAmount (0.5f);
    press (20.0f);
    wheel (1.0f);
    EXPECT_FLOAT_EQ (amount.getValue(), 0.5f);
    release (20.0f);
}

TEST_F (KnobTest, RebindingOrDestroyingEndsAnOpenDrag)
{
    {
        GestureLog log (amount);
        press (20.0f);
        knob.bind (&level);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        release (20.0f);
        EXPECT_EQ (log.ends, 1);
    }
    GestureLog log (level);
    {
        Knob doomed ("Level", {});
        doomed.bind (&level);
        doomed.mouseDown (mouseEvent (doomed, { 5.0f, 5.0f }));
    }
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
}

TEST_F (KnobTest, UnboundKnobIgnoresEverything)
{
    knob.bind (nullptr);
    EXPECT_FALSE (knob.isEnabled());
    GestureLog log (amount);
    press (20.0f);
    drag (0.0f);
    release (0.0f);
    wheel (1.0f);
    knob.mouseDoubleClick (mouseEvent (knob, { 30.0f, 20.0f }, {}, 2));
    EXPECT_EQ (log.begins + log.changes, 0);

    juce::StringArray texts;
    knob.collectTexts (texts);
    EXPECT_EQ (texts.joinIntoString ("|"), "Amount|Amount"); // the tooltip stays from the last binding

    knob.bind (&amount);
    EXPECT_TRUE (knob.isEnabled());
    texts.clear();
    knob.collectTexts (texts);
    EXPECT_EQ (texts.joinIntoString ("|"), "Amount|Amount|0.00");
}

TEST_F (KnobTest, BodyIsRenderedPerDisplayScale)
{
    trelka::test::paintToImage (knob, 1.0f);
    EXPECT_EQ (knob.getBody().image.getWidth(), 38);
    const auto atOne = knob.getBody().image;

    trelka::test::paintToImage (knob, 1.0f);
    EXPECT_EQ (knob.getBody().image, atOne);

    trelka::test::paintToImage (knob, 1.5f);
    EXPECT_EQ (knob.getBody().image.getWidth(), 57);
    EXPECT_EQ (knob.getBody().image.getHeight(), 57);
    const auto atOneAndAHalf = knob.getBody().image;

    trelka::test::paintToImage (knob, 1.505f);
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

    Knob unbound ("Amount", {});
    unbound.setBounds (knob.getBounds());
    const auto noArc = trelka::test::paintToImage (unbound).getPixelAt (x, y);

    setAmount (0.0f);
    EXPECT_EQ (trelka::test::paintToImage (knob).getPixelAt (x, y), noArc);
    setAmount (0.5f);
    EXPECT_GT (trelka::test::paintToImage (knob).getPixelAt (x, y).getAlpha(), noArc.getAlpha());
}

TEST (KnobValueTexts, ReadAsTheMainViewShowsThem)
{
    using trelka::ui::frequencyValueText;
    using trelka::ui::levelValueText;
    EXPECT_EQ (frequencyValueText (997.0f), "997 Hz");
    EXPECT_EQ (frequencyValueText (20.0f), "20 Hz");
    EXPECT_EQ (frequencyValueText (1000.0f), "1.00 kHz");
    EXPECT_EQ (frequencyValueText (12500.0f), "12.50 kHz");
    EXPECT_EQ (frequencyValueText (20000.0f), "20.00 kHz");
    EXPECT_EQ (levelValueText (-18.0f), "-18.0 dBFS");
    EXPECT_EQ (levelValueText (0.0f), "0.0 dBFS");
    EXPECT_EQ (levelValueText (-60.0f), "-60.0 dBFS");
}
} // namespace

/*
 * Checks how a row of segments maps a click to a choice, reports it to the bound setting and
 * paints itself. The pure position-to-index function is tested first; the other tests drive a
 * fixture's control with synthetic mouse events. A GestureLog listening to the "view" setting
 * shows what a host would see of each click. The later tests cover binding, unbinding, the painted
 * pill, hovering and the collected texts.
 */
#include "WidgetTestSupport.h"

#include "ui/Segmented.h"
#include "ui/Theme.h"

namespace
{
using trelka::test::GestureLog;
using trelka::test::mouseEvent;
using trelka::ui::Segmented;

class SegmentedTest : public trelka::test::WidgetTest
{
protected:
    // A width of 204 leaves 50 pixels for each of the four segments between margins of 2, which
    // the positions in the tests rely on.
    SegmentedTest() { segmented.setBounds (0, 0, 204, 20); }

    void click (float x) { segmented.mouseDown (mouseEvent (segmented, { x, 10.0f })); }

    // The LINEAR tab's view: Magnitude, Phase, Delay, Impulse.
    juce::RangedAudioParameter& view = setting ("view");
    // A member of the derived fixture, so it is destroyed before the settings in the base class
    // whose parameter it may still be bound to.
    Segmented segmented { { "MAG", "PHASE", "DELAY", "IMPULSE" } };
};

TEST (SegmentedGeometry, SegmentUnderAPoint)
{
    // Width 204, four segments of 50 pixels from x = 2.
    const struct
    {
        // Positions left of the row down to -47 still count as segment 0: (-47 - 2) / 50 is -0.98,
        // which truncates to 0, while -48 gives -1. No segments, no width left for them or a huge
        // position all give -1.
        float x, width;
        int count, segment;
    } cases[] = {
        { 1.0f, 204.0f, 4, 0 },     { 2.0f, 204.0f, 4, 0 },    { 51.9f, 204.0f, 4, 0 },
        { 52.0f, 204.0f, 4, 1 },    { 201.9f, 204.0f, 4, 3 },  { 202.0f, 204.0f, 4, -1 },
        { 500.0f, 204.0f, 4, -1 },  { -47.0f, 204.0f, 4, 0 },  { -48.0f, 204.0f, 4, -1 },
        { -1000.0f, 204.0f, 4, -1 }, { 10.0f, 204.0f, 0, -1 }, { 1.0f, 4.0f, 2, -1 },
        { 1e30f, 204.0f, 4, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Segmented::segmentAt (c.x, c.width, c.count), c.segment) << c.x << " of " << c.width;
}

TEST_F (SegmentedTest, EachClickIsOneGesture)
{
    segmented.bind (&view);
    GestureLog log (view);

    // (110 - 2) / 50 is 2.16, so this lands in segment 2.
    click (110.0f);
    EXPECT_EQ (view.convertFrom0to1 (view.getValue()), 2.0f);
    EXPECT_EQ (segmented.getSelected(), 2);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    EXPECT_EQ (log.changes, 1);

    // The selected segment again: a gesture with no change of value.
    click (110.0f);
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.ends, 2);
    EXPECT_EQ (log.changes, 1);

    // The segments end at x = 202, so a click in the right margin must not even open a gesture.
    click (203.0f);
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.faults, 0);
}

TEST_F (SegmentedTest, FollowsTheParameterAndIgnoresClicksWhenUnbound)
{
    EXPECT_TRUE (segmented.isEnabled());
    GestureLog log (view);
    click (60.0f);
    EXPECT_EQ (log.begins, 0);

    // Set before binding, so the control has to take up the current value and not just wait for
    // the next change.
    view.setValueNotifyingHost (view.convertTo0to1 (3.0f));
    segmented.bind (&view);
    EXPECT_EQ (segmented.getSelected(), 3);
    view.setValueNotifyingHost (view.convertTo0to1 (1.0f));
    EXPECT_EQ (segmented.getSelected(), 1);

    auto& timeView = setting ("tview");
    timeView.setValueNotifyingHost (timeView.convertTo0to1 (1.0f));
    segmented.bind (&timeView);
    EXPECT_EQ (segmented.getSelected(), 1);
    segmented.bind (nullptr);
    EXPECT_FALSE (segmented.isEnabled());
    click (60.0f);
    EXPECT_EQ (log.begins, 0);
}

TEST_F (SegmentedTest, PillOnlyWhileBound)
{
    // Inside the first segment's pill, clear of its label.
    const auto pixel = [this] { return trelka::test::paintToImage (segmented).getPixelAt (6, 10); };
    // Only the alpha is compared, because the image stores premultiplied channels and a faint
    // colour does not come back from them exactly.
    EXPECT_EQ (pixel().getAlpha(), trelka::ui::theme::tint.getAlpha());

    segmented.bind (&view);
    EXPECT_EQ (pixel().getARGB(), trelka::ui::theme::ink.getARGB());
}

TEST_F (SegmentedTest, HoverAndTexts)
{
    segmented.mouseMove (mouseEvent (segmented, { 160.0f, 10.0f }));
    EXPECT_EQ (segmented.getHovered(), 3);
    segmented.mouseMove (mouseEvent (segmented, { 203.0f, 10.0f }));
    EXPECT_EQ (segmented.getHovered(), -1);
    // Puts the hover on segment 0 first, so that the exit has something to clear.
    segmented.mouseMove (mouseEvent (segmented, { 3.0f, 10.0f }));
    segmented.mouseExit (mouseEvent (segmented, { 300.0f, 10.0f }));
    EXPECT_EQ (segmented.getHovered(), -1);

    segmented.bind (&view);
    juce::StringArray texts;
    segmented.collectTexts (texts);
    EXPECT_EQ (texts.joinIntoString ("|"), "MAG|PHASE|DELAY|IMPULSE|View");
}
} // namespace

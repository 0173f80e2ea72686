// What the main view paints itself, without a display: the background image at the display's
// scale, its captions per tab, the status block and the drop overlay.

#include "tests/editor/EditorBench.h"
#include "ui/Theme.h"
#include "editor/HeaderImage.h"
#include "editor/HeaderMetrics.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

// Whether any pixel of the area differs between the two images.
bool differIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

// Whether any pixel of the area is darker than half grey.
bool inked (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                return true;
    return false;
}

class Painting : public ::testing::Test
{
protected:
    std::shared_ptr<trelka::ui::PellunFonts::FontSet> fonts = trelka::ui::fontSet();
};

TEST_F (Painting, TheBackgroundIsMadeAtTheDisplayScaleAndAlwaysTheSame)
{
    const auto image = renderHeaderImage (1240, 744, 1.0f, 0);
    EXPECT_EQ (image.getWidth(), 1240);
    EXPECT_EQ (image.getHeight(), 744);
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    // Inside the content panel, below its top glow: the panel's own colour, untouched.
    EXPECT_EQ (image.getPixelAt (620, 600).getARGB(), 0xff0a0b0du);
    EXPECT_EQ (image.getPixelAt (620, 600), trelka::ui::theme::deepInk);
    // The top row: opaque white under the frame's line, the rule colour 0xb9bec6 at 0.8:
    // 0.8 x (185, 190, 198) + 0.2 x 255 = (199, 203, 209.4), within the blend's integer rounding.
    const auto top = image.getPixelAt (620, 0);
    EXPECT_NEAR (top.getRed(), 199, 1);
    EXPECT_NEAR (top.getGreen(), 203, 1);
    EXPECT_NEAR (top.getBlue(), 209, 1);

    const auto scaled = renderHeaderImage (1240, 744, 1.5f, 0);
    EXPECT_EQ (scaled.getWidth(), 1860);
    EXPECT_EQ (scaled.getHeight(), 1116);
    EXPECT_EQ (scaled.getPixelAt (930, 900).getARGB(), 0xff0a0b0du);

    EXPECT_TRUE (sameBytes (renderHeaderImage (1240, 744, 1.0f, 0), image));
    EXPECT_TRUE (sameBytes (renderHeaderImage (1240, 744, 1.5f, 0), scaled));

    const auto tiny = renderHeaderImage (1, 1, 0.1f, 0);
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);
}

TEST_F (Painting, ThePanelWidthFollowsTheViewWithinItsLimits)
{
    const std::pair<int, int> cases[] = { { 1100, 410 }, { 1106, 410 }, { 1107, 411 }, { 1240, 544 },
                                          { 1255, 559 }, { 1256, 560 }, { 1440, 560 } };
    for (const auto& [width, panel] : cases)
        EXPECT_EQ (panelWidth (width), panel) << width;
}

TEST_F (Painting, TheCaptionsAreThoseOfTheTab)
{
    EXPECT_EQ (captionsForTab (-1).size(), 0u);
    EXPECT_EQ (captionsForTab (12).size(), 0u);
    EXPECT_EQ (captionsForTab (10).size(), 1u);

    // "VIEW" at 112 on LINEAR, at 178 on DISTORTION; nothing at either on CHECKS. Baseline H - 84.
    const auto linear = renderHeaderImage (1240, 744, 1.0f, 0);
    const auto distortion = renderHeaderImage (1240, 744, 1.0f, 2);
    const auto checks = renderHeaderImage (1240, 744, 1.0f, 10);
    const juce::Rectangle<int> at112 (112, 744 - 92, 30, 10), at178 (178, 744 - 92, 30, 10);
    EXPECT_TRUE (inked (linear, at112));
    EXPECT_FALSE (inked (linear, at178));
    EXPECT_TRUE (inked (distortion, at178));
    EXPECT_FALSE (inked (distortion, at112));
    EXPECT_FALSE (inked (checks, at112));
    EXPECT_FALSE (inked (checks, at178));
    EXPECT_TRUE (inked (checks, { 552, 744 - 92, 40, 10 })); // MEASURE stays
}

class PaintedView : public EditorBench
{
protected:
    juce::Image snapshot() { return view().createComponentSnapshot (view().getLocalBounds(), true, 1.0f); }
};

TEST_F (PaintedView, TheStatusBlockAndTheCaptionsFollowTheView)
{
    load (0, "gain:0");
    openEditor();
    const int w = view().getWidth(), h = view().getHeight();
    const auto p = panelWidth (w);
    const juce::Rectangle<int> firstLine (w - p + 2, h - 99, 200, 11);

    const auto before = snapshot();
    EXPECT_TRUE (inked (before, firstLine)); // "A  REFERENCE GAIN  -  CORVANE AUDIO"
    EXPECT_EQ (view().statusLines()[0], "A  REFERENCE GAIN  -  CORVANE AUDIO");

    processor->unloadSlot (0);
    view().timerCallback();
    const auto after = snapshot();
    EXPECT_EQ (view().statusLines()[0], "NO PLUG-IN LOADED");
    EXPECT_TRUE (differIn (before, after, firstLine));

    // A new tab empties the cached background: the captions are the new tab's.
    view().setSetting ("tab", 2.0f);
    const auto distortion = snapshot();
    const juce::Rectangle<int> at178 (178, h - 92, 30, 10);
    EXPECT_TRUE (inked (distortion, at178));
    EXPECT_FALSE (inked (after, at178));
}

TEST_F (PaintedView, TheDropOverlayShowsWhileAFileIsDraggedOver)
{
    openEditor();
    const int h = view().getHeight();
    const auto plain = snapshot();
    view().fileDragEnter ({ "/music/tone.wav" }, 100, 100);
    EXPECT_TRUE (view().parts().dropHighlight);
    const auto highlighted = snapshot();

    // The dashed frame runs down x = 32 from y = 60: some of its dashes are bright.
    const auto brightAt32 = [h] (const juce::Image& image)
    {
        for (int y = 80; y < h - 200; ++y)
            for (int x = 31; x <= 33; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.4f)
                    return true;
        return false;
    };
    EXPECT_TRUE (brightAt32 (highlighted));
    EXPECT_FALSE (brightAt32 (plain));

    view().fileDragExit ({ "/music/tone.wav" });
    EXPECT_FALSE (view().parts().dropHighlight);
    EXPECT_FALSE (brightAt32 (snapshot()));
}
} // namespace

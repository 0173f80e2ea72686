// A plug-in in slot A that never comes back from its audio block keeps the audio device's one
// callback: no audio plays until the program is restarted. The program says so on its screen,
// through an unload and the load of another plug-in, and LIVE says it instead of freezing.
//
// What the screen shows is read from the program's window: the lines it must show are drawn
// here with the program's own fonts and drawing code, and looked for where the program draws
// them; the keys to click are found on the same view, laid out here at the program's size.

// The program's own headers before X11's, whose macros (KeyPress, Status) would break them.
#include "catalogue/BrowserLayout.h"
#include "editor/AudioStopped.h"
#include "editor/HeaderMetrics.h"
#include "editor/MainView.h"
#include "editor/StatusBlock.h"
#include "editor/TrelkaEditor.h"
#include "processor/TrelkaProcessor.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "tests/TemporaryHome.h"
#include "tests/TestPluginBundle.h"
#include "tests/editor/window/XInput.h"

#include "tests/e2e/ProgramHarness.h"

#include <X11/Xutil.h>

#include <numeric>

namespace
{
using namespace trelka::e2e;
using trelka::plugin::MainView;

constexpr int viewWidth = 1100, viewHeight = 660; // the smallest size, at 100 %

// The view as the program lays it out, made in this process: where its keys are.
struct ViewKeys
{
    juce::Point<int> slotA, unload, references, firstReference, liveTab;
    juce::Rectangle<int> chart;
    juce::Rectangle<float> plot; // inside the chart
};

juce::Point<int> centreIn (const juce::Component& child, const juce::Component& view)
{
    return view.getLocalArea (child.getParentComponent(), child.getBounds()).getCentre();
}

const trelka::ui::TextKey* keyWithText (const juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* key = dynamic_cast<const trelka::ui::TextKey*> (child); key != nullptr && key->getText() == text)
            return key;
    return nullptr;
}

ViewKeys layOutTheView()
{
    using namespace trelka::plugin;
    const trelka::test::TemporaryHome home;
    TrelkaProcessor::setEditorFactory ([] (TrelkaProcessor& p) -> juce::AudioProcessorEditor*
                                       { return new TrelkaEditor (p); });
    TrelkaProcessor processor;
    processor.setEditorGeometry (0, 1.0f);
    std::unique_ptr<TrelkaEditor> editor (dynamic_cast<TrelkaEditor*> (processor.createEditor()));
    auto& view = *editor->getMainView();
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, viewWidth, viewHeight));

    ViewKeys keys;
    // A slot key grows with the name it shows; its left end stays.
    keys.slotA = view.parts().slotKeyA.getBounds().getCentre().withX (view.parts().slotKeyA.getX() + 12);
    keys.liveTab = view.parts().tabKeys[static_cast<size_t> (tabValue (Tab::live))]->getBounds().getCentre();
    keys.chart = view.parts().chart.getBounds();
    keys.plot = view.parts().chart.plotArea();

    auto& browser = view.parts().browser;
    browser.setBounds (view.contentArea());
    browser.setTab (referencesTab);
    const auto* unload = keyWithText (browser, "UNLOAD");
    const auto* references = keyWithText (browser, "REFERENCES");
    const auto* viewport = [&]() -> const juce::Viewport*
    {
        for (auto* child : browser.getChildren())
            if (auto* found = dynamic_cast<const juce::Viewport*> (child))
                return found;
        return nullptr;
    }();
    EXPECT_TRUE (unload != nullptr && references != nullptr && viewport != nullptr);
    if (unload == nullptr || references == nullptr || viewport == nullptr)
        return keys;
    keys.unload = centreIn (*unload, view);
    keys.references = centreIn (*references, view);
    const auto list = view.getLocalArea (&browser, viewport->getBounds());
    keys.firstReference = { list.getX() + 80, list.getY() + trelka::plugin::browserRowHeight / 2 };
    return keys;
}

// The program's window as it shows now, and where its view sits inside it.
class Screen
{
public:
    Screen()
        : display (XOpenDisplay (nullptr), &XCloseDisplay)
    {
    }

    bool findWindow()
    {
        return display != nullptr
            && waitFor (generousWait,
                        [&] { return (window = trelka::e2e::findWindow (display.get(), programClient)) != 0; });
    }

    // Takes the window's pixels; false while it cannot be read.
    bool shoot()
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display.get(), window, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        image.reset (XGetImage (display.get(), window, 0, 0, static_cast<unsigned> (attributes.width),
                                static_cast<unsigned> (attributes.height), AllPlanes, ZPixmap));
        // The view sits at the bottom of the wrapper's window, centred, with a border around.
        const auto border = (attributes.width - viewWidth) / 2;
        origin = { attributes.width - viewWidth - border, attributes.height - viewHeight - border };
        Window child;
        XTranslateCoordinates (display.get(), window, DefaultRootWindow (display.get()), 0, 0, &onScreen.x, &onScreen.y,
                               &child);
        return image != nullptr;
    }

    // A view point on the screen, for a click.
    juce::Point<int> screenPoint (juce::Point<int> inView) const { return onScreen + origin + inView; }

    // The luminance of a view pixel, 0 to 255.
    double luminance (int x, int y) const
    {
        const auto pixel = XGetPixel (image.get(), origin.x + x, origin.y + y);
        return 0.2126 * double ((pixel >> 16) & 0xff) + 0.7152 * double ((pixel >> 8) & 0xff)
            + 0.0722 * double (pixel & 0xff);
    }

private:
    struct ImageDeleter
    {
        void operator() (XImage* gone) const { XDestroyImage (gone); }
    };

    std::unique_ptr<Display, decltype (&XCloseDisplay)> display;
    Window window = 0;
    std::unique_ptr<XImage, ImageDeleter> image;
    juce::Point<int> origin, onScreen;
};

// The normalised correlation of the luminance of what was drawn here with the program's pixels
// over an area of the view: 1 for the very same picture, whatever the background's brightness.
double likeness (const juce::Image& drawn, const Screen& screen, juce::Rectangle<int> area)
{
    std::vector<double> a, b;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = drawn.getPixelAt (x, y);
            a.push_back (0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue());
            b.push_back (screen.luminance (x, y));
        }
    const auto n = static_cast<double> (a.size());
    const auto meanA = std::accumulate (a.begin(), a.end(), 0.0) / n,
               meanB = std::accumulate (b.begin(), b.end(), 0.0) / n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}

// Whether the status block shows the line, at any of its six places, in a block of up to five
// lines or of six.
bool showsStatusLine (const Screen& screen, const juce::String& line)
{
    const auto p = trelka::plugin::panelWidth (viewWidth);
    for (const int count : { 5, 6 })
        for (int i = 0; i < count; ++i)
        {
            juce::Image drawn (juce::Image::RGB, viewWidth, viewHeight, true);
            juce::Graphics g (drawn);
            g.fillAll (trelka::ui::theme::paper);
            juce::StringArray lines;
            for (int j = 0; j < count; ++j)
                lines.add (j == i ? line : juce::String());
            trelka::plugin::drawStatusLines (g, lines, viewWidth, viewHeight, p);
            const auto baseline = juce::roundToInt (viewHeight - 90 + i * trelka::plugin::statusLineSpacing (count));
            const juce::Rectangle<int> band (viewWidth - p + 2, baseline - 9, p - 28, 12);
            if (likeness (drawn, screen, band) > 0.9)
                return true;
        }
    return false;
}

// Whether the chart, empty of curves, shows the message in the middle of its plot.
bool showsChartMessage (const Screen& screen, const ViewKeys& keys, const juce::String& message)
{
    juce::Image drawn (juce::Image::RGB, viewWidth, viewHeight, true);
    juce::Graphics g (drawn);
    g.fillAll (trelka::ui::theme::deepInk);
    const auto plot = keys.plot + keys.chart.getPosition().toFloat();
    g.setFont (trelka::ui::font (10.5f, trelka::ui::SemiBold, 0.08f));
    g.setColour (juce::Colours::white.withAlpha (0.62f));
    g.drawText (message, plot, juce::Justification::centred, true);
    const auto width = trelka::ui::textWidth (g.getCurrentFont(), message);
    const auto area = juce::Rectangle<float> (width + 4.0f, 16.0f).withCentre (plot.getCentre()).toNearestInt();
    return likeness (drawn, screen, area) > 0.8;
}

TEST_F (WholeProgram, AudioStoppedByAPlugInStuckInTheAudioThreadIsToldUntilTheProgramIsRestarted)
{
    trelka::test::XInput input;
    if (! input.isReady())
        GTEST_SKIP() << "needs the XTest extension";
    const auto fonts = trelka::ui::fontSet();
    const auto keys = layOutTheView();

    const auto plugIn = trelka::test::testPluginDescription ("TrelkaTestHang");
    ASSERT_TRUE (plugIn.has_value());
    const auto hangLog = home.getChildFile ("hanging-threads.txt");
    setenv ("TRELKA_TEST_HANG_LOG", hangLog.getFullPathName().toRawUTF8(), 1);
    ASSERT_NO_FATAL_FAILURE (start (benchWith (*plugIn, 0, 1.0)));
    unsetenv ("TRELKA_TEST_HANG_LOG");

    Screen screen;
    ASSERT_TRUE (screen.findWindow());
    const auto name = plugIn->name; // the plug-in's own, not its bundle's
    const auto stopped = trelka::plugin::audioStoppedText (name);
    const auto shows = [&] (const std::function<bool()>& seen)
    { return waitFor (generousWait, [&] { return screen.shoot() && seen(); }); };
    const auto showsStopped = [&] { return showsStatusLine (screen, stopped.toUpperCase()); };
    const auto log = [&] { return home.getChildFile ("program.log").loadFileAsString(); };

    // The device's callback went into the plug-in and stays: from the slot's time-out on, the
    // screen says that the audio stopped.
    ASSERT_TRUE (shows (showsStopped)) << log();

    const auto click = [&] (juce::Point<int> inView) { input.click (screen.screenPoint (inView)); };
    click (keys.slotA);
    click (keys.unload);
    EXPECT_TRUE (shows (
        [&] { return showsStatusLine (screen, (name + " hung while playing and was set aside").toUpperCase()); }))
        << log();
    EXPECT_TRUE (showsStopped()) << "after UNLOAD";

    // Another plug-in loads and is measured, but the audio thread is still where it was.
    click (keys.slotA);
    click (keys.references);
    click (keys.firstReference);
    click (keys.firstReference);
    EXPECT_TRUE (shows ([&] { return ! showsStatusLine (screen, "NO PLUG-IN LOADED"); })) << "nothing was loaded";
    EXPECT_TRUE (shows (showsStopped)) << "after loading another plug-in";

    // LIVE says it instead of freezing on the last audio it had.
    click (keys.liveTab);
    EXPECT_TRUE (shows ([&] { return showsChartMessage (screen, keys, stopped); })) << "LIVE";
    EXPECT_TRUE (showsStopped()) << "LIVE";
}
} // namespace

// The program's keys as a user types them: its own window under the window manager, real key
// events through the X server, and no click on the view to give them back. They work from the
// start, after the window's Options menu, after full screen left by each key that leaves it, after
// the audio-file dialog and after an export dialog. The input stays muted, as on a first start, so
// the wrapper's notice with its own button sits above the editor. Where the keys went is read from
// the saved state after quitting.

#include "editor/MainViewLayout.h"
#include "editor/Tabs.h"
#include "engine/AudioFile.h"
#include "tests/e2e/ProgramHarness.h"
#include "tests/editor/window/XInput.h"

namespace
{
using namespace trelka::e2e;
using namespace trelka::plugin;

class ProgramKeys : public WholeProgram
{
protected:
    void SetUp() override
    {
        WholeProgram::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE (display, nullptr);
        ASSERT_TRUE (input.isReady()) << "the display offers no XTest";
        // Windows come and go between two calls that look at them.
        trelka::test::letXErrorsPassAsTheProgramDoes();
    }

    // The full-screen window: titled as the program's window, covering the display.
    Window fullScreenWindow() const
    {
        const auto screen = shownBounds (display.get(), DefaultRootWindow (display.get()));
        for (const auto window : windowsTitled (display.get(), programClient))
            if (window != mainWindow && shownBounds (display.get(), window) == screen)
                return window;
        return 0;
    }

    // Waits until full screen is as asked and its window, or else the program's own, has the
    // X focus: keys are typed only then, so that a key lost is the program's fault.
    testing::AssertionResult settles (bool fullScreen)
    {
        Window full = 0;
        const auto settled = waitFor (generousWait, [&] {
            full = fullScreenWindow();
            return (full != 0) == fullScreen && holdsFocus (display.get(), fullScreen ? full : mainWindow);
        });
        if (settled)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << (fullScreen ? "no full screen with the keys" : "no window of its own with the keys")
                                           << " (full-screen window " << full << ")";
    }

    // A point of the view on the screen. The editor is 1240 x 744 at its first start; the
    // window frames it with an equal border left, right and below, its title bar and the
    // wrapper's notice above it.
    juce::Point<int> onScreen (juce::Point<int> inView) const
    {
        const auto window = shownBounds (display.get(), mainWindow);
        const auto border = (window.getWidth() - 1240) / 2;
        return { window.getX() + border + inView.x, window.getBottom() - border - 744 + inView.y };
    }

    // Waits for a dialog of the program, shown with the keys.
    Window dialogTitled (const char* title)
    {
        Window dialog = 0;
        waitFor (generousWait, [&] { return (dialog = findWindow (display.get(), title)) != 0 && holdsFocus (display.get(), dialog); });
        return dialog;
    }

    std::unique_ptr<Display, decltype (&XCloseDisplay)> display { XOpenDisplay (nullptr), &XCloseDisplay };
    trelka::test::XInput input;
    Window mainWindow = 0;
};

// A value the saved state holds for a parameter of one of its trees.
double savedValue (const juce::XmlElement& state, const char* tree, const char* id)
{
    if (const auto* parameters = state.getChildByName (tree))
        if (const auto* parameter = parameters->getChildByAttribute ("id", id))
            return parameter->getDoubleAttribute ("value");
    return NAN;
}

TEST_F (ProgramKeys, WorkFromTheStartAfterFullScreenAndAfterTheDialogsWithoutAClick)
{
    // A and B loaded, so that S changes what is heard; the audio file where the chooser starts.
    const auto tone = home.getChildFile ("Music/tone.wav");
    inputMuted = true;
    ASSERT_NO_FATAL_FAILURE (start (benchWith ({ reference ("gain:-6"), reference ("gain:-12") }), [&] {
        juce::AudioBuffer<float> audio (2, 48000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        ASSERT_TRUE (tone.getParentDirectory().createDirectory());
        ASSERT_TRUE (trelka::writeWavFile (tone, audio, 48000.0));
    }));
    ASSERT_TRUE (waitFor (generousWait, [&] { return (mainWindow = findWindow (display.get(), programClient)) != 0; }));
    const auto started = Clock::now();

    // At the start: LINEAR to HARMONICS.
    ASSERT_TRUE (settles (false));
    input.press ("Right");

    // The window's own Options button (the wrapper puts it at 8, 6 in its title bar, 60 pixels
    // wide) opens its menu, which escape closes; then HARMONICS' second view.
    {
        SCOPED_TRACE ("the window's Options menu");
        const auto window = shownBounds (display.get(), mainWindow);
        input.click (window.getPosition() + juce::Point<int> (38, 15));
        ASSERT_TRUE (waitFor (generousWait, [&] { return findWindow (display.get(), "menu") != 0; }));
        input.press ("Escape");
        ASSERT_TRUE (waitFor (generousWait, [&] { return findWindow (display.get(), "menu") == 0; }));
        input.press ("Down");
    }

    // Each way in and out of full screen, then the tab and view steps, the swap from A to B
    // (or back) and full screen again by F; that one is left by escape.
    struct Case
    {
        const char* enter;
        const char* leave;
    };
    for (const auto& c : { Case { "f", "Escape" }, Case { "F11", "F11" }, Case { "F11", "f" } })
    {
        SCOPED_TRACE (juce::String (c.enter) + ", then " + c.leave);
        input.press (c.enter);
        ASSERT_TRUE (settles (true));
        input.press (c.leave);
        ASSERT_TRUE (settles (false));

        input.press ("Right");
        input.press ("Down");
        input.press ("s");
        input.press ("f");
        ASSERT_TRUE (settles (true)) << "F after leaving";
        input.press ("Escape");
        ASSERT_TRUE (settles (false));
    }

    // From TIME to PROGRAM, and its LOAD AUDIO key.
    for (int step = 0; step < 3; ++step)
        input.press ("Right");
    const auto loadAudio = layoutMainView (1240, 744, {}).loadAudioKey;
    input.click (onScreen ({ loadAudio.getX() + 12, loadAudio.getCentreY() }));
    {
        SCOPED_TRACE ("the audio-file dialog");
        const auto dialog = dialogTitled ("Choose an audio file");
        ASSERT_NE (dialog, 0u);
        // Its list shows the one audio file of the folder: a click into the list, the first row, and
        // Return opens it.
        input.click (shownBounds (display.get(), dialog).getCentre());
        input.press ("Down");
        input.press ("Return");
        ASSERT_TRUE (settles (false));
        input.press ("Down");
    }
    {
        SCOPED_TRACE ("the chart's save dialog");
        // The export menu opens inside the program's window, not as an X window of its own: the
        // keys after E reach it, and the dialog it opens is the proof.
        input.press ("e");
        input.press ("Down"); // "Save the chart as PNG..."
        input.press ("Return");
        ASSERT_NE (dialogTitled ("Save the chart"), 0u);
        input.press ("Return"); // under the name it proposes
        ASSERT_TRUE (settles (false));
        input.press ("Down");
    }
    RecordProperty ("keysSeconds", juce::String (std::chrono::duration<double> (Clock::now() - started).count(), 1).toStdString());

    ASSERT_TRUE (closesCleanly (*program, home));
    const auto charts = home.getChildFile ("Documents/Corvane Trelka").findChildFiles (juce::File::findFiles, false, "*.png");
    EXPECT_EQ (charts.size(), 1);

    const auto state = savedProcessorState (settingsFile);
    ASSERT_NE (state, nullptr);
    struct Saved
    {
        const char* tree;
        const char* id;
        double value;
    };
    // Four times RIGHT and three more reach PROGRAM (display order); a DOWN on each of the tabs
    // from HARMONICS on and two on PROGRAM; S three times from A ends on B.
    for (const auto& s : { Saved { "SETTINGS", settingIds::tab, (double) tabValue (Tab::program) },
                           Saved { "SETTINGS", viewSetting (Tab::harmonics).id, 1.0 },
                           Saved { "SETTINGS", viewSetting (Tab::distortion).id, 1.0 },
                           Saved { "SETTINGS", viewSetting (Tab::dynamics).id, 1.0 },
                           Saved { "SETTINGS", viewSetting (Tab::time).id, 1.0 },
                           Saved { "SETTINGS", viewSetting (Tab::program).id, 2.0 },
                           Saved { "PARAMETERS", parameterIds::listen, 1.0 } })
        EXPECT_EQ (savedValue (*state, s.tree, s.id), s.value) << s.id;
    const auto* material = state->getChildByName ("PROGRAM");
    ASSERT_NE (material, nullptr);
    EXPECT_EQ (juce::File (material->getStringAttribute ("file")), tone);
}
} // namespace

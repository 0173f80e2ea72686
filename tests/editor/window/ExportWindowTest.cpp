// The export menu's clipboard copy and the view's choosers on a real display (tools/test.sh's
// 1600 x 1000 Xvfb with a window manager).

#include "engine/AudioFile.h"
#include "platform/Vst3Bundles.h"
#include "tests/ScratchFolder.h"
#include "tests/editor/window/WindowBench.h"

#include <limits>

namespace
{
using namespace trelka::plugin;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;

class ExportWindow : public trelka::test::WindowBench
{
protected:
    // The file browsers of the choosers open on the desktop.
    static std::vector<juce::FileBrowserComponent*> openBrowsers()
    {
        std::vector<juce::FileBrowserComponent*> found;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* browser = findBrowser (desktop.getComponent (i)))
                found.push_back (browser);
        return found;
    }

    static juce::FileBrowserComponent* findBrowser (juce::Component* component)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (component))
            return browser;
        for (auto* child : component->getChildren())
            if (auto* browser = findBrowser (child))
                return browser;
        return nullptr;
    }
};

TEST_F (ExportWindow, CopyPutsTheCurvesOnTheClipboard)
{
    showInWindow (openEditor());
    auto& v = view();
    juce::SystemClipboard::copyTextToClipboard ("something else");

    trelka::ui::Curve curve;
    curve.name = "A, left";
    curve.x = { 20.0, 1000.0 };
    curve.y = { -0.5, std::numeric_limits<double>::quiet_NaN() };
    v.parts().chart.setCurves ({ curve });
    v.onExportChosen (3);
    EXPECT_EQ (v.parts().statusLine, "Curves copied");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "curve,x (Hz),y (dB)\nA  left,20.000000,-0.500000\n");

    v.parts().chart.setCurves ({});
    v.onExportChosen (3);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "curve,x (Hz),y (dB)\n");
}

TEST_F (ExportWindow, TheChoosersStartWhereTheFilesAre)
{
    trelka::test::ScratchFolder scratch;
    const auto take = scratch / "takes/take 1.wav";
    ASSERT_TRUE (take.getParentDirectory().createDirectory());
    juce::AudioBuffer<float> audio (2, 4800);
    audio.clear();
    ASSERT_TRUE (trelka::writeWavFile (take, audio, 48000.0));
    juce::String error;
    ASSERT_TRUE (processor->loadProgram (take, error)) << error;

    showInWindow (openEditor());
    auto& v = view();

    v.chooseAudio();
    ASSERT_TRUE (pumpUntil ([] { return openBrowsers().size() == 1; }, 5000));
    EXPECT_EQ (openBrowsers()[0]->getRoot(), take.getParentDirectory());

    // A new chooser replaces the one before, whose dialog goes with it.
    v.chooseFile (1);
    pumpFor (200);
    ASSERT_EQ (openBrowsers().size(), 1u);
    EXPECT_EQ (openBrowsers()[0]->getRoot(), trelka::vst3ChooserFolder());
    EXPECT_EQ (trelka::vst3ChooserFolder(), home.get()); // no VST3 folder in a fresh home

    // The export menu's WAV item saves the probe sequence into the bench's documents folder.
    v.onExportChosen (5);
    pumpFor (200);
    ASSERT_EQ (openBrowsers().size(), 1u);
    EXPECT_EQ (openBrowsers()[0]->getRoot(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Corvane Trelka"));

    v.parts().fileChooser.reset();
    pumpFor (200);
    EXPECT_TRUE (openBrowsers().empty());
}
} // namespace

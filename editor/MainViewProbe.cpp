// The probe's commands: the PLAY key in each mode, a rendered sequence chosen for decoding and
// the sequence saved as a WAV file. The choosers' callbacks hand their file to a function of its
// own, so the rest runs without a dialog.

#include "editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "editor/ProbeChart.h"

namespace trelka::plugin
{
namespace
{
// Both choosers fall back to this folder under the user's documents. The function only builds the
// path, and saveProbeSequence creates the folder when it is needed.
juce::File benchDocuments()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Corvane Trelka");
}
} // namespace

// In file mode the key only opens a chooser and returns, and decoding starts later in
// onRenderedSequenceChosen. The other modes act at once: receive listens, and whatever is left
// plays.
void MainView::probeAction()
{
    const auto mode = getSetting (settingIds::qmode);
    if (mode == ProbeEngine::file)
    {
        const auto folder = probeSequenceFolder.isDirectory() ? probeSequenceFolder : benchDocuments();
        // launchAsync returns while the dialog is still open, so the chooser has to live in a
        // member; a local one would be destroyed at the end of this block.
        fileChooser = std::make_unique<juce::FileChooser> ("Choose the rendered sequence", folder,
                                                           "*.wav;*.aif;*.aiff;*.flac", false);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safe = juce::Component::SafePointer<MainView> (this)] (const juce::FileChooser& chooser)
                                  {
                                      // The view may be closed before the dialog is, and the safe
                                      // pointer is then null.
                                      if (safe != nullptr)
                                          safe->onRenderedSequenceChosen (chooser.getResult());
                                  });
        return;
    }

    juce::String error;
    const auto taken = mode == ProbeEngine::receive ? processor.listenForProbe (error)
                                                    : processor.playProbe (error);
    statusLine = taken ? juce::String() : error;
    // Running the tick by hand takes in the probe's new status now instead of at the next timer
    // call.
    timerCallback();
    repaint();
}

void MainView::onRenderedSequenceChosen (const juce::File& file)
{
    // A cancelled dialog gives an empty file, and the status line then stays as it was.
    if (file == juce::File())
        return;
    juce::String error;
    statusLine = processor.analyseProbeFile (file, error) ? juce::String() : error;
    timerCallback();
    repaint();
}

void MainView::saveProbeSequence()
{
    const auto folder = probeSequenceFolder.isDirectory() ? probeSequenceFolder : benchDocuments();
    // On first use the fallback folder may not exist yet, and the dialog is to open inside it.
    folder.createDirectory();
    fileChooser = std::make_unique<juce::FileChooser> (
        "Save the probe sequence", folder.getChildFile (probeSequenceFileName (processor.getPreparedSampleRate())), "*.wav", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe = juce::Component::SafePointer<MainView> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (safe != nullptr)
                                      safe->onProbeSequenceFileChosen (chooser.getResult());
                              });
}

void MainView::onProbeSequenceFileChosen (const juce::File& file)
{
    if (file == juce::File())
        return;
    juce::String error;
    const auto saved = processor.saveProbeSequence (file, error);
    // Only a successful save moves the folder, so after a failed one the choosers still start from
    // the last good place.
    if (saved)
        probeSequenceFolder = file.getParentDirectory();
    statusLine = saved ? "Saved " + file.getFileName() : error;
    repaint();
}
} // namespace trelka::plugin

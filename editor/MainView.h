#pragma once

#include "jobs/Twin.h"
#include "platform/OpenDocument.h"
#include "processor/SettingIds.h"
#include "ui/Segmented.h"
#include "ui/TextKey.h"
#include "ui/TextSource.h"
#include "editor/ChartExport.h"
#include "editor/LongSweepWait.h"
#include "editor/MainViewParts.h"
#include "editor/MeasuringLine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace trelka::plugin
{
class TrelkaProcessor;

// The whole screen of the editor: the header with the slot, listen and scale keys, the tab
// row, the chart and its overlays, and the knobs, view selectors and command keys below. It
// owns no setting and no measurement: every choice is a parameter of the processor's trees,
// every result is polled from the workers by its timer, 30 times a second. It is laid out at
// the editor's base size and scaled by a transform. Message thread only.
class MainView final : public juce::Component,
                       public ui::TextSource,
                       public juce::FileDragAndDropTarget,
                       public juce::Timer,
                       private juce::FocusChangeListener,
                       private MainViewParts
{
public:
    explicit MainView (TrelkaProcessor& processorToUse);
    ~MainView() override;

    // Every click on the view or a child; brings the keys back to the view, or to the browser
    // while it is open.
    void mouseDown (const juce::MouseEvent& event) override;
    // Gives the keys to where typing belongs: the browser's search box while the browser is
    // open, else the view's shortcuts. Nothing while the view is not showing.
    void takeKeys();
    void paint (juce::Graphics& g) override;
    // The drop overlay, while an audio file is dragged over the view.
    void paintOverChildren (juce::Graphics& g) override;
    // The shortcuts; keys the view does not handle go on to its parent.
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void collectTexts (juce::StringArray& texts) override;

    // Audio files dropped anywhere on the view become the program material.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Reads the file as the program material and shows the PROGRAM tab; on failure the tab stays
    // and the status line says why.
    void loadAudioFile (const juce::File& file);

    // Shows or hides the help overlay; showing it closes the browser.
    void showHelp (bool show);

    // The status block's lines as the next paint draws them.
    juce::StringArray statusLines() const;

    // The timer loop: takes in whatever the workers published since the last tick.
    void timerCallback() override;

    // The rectangle of the browser and the help overlay.
    juce::Rectangle<int> contentArea() const;

    // Writes a SETTINGS value (plain units) as one change gesture; an unknown id asserts and does
    // nothing.
    void setSetting (const juce::String& id, float value);
    // A SETTINGS value rounded to the nearest integer; an unknown id asserts and reads 0.
    int getSetting (const juce::String& id) const;
    // The tab the "tab" setting shows.
    Tab currentTab() const;

    // The scale key's text; the keys are laid out again for it.
    void showScaleText (const juce::String& text);

    void refreshHeader();
    void updateChart();
    void updateListenKey();

    // RUN, HOLD, CLEAR, the presets and the inspector.
    void runMeasurement();
    void holdCurve();
    void clearHeldCurves();
    juce::String heldCurveName (const Twin::Result& result) const;
    void applyPreset (int index);
    void startInspector (int mode);

    // The PLAY key: sends, listens, or asks for a rendered sequence to decode, by "qmode".
    void probeAction();
    // Asks where to save the probe sequence as a WAV file.
    void saveProbeSequence();
    // The choosers' results; an empty file (nothing chosen) changes nothing.
    void onRenderedSequenceChosen (const juce::File& file);
    void onProbeSequenceFileChosen (const juce::File& file);

    bool hasListenAttachment() const { return listenAttachment != nullptr; }

    // The menus, each shown beside its key; a result of 0 (dismissed) does nothing.
    void showPresetMenu();
    void onPresetChosen (int id);
    void showListenMenu();
    void onListenChosen (int id);
    void showExportMenu();
    void onExportChosen (int id);
    // What the listen and export menus offer now.
    juce::PopupMenu listenMenu() const;
    juce::PopupMenu exportMenu() const;

    // The choosers, one at a time: a new one drops the one before with its pending callback.
    // An empty file (cancelled) does nothing.
    void chooseAudio();
    void onAudioChosen (const juce::File& file);
    void chooseFile (int slot);
    void onPluginFileChosen (int slot, const juce::File& file);
    // Writes the export to the file the save dialog gave; the status line says how it went.
    void onExportFileChosen (const juce::File& file, const ChartExport& content);

    // Loads the first effect (else the first instrument) that the file or bundle holds into the
    // slot (0 A, 1 B); "No plug-in found in <name>" when it holds none.
    void loadPluginFile (int slot, const juce::File& file);
    // Loads the plug-in into the slot; the status line takes the processor's error on failure.
    void loadSlot (int slot, const juce::PluginDescription& description);

    // The chart's curves as CSV, "\n" line ends.
    juce::String curvesAsCsv() const;
    // The content area as it shows now, children included, at twice the view's pixels.
    juce::Image chartSnapshot();
    // Starts a full report of slots A and B; with openWhenDone its page opens when it is done.
    void startReport (bool openWhenDone);

    // Opens a finished report's page; the desktop's default application, or what a test puts.
    // Null when it could not start; the opening tells later whether an application took it.
    std::function<std::shared_ptr<const trelka::DocumentOpening> (const juce::File& page, juce::String& error)> openPage =
        trelka::openInDefaultApplication;

    std::function<void()> onToggleFullScreen;
    std::function<void()> onSizeMenu;

    // The children and the status the view shows, for the tests.
    MainViewParts& parts() noexcept { return *this; }

private:
    // A focus that lands in the view's window outside the view goes on to takeKeys.
    void globalFocusChanged (juce::Component* focused) override;
    juce::RangedAudioParameter* setting (const juce::String& id) const;
    bool slotLoaded (int index) const;
    // Why the slot's last plug-in was set aside, once; empty when it was not.
    juce::String takeSlotNotice (int index);
    void showBrowser (int slot);
    void paintHeader (float scale);
    void swapListening();
    // The inspector's own start for slot A's plug-in on PERFORMANCE and CHECKS: on entering
    // the tab, and once for each plug-in loaded while the tab shows.
    void startInspectorIfStale (Tab tab, bool tabEntered);
    // The plug-in, of slot A or B, that the audio thread has stayed inside past the slot's
    // time-out; empty while the audio runs.
    juce::String audioThreadStuckIn() const;
    // Slot A's settings now, against which CHECKS tells which of its lines are stale.
    SettingsStamp checksStamp() const;
    // The twins as the timer last took their results, with their slots and errors.
    std::array<TwinProgress, 2> twinProgress() const;
    // What twin A and B of the loaded slots are rendering now.
    std::array<std::optional<MeasuringJob>, 2> measuringJobs() const;
    void toggleSetting (const char* id, const ui::TextKey& key);
    void bindSelector (ui::Segmented& selector, const char* id, const char* tooltip);

    TrelkaProcessor& processor;
    // Made after the keys they update, and gone before them.
    std::unique_ptr<juce::ParameterAttachment> listenAttachment;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> settingAttachments;

    juce::String chartMessage; // a curve builder's reason why nothing can be drawn
    int lastIdA = -1, lastIdB = -1, lastChangeCount = -1;
    std::array<int, 3> lastInspectionIds { -1, -1, -1 };
    juce::String inspectorStatus;
    int lastLiveId = -1;
    int lastProbeId = -1;
    juce::String probeStatus;
    // The pair of twin result ids of the last null result taken in.
    int lastNullIdA = -1, lastNullIdB = -1;
    int lastReportId = -1;
    juce::String audioStuckIn; // the plug-in the audio thread stayed inside, as the last tick found
    juce::String measuringNow; // what the twins were rendering, as the last tick told it
    SettingsStamp checksStampShown; // slot A's settings as the CHECKS tab last showed them
    juce::String reportStatus;
    bool openReportWhenDone = false; // the menu started a report whose page is to be opened
    std::shared_ptr<const trelka::DocumentOpening> pageOpening; // the report's page, until its opener ended

    std::array<LongSweepAsk, 2> runAsks; // what the last RUN waits for, by slot
    // The processor's layout count at the inspector's last own start, by mode (checks, load).
    std::array<int, 2> autoStartedAt { -1, -1 };
    int programRequest = 0; // the processor's read of the program file this view asked for, until it ends

    int lastTab = -1; // the tab the painted captions are for

    // The painted background and the display scale and bounds it was made for.
    juce::Image headerImage;
    float headerScale = 0.0f;
    juce::Rectangle<int> headerBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
} // namespace trelka::plugin

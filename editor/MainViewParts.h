#pragma once

#include "catalogue/PluginBrowser.h"
#include "jobs/ProgramNull.h"
#include "jobs/Twin.h"
#include "ui/Chart.h"
#include "ui/Knob.h"
#include "ui/KnobValueTexts.h"
#include "ui/MenuLook.h"
#include "ui/Segmented.h"
#include "ui/TextKey.h"
#include "editor/ChecksView.h"
#include "editor/HelpView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace trelka::plugin
{
// The main view's children, in the order they are made, and the state its commands leave for
// the user to see. The view holds them as a private base, so that its own code names them
// directly and the tests reach them through MainView::parts() alone.
struct MainViewParts
{
    ui::TextKey slotKeyA { "A  LOAD A PLUG-IN", ui::TextKey::menu };
    ui::TextKey editKeyA { "EDIT", ui::TextKey::plain };
    ui::TextKey slotKeyB { "B  LOAD A REFERENCE", ui::TextKey::menu };
    ui::TextKey editKeyB { "EDIT", ui::TextKey::plain };
    ui::TextKey scaleKey { "100%", ui::TextKey::menu };
    ui::TextKey listenKey { "LISTEN A", ui::TextKey::menu };
    ui::TextKey presetsKey { "PRESETS", ui::TextKey::menu };
    ui::TextKey helpKey { "?", ui::TextKey::plain };
    HelpView helpView;
    std::vector<std::unique_ptr<ui::TextKey>> tabKeys; // by tab number
    ui::Chart chart;
    PluginBrowser browser;
    ui::Knob levelKnob { "TEST LEVEL", ui::levelValueText };
    ui::Segmented viewSelector { { "MAGNITUDE", "PHASE", "DELAY", "IMPULSE" } };
    ui::Segmented hviewSelector { { "HARMONICS", "HAMMERSTEIN" } };
    ui::Segmented dviewSelector { { "SPECTRUM", "VS LEVEL", "VS FREQ", "LEVELS" } };
    ui::Segmented yviewSelector { { "STATIC", "ATTACK", "SCOPE", "TRANSFER" } };
    ui::Segmented tviewSelector { { "DECAY", "NOISE" } };
    ui::Segmented pviewSelector { { "BLOCK SIZE", "IN THE DAW" } };
    ui::Segmented aviewSelector { { "SPECTROGRAM", "WORST LINES" } };
    ui::Segmented iviewSelector { { "SMPTE", "CCIF", "DFD", "MULTITONE" } };
    ui::Segmented rviewSelector { { "SPECTRUM", "DIFFERENCE", "SPECTROGRAM", "NULL" } };
    ui::TextKey loadAudioKey { "LOAD AUDIO", ui::TextKey::plain };
    ui::Segmented lviewSelector { { "SPECTRUM", "TRANSFER", "LOUDNESS", "GAIN", "STEREO" } };
    ui::TextKey resetKey { "RESET", ui::TextKey::plain };
    ui::Segmented qmodeSelector { { "SEND", "RETURN", "LOOP", "FILE" } };
    ui::Segmented qviewSelector { { "RESPONSE", "HARMONICS", "SINE", "MULTITONE" } };
    ui::TextKey playKey { "PLAY THE SEQUENCE", ui::TextKey::plain };
    // Starts its own thread; nulls B's program material against A's.
    ProgramNull programNull;
    ui::TextKey verifyKey { "VERIFY THE ANALYSER", ui::TextKey::plain };
    ChecksView checksView;
    ui::Knob frequencyKnob { "FREQUENCY", ui::frequencyValueText };
    ui::Segmented channelSelector { { "L", "R", "M", "S" } };
    ui::TextKey liveKey { "LIVE", ui::TextKey::toggle };
    ui::TextKey runKey { "RUN", ui::TextKey::plain };
    ui::TextKey differenceKey { "A - B", ui::TextKey::toggle };
    ui::TextKey holdKey { "HOLD", ui::TextKey::plain };
    ui::TextKey clearKey { "CLEAR", ui::TextKey::plain };
    ui::TextKey exportKey { "EXPORT", ui::TextKey::menu };
    ui::MenuLook look; // of the view's pop-up menus
    // The chooser that is open; a new one deletes the old.
    std::unique_ptr<juce::FileChooser> fileChooser;
    // Where the probe sequence was last saved: the DAW renders it next to it, so the chooser of
    // a rendered sequence opens there.
    juce::File probeSequenceFolder;

    // The last twin results the timer took.
    std::shared_ptr<const Twin::Result> resultA, resultB;
    // The one status line: a command's error text or a short confirmation.
    juce::String statusLine;
    // Set while audio files are dragged over the view.
    bool dropHighlight = false;
};
} // namespace trelka::plugin

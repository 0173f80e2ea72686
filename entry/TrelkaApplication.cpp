// The program's application object: JUCE's standalone window and audio set-up, with a quit that
// no plug-in can hold up for ever, and a window settings file checked before JUCE reads it.

#include "entry/WindowTitle.h"
#include "platform/ExitDeadline.h"
#include "platform/MemoryReuse.h"
#include "processor/SavedState.h"
#include "processor/SettingsFile.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
// The wrapper's own window and audio set-up, which the application below shows.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// JUCE's shut-down stops the audio through its player's and its device's locks, which the audio
// callback holds while it is inside a plug-in: a plug-in that never returns would hold the quit
// for ever. So a quit saves everything first and then gives the shut-down this long.
constexpr int quitTimeoutMs = 5000;

// JUCE reads its window settings file ("Corvane Trelka.settings") with its own XML parser, which a
// file nested deep enough crashes at every start. So the bench's bounded reader checks it first and
// keeps it aside when it does not read soundly. It holds the saved bench state in base 64, a third
// larger than the state itself.
void keepSettingsAsideUnlessSound (const juce::File& file)
{
    auto limits = trelka::plugin::savedStateLimits;
    limits.maxBytes += limits.maxBytes / 3 + 1024 * 1024;
    trelka::plugin::keepAsideUnlessSound (file, limits);
}

class TrelkaApplication final : public juce::JUCEApplication
{
public:
    TrelkaApplication()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        keepSettingsAsideUnlessSound (options.getDefaultFile());
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        trelka::keepFreedMemoryForReuse();
        window = std::make_unique<Window> (*this);
        window->setVisible (true);
        trelka::setWindowManagerTitle (*window, window->getName());
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }
        saveAndQuit();
    }

private:
    class Window final : public juce::StandaloneFilterWindow
    {
    public:
        explicit Window (TrelkaApplication& app)
            : StandaloneFilterWindow (app.getApplicationName(),
                                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                      app.properties.getUserSettings(), false),
              owner (app)
        {
        }

        void closeButtonPressed() override { owner.saveAndQuit(); }

        // JUCE gives the keys to the window itself as it becomes active; the editor's are the
        // only ones it has, so they go on to the editor at once, before a key that came with
        // the activation is read.
        void focusGained (FocusChangeType) override
        {
            if (auto* editor = getAudioProcessor()->getActiveEditor(); editor != nullptr && editor->isShowing())
                editor->grabKeyboardFocus();
        }

    private:
        TrelkaApplication& owner;
    };

    // What the wrapper would save on its way out, saved before the shut-down can be held up.
    void saveAndQuit()
    {
        if (window != nullptr)
        {
            auto& holder = *window->pluginHolder;
            holder.savePluginState();
            holder.saveAudioDeviceState();
            if (auto* settings = holder.settings.get())
            {
                settings->setValue ("windowX", window->getX());
                settings->setValue ("windowY", window->getY());
            }
        }
        properties.saveIfNeeded();
        trelka::exitAfter (quitTimeoutMs, 0, "Corvane Trelka: the shut-down waited too long for the audio thread, "
                                             "held inside a plug-in; everything was saved, so the program ends now.\n");
        quit();
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<Window> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication(); // JUCE's standalone wrapper calls it

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new TrelkaApplication();
}

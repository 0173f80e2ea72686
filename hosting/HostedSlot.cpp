#include "hosting/HostedSlot.h"

#include "hosting/Abandon.h"
#include "platform/ThreadContract.h"

namespace trelka::plugin
{
// What the audio thread works with for one instance: it is set aside whole with an instance the
// audio thread is stuck in, so that nothing it may touch on its way back was freed.
struct HostedSlot::Playback
{
    juce::AudioPluginInstance* instance = nullptr;
    trelka::BusLayoutChoice layout;
    juce::AudioBuffer<float> scratch;
    int maxChunk = 512;
    juce::uint32 serial = 0;
    juce::String name; // of the instance's plug-in, never changed
};

HostedSlot::HostedSlot (std::function<void()> onChangeFunction)
    : onChange (std::move (onChangeFunction))
{
}

HostedSlot::~HostedSlot()
{
    onChange = nullptr; // the slot's own unload calls nobody back
    unload();
    masterReference.clear();
}

HostedSlot::Held::Held (HostedSlot& slotToHold) : slot (slotToHold)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    slot.offered = nullptr;
    hasLeft = slot.waitUntilLeft();
}

HostedSlot::Held::~Held()
{
    slot.offer();
}

void HostedSlot::offer()
{
    offered = prepared && playback != nullptr ? playback.get() : nullptr;
}

bool HostedSlot::waitUntilLeft() const
{
    const auto* record = playback.get();
    if (record == nullptr)
        return true;
    const auto start = juce::Time::getMillisecondCounter();
    while (entered.load() == record)
    {
        if (juce::Time::getMillisecondCounter() - start > static_cast<juce::uint32> (leaveTimeoutMs))
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

juce::uint32 HostedSlot::getSerial() const noexcept
{
    return playback != nullptr ? playback->serial : 0;
}

void HostedSlot::sizeScratch (int block)
{
    // A plug-in never gets a block longer than it was prepared for: the instance is prepared
    // with this same raised size.
    maxChunk = juce::jmax (minimumChunk, block);
    playback->maxChunk = maxChunk;
    playback->scratch.setSize (juce::jmax (2, static_cast<int> (playback->layout.channels)), maxChunk, false, false, true);
}

bool HostedSlot::load (juce::AudioPluginFormatManager& formats,
                       const juce::PluginDescription& desc,
                       const juce::MemoryBlock& state,
                       double rate,
                       int block,
                       bool prepare,
                       juce::String& errorMessage)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    auto created = formats.createPluginInstance (desc, rate, block, errorMessage);
    if (created == nullptr)
    {
        if (errorMessage.isEmpty())
            errorMessage = "could not open " + desc.name;
        return false;
    }

    const auto choice = trelka::chooseBusLayout (*created, 2);
    const auto chunk = juce::jmax (minimumChunk, block);
    created->setRateAndBufferSizeDetails (rate, chunk);
    if (state.getSize() > 0)
        created->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    if (prepare)
        created->prepareToPlay (rate, chunk);

    unload();

    created->addListener (this);
    const auto ownDescription = created->getPluginDescription();
    instance = std::move (created);
    layout = choice;
    restored = state.getSize() > 0;
    playback = std::make_unique<Playback>();
    playback->instance = instance.get();
    playback->layout = choice;
    playback->serial = ++serialsGiven;
    sizeScratch (block);
    description = ownDescription.name.isNotEmpty() ? ownDescription : desc;
    playback->name = description.name;
    latency = instance->getLatencySamples();
    prepared = prepare;
    offer(); // the record is whole before the audio thread can see it
    {
        const juce::ScopedLock hold (storedLock);
        missing = false;
        error.clear();
    }
    juce::MemoryBlock ownState;
    instance->getStateInformation (ownState);
    {
        const juce::ScopedLock hold (storedLock);
        storedDescription = description;
        storedState = ownState;
    }

    if (onChange)
        onChange();
    return true;
}

void HostedSlot::unload()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    window.reset();

    auto hadSomething = instance != nullptr;
    {
        const juce::ScopedLock hold (storedLock);
        hadSomething = hadSomething || storedDescription.fileOrIdentifier.isNotEmpty();
    }

    if (instance != nullptr)
    {
        instance->removeListener (this);
        const Held held (*this);
        prepared = false;
        if (! held.left())
        {
            setAside (false);
        }
        else
        {
            std::unique_ptr<juce::AudioPluginInstance> old;
            old = std::move (instance);
            playback.reset();
            description = {};
            latency = 0;
            old->releaseResources();
        }
    }

    {
        const juce::ScopedLock hold (storedLock);
        storedDescription = {};
        storedState.reset();
        missing = false;
        error.clear();
    }

    if (hadSomething && onChange)
        onChange();
}

void HostedSlot::workOnHeldInstance (const std::function<void()>& work)
{
    if (instance == nullptr)
        return;

    const Held held (*this);
    prepared = false;
    if (! held.left())
    {
        setAside (true);
        return;
    }
    work();
}

void HostedSlot::prepare (double rate, int block)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    workOnHeldInstance ([&]
    {
        const auto chunk = juce::jmax (minimumChunk, block);
        instance->releaseResources();
        instance->setRateAndBufferSizeDetails (rate, chunk);
        instance->prepareToPlay (rate, chunk);
        sizeScratch (block);
        latency = instance->getLatencySamples();
        prepared = true;
    });
}

void HostedSlot::release()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    workOnHeldInstance ([this] { instance->releaseResources(); });
}

// The audio thread is stuck inside the instance (see the header): it and its record are
// abandoned, never released or deleted, and never offered again. Already held and unprepared.
void HostedSlot::setAside (bool keepAsMissing)
{
    window.reset();
    instance->removeListener (this);
    setAsideName = description.name;
    abandon (instance);
    abandon (playback);
    description = {};
    latency = 0;

    if (keepAsMissing)
    {
        // Saved as it was last stored, so the user's session names it as before.
        const juce::ScopedLock hold (storedLock);
        missing = true;
        error = "hung while processing audio and was set aside";
    }
    if (keepAsMissing && onChange)
        onChange();
}

juce::String HostedSlot::stuckInAudioThread() const
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    // Only this thread deletes a record, and never one the audio thread is inside: the record
    // read here stays whole while its name is read, set aside or not.
    const auto* record = entered.load();
    if (record == nullptr || juce::Time::getMillisecondCounter() - enteredAt.load() <= static_cast<juce::uint32> (leaveTimeoutMs))
        return {};
    return record->name;
}

juce::String HostedSlot::takeNotice()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    const auto name = std::exchange (setAsideName, {});
    return name.isEmpty() ? juce::String() : name + " hung while playing and was set aside";
}

bool HostedSlot::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* record = offered.load();
    if (record == nullptr)
        return false;

    // Marked first, looked at again second: a message thread that withdrew the offer in between
    // either sees the mark and waits, or is seen here (both atomics are sequentially consistent).
    // The time goes before the mark, so that the mark is never seen with an older time.
    enteredAt = juce::Time::getMillisecondCounter();
    entered = record;
    if (offered.load() != record)
    {
        entered = nullptr;
        return false;
    }

    const auto n = buffer.getNumSamples();
    for (int pos = 0; pos < n; pos += record->maxChunk)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos,
                                        juce::jmin (record->maxChunk, n - pos));
        trelka::processInstance (*record->instance, record->layout, chunk, record->scratch, midi);
    }
    processedSerial = record->serial;
    entered = nullptr;
    return true;
}

juce::MemoryBlock HostedSlot::saveState()
{
    juce::MemoryBlock block;
    if (instance == nullptr)
        return block;

    instance->getStateInformation (block);
    const juce::ScopedLock hold (storedLock);
    storedDescription = description;
    storedState = block;
    return block;
}

void HostedSlot::setMissing (const juce::PluginDescription& desc, const juce::MemoryBlock& state, const juce::String& errorText)
{
    const juce::ScopedLock hold (storedLock);
    storedDescription = desc;
    storedState = state;
    missing = true;
    error = errorText;
}

bool HostedSlot::getStoredState (juce::PluginDescription& desc, juce::MemoryBlock& state) const
{
    const juce::ScopedLock hold (storedLock);
    if (storedDescription.fileOrIdentifier.isEmpty())
        return false;
    desc = storedDescription;
    state = storedState;
    return true;
}

bool HostedSlot::isMissing() const
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock hold (storedLock);
    return missing;
}

juce::String HostedSlot::getError() const
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock hold (storedLock);
    return error;
}

juce::String HostedSlot::getName() const
{
    if (instance != nullptr)
        return description.name;
    const juce::ScopedLock hold (storedLock);
    return storedDescription.name;
}

void HostedSlot::showEditor (bool show)
{
    if (! show || instance == nullptr)
    {
        window.reset();
        return;
    }

    if (window == nullptr)
    {
        window = std::make_unique<HostedWindow> (description.name, juce::Colour (0xff101115),
                                                 juce::DocumentWindow::closeButton, true);
        window->onClose = [weakSlot = juce::WeakReference<HostedSlot> (this)]
        {
            // Deleting the window inside its own button callback would pull the ground from
            // under it: it goes a moment later.
            juce::MessageManager::callAsync ([weakSlot]
            {
                if (auto* slot = weakSlot.get())
                    slot->window.reset();
            });
        };

        juce::AudioProcessorEditor* editor = instance->hasEditor() ? instance->createEditorIfNeeded() : nullptr;
        if (editor == nullptr)
            editor = new juce::GenericAudioProcessorEditor (*instance);

        window->setUsingNativeTitleBar (true);
        window->setContentOwned (editor, true);
        window->setResizable (editor->isResizable(), false);
        window->setAlwaysOnTop (true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
    }

    window->toFront (true);
}

bool HostedSlot::changesASetting (juce::AudioProcessor* processor, int index)
{
    if (processor == nullptr)
        return true;
    const auto& parameters = processor->getParameters();
    return ! juce::isPositiveAndBelow (index, parameters.size()) || parameters[index]->isAutomatable();
}

// Any thread the plug-in reports on.
void HostedSlot::audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float)
{
    if (changesASetting (processor, index))
        ++settingsChanges;
}

void HostedSlot::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details)
{
    if (details.programChanged || details.nonParameterStateChanged)
        ++settingsChanges;
    if (! details.latencyChanged || processor == nullptr)
        return;
    latency = processor->getLatencySamples();
    if (onChange)
        onChange();
}
} // namespace trelka::plugin

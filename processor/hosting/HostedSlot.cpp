/*
 * Holds one hosted plug-in for use from several threads. A spin lock covers what process works
 * with (instance, layout, scratch buffer); process only tries it, so it skips a block instead of
 * waiting while the slot is being changed. A second lock covers the stored description and state,
 * the record that saves are made from: load and saveState refresh it, and setMissing fills it when
 * a plug-in could not be opened. A load builds the new instance completely before unload drops the
 * old one. Changes of plug-in or latency reach the owner through onChange.
 */
#include "processor/hosting/HostedSlot.h"

namespace trelka::plugin
{
HostedSlot::HostedSlot (std::function<void()> onChangeFunction)
    : onChange (std::move (onChangeFunction))
{
}

HostedSlot::~HostedSlot()
{
    onChange = nullptr; // the slot's own unload calls nobody back
    unload();
    // A window close still queued on the message thread finds its weak reference null from here
    // on.
    masterReference.clear();
}

void HostedSlot::sizeScratch (int block)
{
    // A plug-in never gets a block longer than it was prepared for: the instance is prepared
    // with this same raised size.
    maxChunk = juce::jmax (minimumChunk, block);
    // At least two channels, even for a mono layout. The last argument lets a smaller size reuse
    // the memory already there.
    scratch.setSize (juce::jmax (2, static_cast<int> (layout.channels)), maxChunk, false, false, true);
}

// A plug-in that cannot be created leaves the slot as it was, since nothing in it is touched
// before creation has succeeded.
bool HostedSlot::load (juce::AudioPluginFormatManager& formats,
                       const juce::PluginDescription& desc,
                       const juce::MemoryBlock& state,
                       double rate,
                       int block,
                       bool prepare,
                       juce::String& errorMessage)
{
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

    // Only now does the old plug-in go. unload calls onChange as well, so replacing a plug-in
    // calls it twice.
    unload();

    created->addListener (this);
    const auto ownDescription = created->getPluginDescription();
    {
        // Swapped as one step: process must not meet the new instance with the old layout or
        // scratch size.
        const juce::SpinLock::ScopedLockType hold (lock);
        instance = std::move (created);
        layout = choice;
        sizeScratch (block);
        description = ownDescription.name.isNotEmpty() ? ownDescription : desc;
        latency = instance->getLatencySamples();
        prepared = prepare;
    }
    {
        const juce::ScopedLock hold (storedLock);
        missing = false;
        error.clear();
    }
    juce::MemoryBlock ownState;
    // Asked for outside the lock, so that a slow answer does not hold up getStoredState on another
    // thread.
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
    // The editor in the window depends on the instance and must be gone before it.
    window.reset();

    auto hadSomething = instance != nullptr;
    {
        const juce::ScopedLock hold (storedLock);
        // A missing plug-in has a stored description but no instance; dropping it is a change to
        // report too.
        hadSomething = hadSomething || storedDescription.fileOrIdentifier.isNotEmpty();
    }

    if (instance != nullptr)
        instance->removeListener (this);

    // Taken out under the spin lock but released and deleted after it: process finds no instance
    // at once, and the lock is held only briefly.
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        prepared = false;
        old = std::move (instance);
        description = {};
        latency = 0;
    }
    if (old != nullptr)
    {
        old->releaseResources();
        old.reset();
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

void HostedSlot::prepare (double rate, int block)
{
    if (instance == nullptr)
        return;

    // Held through the whole preparation: process returns false meanwhile rather than running a
    // half-prepared instance.
    const juce::SpinLock::ScopedLockType hold (lock);
    prepared = false;
    const auto chunk = juce::jmax (minimumChunk, block);
    instance->releaseResources();
    instance->setRateAndBufferSizeDetails (rate, chunk);
    instance->prepareToPlay (rate, chunk);
    sizeScratch (block);
    latency = instance->getLatencySamples();
    prepared = true;
}

void HostedSlot::release()
{
    if (instance == nullptr)
        return;

    const juce::SpinLock::ScopedLockType hold (lock);
    prepared = false;
    instance->releaseResources();
}

bool HostedSlot::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! prepared.load())
        return false;

    // Tried, not waited for, because the audio thread must not stall behind a load or prepare;
    // false tells the caller that the block was not processed.
    const juce::SpinLock::ScopedTryLockType hold (lock);
    if (! hold.isLocked())
        return false;

    // Asked again under the lock: a release may have slipped in between the first look and
    // the lock, and a released instance must not be processed.
    if (instance == nullptr || ! prepared.load())
        return false;

    const auto n = buffer.getNumSamples();
    // With a maxChunk of 512, a block of 1200 samples goes through as 512, 512 and 176. Each chunk
    // refers to the caller's memory at pos, so nothing is copied here.
    for (int pos = 0; pos < n; pos += maxChunk)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos,
                                        juce::jmin (maxChunk, n - pos));
        trelka::processInstance (*instance, layout, chunk, scratch, midi);
    }
    return true;
}

// Without an instance the stored record stays untouched, so a missing plug-in keeps the state it
// was restored with.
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

// To be called after unload, which would wipe this record again.
void HostedSlot::setMissing (const juce::PluginDescription& desc, const juce::MemoryBlock& state, const juce::String& errorText)
{
    const juce::ScopedLock hold (storedLock);
    storedDescription = desc;
    storedState = state;
    missing = true;
    error = errorText;
}

// On false, for a slot with no stored identifier, both outputs keep what the caller had in them.
bool HostedSlot::getStoredState (juce::PluginDescription& desc, juce::MemoryBlock& state) const
{
    const juce::ScopedLock hold (storedLock);
    if (storedDescription.fileOrIdentifier.isEmpty())
        return false;
    desc = storedDescription;
    state = storedState;
    return true;
}

juce::String HostedSlot::getName() const
{
    if (instance != nullptr)
        return description.name;
    // A missing plug-in is still shown by its stored name; an empty slot gives an empty one.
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
        // Held weakly, since the slot may be gone by the time the queued call runs.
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
        // The window takes ownership of the editor and fits itself to the editor's size, so
        // centring has to come afterwards.
        window->setContentOwned (editor, true);
        window->setResizable (editor->isResizable(), false);
        window->setAlwaysOnTop (true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
    }

    window->toFront (true);
}

void HostedSlot::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details)
{
    // Only a latency change matters here; other changes the plug-in announces are not passed on.
    if (! details.latencyChanged || processor == nullptr)
        return;
    latency = processor->getLatencySamples();
    if (onChange)
        onChange();
}
} // namespace trelka::plugin

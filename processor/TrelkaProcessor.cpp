/*
 * Runs the input through two hosted slots side by side and plays slot A, slot B or the dry input,
 * all delayed to the same latency so that switching keeps them in time. prepareToPlay sizes the
 * rings and scratch buffers that processBlock then uses. Work on the slots' preparation belongs to
 * the message thread, so a preparation asked for elsewhere is flagged and passed on by an async
 * update. Settings changes are listened for here and handed to the twins, which are closed before
 * the slots they follow are unloaded.
 */
#include "processor/TrelkaProcessor.h"

#include "engine/SampleRates.h"
#include "platform/ThreadContract.h"
#include "processor/ParameterLayouts.h"
#include "processor/SettingIds.h"
#include "processor/SettingsMapping.h"
#include "references/ReferenceFormat.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
// Gives null when the identifier is unknown or its parameter has another type. The assertion
// speaks in debug builds only, and the callers keep the pointer and later use it without a check.
template <typename ParameterType>
ParameterType* findParameter (juce::AudioProcessorValueTreeState& tree, const char* identifier)
{
    auto* parameter = dynamic_cast<ParameterType*> (tree.getParameter (identifier));
    jassert (parameter != nullptr);
    return parameter;
}

// One factory serves all processors. As a function-local static it is built on first use, so it
// can be installed whatever the order in which other statics are initialised.
TrelkaProcessor::EditorFactory& editorFactory()
{
    static TrelkaProcessor::EditorFactory factory;
    return factory;
}
} // namespace

TrelkaProcessor::TrelkaProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // The tree owns the parameters. These pointers spare the audio thread a lookup by identifier
    // in each block.
    bypassParameter = findParameter<juce::AudioParameterBool> (parameters, parameterIds::bypass);
    listenParameter = findParameter<juce::AudioParameterChoice> (parameters, parameterIds::listen);
    outputParameter = findParameter<juce::AudioParameterFloat> (parameters, parameterIds::output);

    formatManager.addDefaultFormats();
    // The format manager takes ownership of the format.
    formatManager.addFormat (new trelka::ReferenceFormat());

    for (auto& slot : slots)
        slot = std::make_unique<HostedSlot> ([this] { updateLatency(); });
    for (int i = 0; i < 2; ++i)
    {
        twins[static_cast<size_t> (i)] = std::make_unique<Twin> (i);
        twins[static_cast<size_t> (i)]->onHang = [this, i] { twinHung (i); };
    }

    for (const auto* id : measurementSettingIds)
        settingsHolder.settings.addParameterListener (id, this);
    // Listeners hear only of later changes, so the twins are given the starting values here.
    applySettings();
}

TrelkaProcessor::~TrelkaProcessor()
{
    cancelPendingUpdate();
    for (const auto* id : measurementSettingIds)
        settingsHolder.settings.removeParameterListener (id, this);
    // A twin follows its slot's instance: it lets go before the instance goes.
    for (auto& twin : twins)
        twin->close();
    for (auto& slot : slots)
        slot->unload();
}

double TrelkaProcessor::getSampleRateOrDefault() const
{
    return trelka::sampleRateOrDefault (sampleRate.load());
}

int TrelkaProcessor::getBlockSizeOrDefault() const
{
    return trelka::blockSizeOrDefault (blockSize.load());
}

int TrelkaProcessor::listenTarget() const
{
    // Bypass wins over the listen choice: with bypass on and slot A chosen the result is still 2,
    // the dry signal. The cast goes through the base class because AudioParameterBool makes
    // getValue private.
    return static_cast<const juce::AudioProcessorParameter*> (bypassParameter)->getValue() >= 0.5f ? 2 : listenParameter->getIndex();
}

float TrelkaProcessor::outputLevel() const
{
    // Decibels to linear gain: 0 gives 1, and -20 gives 0.1.
    return std::pow (10.0f, outputParameter->get() * 0.05f);
}

// The host's position in samples while it plays, else -1.
juce::int64 TrelkaProcessor::hostTime()
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition(); position.hasValue() && position->getIsPlaying())
            if (const auto samples = position->getTimeInSamples(); samples.hasValue())
                return *samples;
    return -1;
}

void TrelkaProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, maximumBlockSize);
    probeEngine.setSampleRate (newSampleRate);

    // Up to about four seconds of alignment.
    const auto channels = juce::jmax (2, getTotalNumOutputChannels());
    // A block is written before the delayed one is read, so the ring needs room for it on top of
    // the longest delay: at 48000 Hz with blocks of 512 that is 192000 + 512 samples.
    const auto capacity = static_cast<int> (std::ceil (4.0 * newSampleRate)) + blockSize;
    dryRing.reset (channels, capacity);
    for (auto& ring : slotRings)
        ring.reset (channels, capacity);
    for (auto& buffer : scratch)
        buffer.setSize (channels, blockSize, false, false, true);

    const auto steps = static_cast<int> (std::floor (0.02 * newSampleRate)); // 20 ms ramps
    const auto target = listenTarget();
    for (int i = 0; i < static_cast<int> (listenGains.size()); ++i)
    {
        listenGains[static_cast<size_t> (i)].reset (steps);
        // Sets the gains without a ramp, so playback starts on the chosen source instead of fading
        // into it.
        listenGains[static_cast<size_t> (i)].setCurrentAndTargetValue (i == target ? 1.0f : 0.0f);
    }
    outputGain.reset (steps);
    outputGain.setCurrentAndTargetValue (outputLevel());

    prepared = true;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        prepareSlots();
        refreshProgram();
    }
    else
    {
        // The flag is set before the message is sent, so it is already up when the message is
        // handled.
        preparePending = true;
        triggerAsyncUpdate();
    }
}

void TrelkaProcessor::releaseResources()
{
    prepared = false;
    // Off the message thread the slots stay prepared: they are only ever touched there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        for (auto& slot : slots)
            slot->release();
}

void TrelkaProcessor::prepareSlots()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    // Cleared before the work, so that a preparation asked for meanwhile raises it again and is
    // not lost.
    preparePending = false;
    const auto rate = getSampleRateOrDefault();
    const auto block = getBlockSizeOrDefault();
    for (auto& slot : slots)
        slot->prepare (rate, block);
    // Plug-ins may report another latency once prepared, so it is taken after both slots are
    // ready.
    updateLatency();
    if (twinsEnabled)
        for (int index = 0; index < 2; ++index)
            openTwin (index);
}

void TrelkaProcessor::updateLatency()
{
    // With latencies of 64 and 512 the processor reports 512, and runSlot delays the quicker slot
    // by the other 448.
    setLatencySamples (juce::jmax (slots[0]->getLatency(), slots[1]->getLatency()));

    // The tail asks the instances themselves, which only the message thread may do.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        auto tail = 0.0;
        for (auto& slot : slots)
            if (slot->isLoaded())
                tail = juce::jmax (tail, slot->getInstance()->getTailLengthSeconds());
        // Stored once at the end, so that a reader on another thread never sees a half-finished
        // maximum.
        tailSeconds = tail;
    }
    ++layoutCounter;
}

void TrelkaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    const auto c = buffer.getNumChannels();
    // Output channels without an input hold whatever the host left there, and the slots would take
    // it for signal.
    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (c, getTotalNumOutputChannels()); ++ch)
        buffer.clear (ch, 0, n);

    // The probe must hear the input before the mix below overwrites the buffer.
    probeEngine.listenBlock (buffer, hostTime());

    // Latency and target are read once, so all chunks of a block agree on them. A new target
    // starts a cross-fade over the 20 ms ramps.
    const auto latency = getLatencySamples();
    const auto target = listenTarget();
    for (int i = 0; i < static_cast<int> (listenGains.size()); ++i)
        listenGains[static_cast<size_t> (i)].setTargetValue (i == target ? 1.0f : 0.0f);

    if (scratch[0].getNumSamples() == 0 || scratch[0].getNumChannels() < c)
    {
        // Never prepared, or more channels than prepared for: only the alignment applies.
        dryRing.write (buffer);
        dryRing.read (buffer, latency);
        return;
    }

    const auto width = scratch[0].getNumSamples();
    // A host may send more than it announced: 1200 samples with a width of 512 run as 512, 512 and
    // 176, with no allocation for the scratch buffers.
    for (int pos = 0; pos < n; pos += width)
    {
        const auto len = juce::jmin (n - pos, width);
        // The chunk refers to the host's own samples, so writing to it writes the output.
        // Everything that needs the input must therefore run before the mixing loop.
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), c, pos, len);
        dryRing.write (chunk);

        juce::AudioBuffer<float> a (scratch[0].getArrayOfWritePointers(), c, 0, len);
        juce::AudioBuffer<float> b (scratch[1].getArrayOfWritePointers(), c, 0, len);
        juce::AudioBuffer<float> dry (scratch[2].getArrayOfWritePointers(), c, 0, len);
        dryRing.read (dry, latency);

        // Both slots run whichever is heard, so the other is current when the user switches. Slot
        // B gets a MIDI buffer of its own, apart from what slot A's plug-in may write into the
        // host's.
        runSlot (0, chunk, dry, a, midi, latency);
        runSlot (1, chunk, dry, b, slotBMidi, latency);

        liveAnalyser.push (chunk, a, latency, sampleRate.load());

        for (int k = 0; k < len; ++k)
        {
            // Each gain advances once per sample, outside the channel loop. Inside it, a stereo
            // ramp would end in half the time and the channels would differ.
            const auto gainA = listenGains[0].getNextValue();
            const auto gainB = listenGains[1].getNextValue();
            const auto gainDry = listenGains[2].getNextValue();
            for (int ch = 0; ch < c; ++ch)
                chunk.setSample (ch, k, gainA * a.getSample (ch, k) + gainB * b.getSample (ch, k)
                                            + gainDry * dry.getSample (ch, k));
        }
    }

    outputGain.setTargetValue (outputLevel());
    outputGain.applyGain (buffer, n);

    // While the probe sends, its sequence replaces the output.
    probeEngine.sendBlock (buffer);
}

// Fills `out` with one slot's output, delayed to the common latency. `chunk` is the undelayed
// input and `dry` the input already delayed by `latency`; dryRing must hold the chunk before this
// is called.
void TrelkaProcessor::runSlot (int index, const juce::AudioBuffer<float>& chunk, const juce::AudioBuffer<float>& dry,
                               juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, int latency)
{
    auto& slot = *slots[static_cast<size_t> (index)];
    auto& ring = slotRings[static_cast<size_t> (index)];
    const auto len = chunk.getNumSamples();
    const auto ownLatency = slot.getLatency();

    // The slot processes in place, so it gets a copy and the input stays whole for the other slot.
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        out.copyFrom (ch, 0, chunk, ch, 0, len);

    const auto start = juce::Time::getHighResolutionTicks();
    if (! slot.process (out, midi))
    {
        // An empty or busy slot plays the aligned dry signal. Its ring goes on with the input
        // delayed by the slot's own latency in place of its output, so that a slot coming back
        // plays what it missed as dry audio, not what the ring held from before.
        dryRing.read (out, ownLatency);
        ring.write (out);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom (ch, 0, dry, ch, 0, len);
        return;
    }

    const auto rate = sampleRate.load();
    if (index == 0 && rate > 0.0)
    {
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        // Time spent as a share of the chunk's duration: 512 samples at 48000 Hz last about 10.67
        // ms, so 2.67 ms of work counts as 25 percent. The serial ties the value to the plug-in
        // that ran.
        loadHistory.add (slot.lastProcessedSerial(), static_cast<float> (seconds * 100.0 * rate / len));
    }

    ring.write (out);
    // The slot's latency can change after the block's was read, so the difference is held at zero:
    // a negative delay would ask for samples not yet written.
    ring.read (out, juce::jmax (0, latency - ownLatency));
}

std::vector<float> TrelkaProcessor::getLoadHistory() const
{
    // Asking by the present serial leaves out values measured on an earlier plug-in.
    return loadHistory.read (slots[0]->getSerial());
}

void TrelkaProcessor::setEditorFactory (EditorFactory factory)
{
    editorFactory() = std::move (factory);
}

juce::AudioProcessorEditor* TrelkaProcessor::createEditor()
{
    // Calling an empty std::function would throw, so it is tested first.
    return editorFactory() ? editorFactory() (*this) : nullptr;
}

bool TrelkaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    // One buffer carries input and output, so both must have the same layout, mono or stereo. A
    // disabled pair is equal too, but matches neither and is refused.
    return input == output
        && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

} // namespace trelka::plugin

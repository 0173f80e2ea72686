/*
 * Settles a plug-in's channel layout, then runs audio through it whatever channel count the caller
 * has. chooseBusLayout goes first, and its result accompanies each processInstance call. That call
 * folds or spreads the caller's channels into a work buffer, lets the plug-in process it in place,
 * and spreads the main output back over the caller's channels.
 */
#include "hosting/BusLayoutChoice.h"

namespace trelka
{
namespace
{
bool tryBusLayout (juce::AudioProcessor& instance, int inputBuses, int outputBuses,
                   const juce::AudioChannelSet& set, bool allInputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (int i = 0; i < inputBuses; ++i)
        layout.inputBuses.add (i == 0 || allInputs ? set : juce::AudioChannelSet::disabled());
    for (int i = 0; i < outputBuses; ++i)
        layout.outputBuses.add (i == 0 ? set : juce::AudioChannelSet::disabled());
    return instance.setBusesLayout (layout);
}
} // namespace

BusLayoutChoice chooseBusLayout (juce::AudioProcessor& instance, int preferredChannels)
{
    const auto inputBuses = instance.getBusCount (true);
    const auto outputBuses = instance.getBusCount (false);
    const auto preferred = preferredChannels >= 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();

    auto accepted = tryBusLayout (instance, inputBuses, outputBuses, preferred, false)
                 || tryBusLayout (instance, inputBuses, outputBuses, preferred, true);
    if (! accepted && preferredChannels >= 2)
    {
        const auto mono = juce::AudioChannelSet::mono();
        accepted = tryBusLayout (instance, inputBuses, outputBuses, mono, false)
                || tryBusLayout (instance, inputBuses, outputBuses, mono, true);
    }
    if (! accepted)
        instance.enableAllBuses();

    BusLayoutChoice choice;
    // Read back from the instance rather than taken from the request, since a refusing instance
    // keeps layouts of its own.
    choice.mainInputs = inputBuses > 0 && instance.getBus (true, 0) != nullptr ? instance.getChannelCountOfBus (true, 0) : 0;
    choice.mainOutputs = outputBuses > 0 && instance.getBus (false, 0) != nullptr ? instance.getChannelCountOfBus (false, 0) : 0;
    // Totals cover side-chains too: stereo main and stereo side-chain in, with stereo out, gives
    // 4.
    choice.channels = juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    choice.accepted = accepted;
    return choice;
}

void processInstance (juce::AudioPluginInstance& instance,
                      const BusLayoutChoice& layout,
                      juce::AudioBuffer<float>& audio,
                      juce::AudioBuffer<float>& scratch,
                      juce::MidiBuffer& midi)
{
    const auto n = audio.getNumSamples();
    const auto sources = audio.getNumChannels();

    // A view on the scratch memory: no copy, no allocation.
    juce::AudioBuffer<float> work (scratch.getArrayOfWritePointers(), layout.channels, 0, n);
    // Side-chain channels stay silent this way, and the fold to mono below adds onto zeros.
    work.clear();

    if (n > 0)
    {
        if (layout.mainInputs == 1 && sources >= 2)
        {
            work.addFrom (0, 0, audio, 0, 0, n, 0.5f);
            work.addFrom (0, 0, audio, 1, 0, n, 0.5f);
        }
        else
        {
            // With one source channel, min(i, 0) feeds it to both sides of a stereo input.
            for (int i = 0; i < juce::jmin (layout.mainInputs, layout.channels); ++i)
                work.copyFrom (i, 0, audio, juce::jmin (i, sources - 1), 0, n);
        }
    }

    instance.processBlock (work, midi);
    // A caller that splits its block and passes the same midi each time thus gives its events to
    // the first chunk only.
    midi.clear();

    if (n == 0)
        return;

    // At least 1, so the index below never goes negative; a mono output lands in each caller
    // channel.
    const auto outputs = layout.mainOutputs >= 1 ? juce::jmin (layout.mainOutputs, layout.channels) : 1;
    for (int i = 0; i < sources; ++i)
        audio.copyFrom (i, 0, work, juce::jmin (i, outputs - 1), 0, n);
}
} // namespace trelka

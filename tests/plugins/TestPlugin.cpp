#include <juce_audio_processors/juce_audio_processors.h>

// One binary, many test plug-ins: every bundle holds a copy of this library, and the bundle's
// name picks the row of the behaviour table below when the plug-in is created.
namespace
{
enum class Buses
{
    stereo,            // stereo in and out, or mono in and out
    monoWithSideChain, // main bus mono only, plus a mono side-chain that must stay enabled
};

struct Behaviour
{
    const char* bundle;
    Buses buses;
    float gain;  // default of the "gain" parameter, a plain factor
    int latency; // samples, reported and really applied
    bool hangs = false; // never comes back from processBlock
};

// Add a row (and the name in CMakeLists.txt) for a new variant.
const Behaviour behaviours[] = {
    { "TrelkaTestGain", Buses::stereo, 0.5f, 64 },
    { "TrelkaTestSideChain", Buses::monoWithSideChain, 0.25f, 0 },
    { "TrelkaTestHang", Buses::stereo, 1.0f, 0, true },
};

const Behaviour& ownBehaviour()
{
    // The library's own path: <name>.vst3/Contents/x86_64-linux/<name>.so
    const auto name = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    for (const auto& behaviour : behaviours)
        if (name == behaviour.bundle)
            return behaviour;
    return behaviours[0];
}

// Main input times "gain", delayed by the latency it reports; a side-chain, when there is one,
// is added to the output unscaled, so a fed side-chain shows in the result.
class TestPlugin final : public juce::AudioProcessor
{
public:
    explicit TestPlugin (const Behaviour& b)
        : juce::AudioProcessor (busesFor (b.buses)), behaviour (b)
    {
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain",
                                                            juce::NormalisableRange<float> (0.0f, 2.0f), b.gain));
        setLatencySamples (behaviour.latency);
    }

    const juce::String getName() const override { return behaviour.bundle; }
    using juce::AudioProcessor::processBlock;

    void prepareToPlay (double, int) override
    {
        delay.setSize (juce::jmax (1, getTotalNumOutputChannels()), behaviour.latency + 1);
        delay.clear();
        delayPos = 0;
        setLatencySamples (behaviour.latency);
    }

    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        if (behaviour.buses == Buses::monoWithSideChain)
            return in == juce::AudioChannelSet::mono() && out == in && layouts.inputBuses.size() == 2
                && layouts.getChannelSet (true, 1) == juce::AudioChannelSet::mono();
        return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        while (behaviour.hangs)
            juce::Thread::sleep (100);

        const auto main = getBusBuffer (buffer, true, 0);
        const auto outputs = getMainBusNumOutputChannels();
        const auto factor = gain->get();
        const auto length = delay.getNumSamples();

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < outputs; ++ch)
            {
                auto value = factor * main.getSample (juce::jmin (ch, main.getNumChannels() - 1), i);
                if (behaviour.buses == Buses::monoWithSideChain && getBusCount (true) > 1
                    && getBus (true, 1)->isEnabled())
                    value += getBusBuffer (buffer, true, 1).getSample (0, i);
                delay.setSample (ch, delayPos, value);
            }
            const auto readPos = (delayPos + 1) % length; // the oldest sample, `latency` ago
            for (int ch = 0; ch < outputs; ++ch)
                buffer.setSample (ch, i, delay.getSample (ch, readPos));
            delayPos = readPos;
        }
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        juce::XmlElement xml ("TESTPLUGIN");
        xml.setAttribute ("gain", static_cast<double> (gain->get()));
        copyXmlToBinary (xml, destination);
    }

    void setStateInformation (const void* data, int size) override
    {
        if (auto xml = getXmlFromBinary (data, size))
            *gain = static_cast<float> (xml->getDoubleAttribute ("gain", gain->get()));
    }

private:
    static BusesProperties busesFor (Buses buses)
    {
        using Set = juce::AudioChannelSet;
        if (buses == Buses::monoWithSideChain)
            return BusesProperties()
                .withInput ("Input", Set::mono(), true)
                .withInput ("Side", Set::mono(), true)
                .withOutput ("Output", Set::mono(), true);
        return BusesProperties()
            .withInput ("Input", Set::stereo(), true)
            .withOutput ("Output", Set::stereo(), true);
    }

    const Behaviour& behaviour;
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioBuffer<float> delay;
    int delayPos = 0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestPlugin (ownBehaviour());
}

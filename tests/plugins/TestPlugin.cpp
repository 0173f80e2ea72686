#include <juce_audio_processors/juce_audio_processors.h>

#include "../SanitizerSlowdown.h"
#include "ShapingStage.h"

#include <pthread.h>

#include <array>
#include <vector>

// One binary, many test plug-ins: every bundle holds a copy of this library, and the bundle's
// name picks the row of the behaviour table below when the plug-in is created.
namespace
{
enum class Buses
{
    stereo,            // stereo in and out, or mono in and out
    monoWithSideChain, // main bus mono only, plus a mono side-chain that must stay enabled
    instrument,        // stereo out and no input: silent, as an instrument is without notes
};

struct Behaviour
{
    const char* bundle;
    Buses buses;
    float gain;                // default of the "gain" parameter, a plain factor
    int latency;               // samples, reported and really applied
    bool hangs = false;        // never comes back from processBlock
    int hiddenDelay = 0;       // samples applied on top without being reported
    bool nanOnNoise = false;   // a negative input below -0.2 comes out as NaN
    bool smoothGain = false;   // gain changes glide over 20 ms
    bool modeSwitch = false;   // a "Mode" switch (normal, inverted, muted) that acts at once
    bool ownBypass = false;    // a "Bypass" of its own that crossfades over 20 ms
    // The faults below are kept through release and prepare, as many real plug-ins keep their
    // delay lines, filter states and error states.
    int feedbackDelay = 0;         // samples of an echo fed back at ×0.5
    bool persistentFilter = false; // a one-pole low-pass 0.5 / (1 − 0.5 z⁻¹), NaN for ever once fed one
    bool stuckAfterInfinity = false; // puts out 65535 for ever once an infinity came in
    double hiddenSeconds = 0.0;    // a delay of this many seconds, not reported
    bool keepsDelay = false;       // its delay line keeps what it holds through release and prepare
    float sharedNoise = 0.0f;      // amplitude of noise added from one generator all instances share
    bool hangsOffline = false;     // never comes back from processBlock once rendering offline
    // A reverb's tail added to the input: four combs whose echoes fall 60 dB in this many seconds,
    // swelling to +4 dB and ebbing to -8 dB every 4 s as a modulated reverb's does; 0 for none.
    double reverbSeconds = 0.0;
    // A compressor that turns 4 dB above -20 dBFS into 1, from a peak envelope that falls back in
    // this many seconds (to 1/e); 0 for none.
    double envelopeSeconds = 0.0;
    // Its saved state is read back in another layout than it is written: the parameter comes back,
    // what the sound uses comes back at 1 (as a plug-in whose controller and processor read the
    // state apart).
    bool stateLosesGain = false;
    // A part of its state is never initialised: it starts from whatever the process last left
    // behind (the last non-zero sample any instance put out when this one was first prepared),
    // and fades out of the output by 0.999 a sample.
    bool uninitialisedResidue = false;
    // Its compressor's envelope (envelopeSeconds) turns infinite with an infinite input and stays.
    bool mutedByInfinity = false;
    // Its gain when rendering offline, times the real-time one; 1 for the same.
    float offlineGain = 1.0f;
    // Only a feedback's echo of its input, in float, y = x + a y scaled by 1 - a: its tail falls
    // 62.5 dB a second, so what a tiny input leaves falls into denormal numbers seconds later; 0 for none.
    float slowFeedback = 0.0f;
    // An effect delay with its dry sound, as most are used: (1 - echoMix) of the input and echoMix
    // of its echoes, the first echoSeconds after it and each later one echoFeedback times the one
    // before; 0 for none.
    double echoSeconds = 0.0;
    float echoFeedback = 0.0f;
    float echoMix = 0.0f;
    // Above 0: the reverb's combs heard only through their echoes, at this factor under the dry
    // input and without the swell, so the tail of a click starts that far under the click.
    float reverbWet = 0.0f;
    // Above 0: what leaves the delay line is shaped by tanh(d x) / d with this d, an odd curve
    // after the plug-in's memory; 0 for none.
    float tanhDrive = 0.0f;
    // Its gain glides over each block from where it stood to its value, and a preparation puts
    // it back to 0, as plug-ins that smooth once a block do: the first block after a preparation
    // fades in over its own length, whatever that is.
    bool blockGlide = false;
    // A state never initialised that holds a huge value: this much is added to every sample, and
    // stays; 0 for none.
    float explodesTo = 0.0f;
    // Above 0: each sample at which the slow feedback (slowFeedback) holds a denormal number costs
    // this many more dependent multiplications, as on processors whose arithmetic takes a slow
    // path for denormal numbers (those of this bench's machines do not).
    int denormalPathWork = 0;
    // A "Delay" parameter of 0 to echoSeconds that takes effect only when its line next wraps
    // (every echoSeconds), as many delays apply a new time: the jump comes out late, at once.
    bool lateDelayTime = false;
    // A "Bypass" of its own that it never reads, and a "Program" that changes nothing.
    bool deafBypass = false;
    // Its main input times the peak of its side-chain (falling back in 50 ms): a gate the
    // side-chain opens, silent without it.
    bool keyedBySideChain = false;
    // Above 0: an auto-panner whose triangle LFO runs at this rate from the first sample ever
    // processed (a reset does not restart it), taking each channel from 1 down to 0.25 (-12 dB)
    // and back in straight lines, the right a half period after the left; 0 for none.
    double autoPanHz = 0.0;
    // What it does after everything above: a curve with memory, or a pan with motion (ShapingStage).
    trelka::test::Shaping shaping = trelka::test::Shaping::none;
    // Above 0: a ring modulator, its output its input times a sine carrier at this frequency that
    // starts over at each preparation: each output sample comes from the same input sample alone.
    double ringHz = 0.0;
    // Above 0: each instance adds its own uniform dither of this amplitude, from a generator
    // seeded afresh for every instance, so two fresh instances never put out the same.
    float ownDither = 0.0f;
    // Above 1: that many programs, "Program 1" and on, which change nothing of the sound: the
    // plug-in format then shows a program parameter of its own.
    int programs = 1;
    // Its "gain" cannot be automated: a host finds no parameter of it to move.
    bool gainFixed = false;
    // A "Current Program" list of one program, "Default", as a parameter of its own.
    bool oneProgramList = false;
};

// Add a row (and the name in CMakeLists.txt) for a new variant.
const Behaviour behaviours[] = {
    { "TrelkaTestGain", Buses::stereo, 0.5f, 64 },
    { "TrelkaTestSideChain", Buses::monoWithSideChain, 0.25f, 0 },
    { "TrelkaTestHang", Buses::stereo, 1.0f, 0, true },
    { .bundle = "TrelkaTestNaN", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .nanOnNoise = true },
    { .bundle = "TrelkaTestHiddenDelay", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .hiddenDelay = 64 },
    { .bundle = "TrelkaTestSmooth", .buses = Buses::stereo, .gain = 0.5f, .latency = 0, .smoothGain = true, .modeSwitch = true },
    { .bundle = "TrelkaTestCrossfade", .buses = Buses::stereo, .gain = 0.5f, .latency = 0, .ownBypass = true },
    { "TrelkaTestLongLatency", Buses::stereo, 0.5f, 12000 },
    { .bundle = "TrelkaTestFeedbackDelay", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .smoothGain = true, .feedbackDelay = 1000 },
    { .bundle = "TrelkaTestPoisonedFilter", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .persistentFilter = true },
    { .bundle = "TrelkaTestStuck", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .stuckAfterInfinity = true },
    { .bundle = "TrelkaTestLongDelay", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .hiddenSeconds = 1.5 },
    { .bundle = "TrelkaTestSharedNoise", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .sharedNoise = 0.0005f },
    { "TrelkaTestSilent", Buses::instrument, 1.0f, 0 },
    { .bundle = "TrelkaTestQuiet", .buses = Buses::stereo, .gain = 0.001f, .latency = 0, .smoothGain = true }, // -60 dB
    { .bundle = "TrelkaTestHangOffline", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .hangsOffline = true },
    // Effect delays: only the echo, a delay time that is no latency, and a line kept through a reset.
    { .bundle = "TrelkaTestDelay1s", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .hiddenSeconds = 1.0, .keepsDelay = true },
    { .bundle = "TrelkaTestDelay2s", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .hiddenSeconds = 2.0, .keepsDelay = true },
    { .bundle = "TrelkaTestReverb", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .reverbSeconds = 8.0 },
    { .bundle = "TrelkaTestEnvelope", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .envelopeSeconds = 1.0 },
    { .bundle = "TrelkaTestDelay250ms", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .hiddenSeconds = 0.25, .keepsDelay = true },
    { .bundle = "TrelkaTestStateLost", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .stateLosesGain = true },
    { .bundle = "TrelkaTestUninitialised", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .uninitialisedResidue = true },
    { .bundle = "TrelkaTestInfinityMute", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .envelopeSeconds = 1.0, .mutedByInfinity = true },
    { .bundle = "TrelkaTestQuietOffline", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .offlineGain = 0.125f },
    { .bundle = "TrelkaTestSlowDenormals", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .slowFeedback = 0.99985f },
    // A delay heard with its dry sound, echoes 170 ms apart at 69 % feedback and a third in the mix,
    // and the reverb with its dry sound and a tail 26 dB under it (20 log 0.05): linear processors
    // whose sound stops, or falls far below the dry, and comes back.
    { .bundle = "TrelkaTestEchoes", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .echoSeconds = 0.17, .echoFeedback = 0.69f, .echoMix = 0.33f },
    { .bundle = "TrelkaTestReverbDry", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .reverbSeconds = 3.0, .reverbWet = 0.05f },
    // The same delay fed back at 87 %: its echoes fall 60 dB in 8.4 s (0.17 s x 3 / -log10 0.87).
    { .bundle = "TrelkaTestEchoesLong", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .echoSeconds = 0.17, .echoFeedback = 0.87f, .echoMix = 0.33f },
    // A tanh saturator, tanh (20 x) / 20 as the reference tanh:20, heard 0.25 s late: an odd curve
    // behind a memory.
    { .bundle = "TrelkaTestDelayedTanh", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .hiddenSeconds = 0.25, .tanhDrive = 20.0f },
    // A reverb that keeps its tail through a new preparation, whose gain glides in over the first
    // block after it: independent of the block size once it runs.
    { .bundle = "TrelkaTestGlideReverb", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .reverbSeconds = 0.5, .reverbWet = 0.3f, .blockGlide = true },
    // An output near 1e31, finite, from a state nobody set.
    { .bundle = "TrelkaTestExplode", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .explodesTo = 1.0e31f },
    // The slow feedback with a slow path for its denormal numbers.
    { .bundle = "TrelkaTestSlowDenormalPath", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .slowFeedback = 0.99985f, .denormalPathWork = 2000 },
    // A delay with its dry sound, half and half, whose time (0.6 s, the longest) moves only when
    // its line wraps; a plug-in whose bypass and program do nothing; a gate its side-chain opens.
    { .bundle = "TrelkaTestLateDelay", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .smoothGain = true, .echoSeconds = 0.6,
      .echoMix = 0.5f, .lateDelayTime = true },
    { .bundle = "TrelkaTestDeafBypass", .buses = Buses::stereo, .gain = 0.5f, .latency = 0, .smoothGain = true, .deafBypass = true },
    { .bundle = "TrelkaTestKeyed", .buses = Buses::monoWithSideChain, .gain = 1.0f, .latency = 0, .smoothGain = true, .keyedBySideChain = true },
    // An auto-panner at 0.5 Hz: a plug-in without memory that moves over time.
    { .bundle = "TrelkaTestAutoPan", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .autoPanHz = 0.5 },
    // Lines a distortion with memory makes, and a motion that makes none.
    { .bundle = "TrelkaTestBandSplit", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .shaping = trelka::test::Shaping::bandSplit },
    { .bundle = "TrelkaTestBandSplitAsymmetric", .buses = Buses::stereo, .gain = 1.0f, .latency = 0,
      .shaping = trelka::test::Shaping::bandSplitAsymmetric },
    { .bundle = "TrelkaTestOverdrive", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .shaping = trelka::test::Shaping::overdrive },
    { .bundle = "TrelkaTestDelayedAsymmetric", .buses = Buses::stereo, .gain = 1.0f, .latency = 0,
      .shaping = trelka::test::Shaping::delayedAsymmetric },
    { .bundle = "TrelkaTestSinePanner", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .shaping = trelka::test::Shaping::sinePanner },
    // A delay with no dry sound whose plain time (1 s at full scale, its default) moves only when
    // its 1 s line comes round, with no smoothing.
    { .bundle = "TrelkaTestPlainDelay", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .smoothGain = true, .echoSeconds = 1.0,
      .echoMix = 1.0f, .lateDelayTime = true },
    // A ring modulator with a 1 kHz carrier.
    { .bundle = "TrelkaTestRingMod", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .smoothGain = true, .ringHz = 1000.0 },
    // Its fresh instances differ by up to -90 dBFS: a dither of ±1.58e-5 each, so two independent
    // ones differ by up to twice that (20 log10 3.162e-5 = -90.0 dB).
    { .bundle = "TrelkaTestDither", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .smoothGain = true, .ownDither = 1.5811e-5f },
    // The dither, and half its gain when rendering offline.
    { .bundle = "TrelkaTestDitherOffline", .buses = Buses::stereo, .gain = 1.0f, .latency = 0, .smoothGain = true, .offlineGain = 0.5f,
      .ownDither = 1.5811e-5f },
    // Four programs that change nothing beside a smoothed gain, a list of one program beside it,
    // and the four programs with a gain no host can move.
    { .bundle = "TrelkaTestPrograms", .buses = Buses::stereo, .gain = 0.5f, .latency = 0, .smoothGain = true, .programs = 4 },
    { .bundle = "TrelkaTestOneProgram", .buses = Buses::stereo, .gain = 0.5f, .latency = 0, .smoothGain = true, .oneProgramList = true },
    { .bundle = "TrelkaTestProgramOnly", .buses = Buses::stereo, .gain = 0.5f, .latency = 0, .smoothGain = true, .programs = 4,
      .gainFixed = true },
};

// Blocks that entered processBlock of a plug-in that hangs, in this copy of the library. A test
// that loaded a bundle finds it with dlsym to know that a job is inside the plug-in.
std::atomic<int> blocksHanging { 0 };

// A test that runs the plug-in in another process (the program itself) names a file in
// TRELKA_TEST_HANG_LOG: a line with the name of each thread that starts to hang is added to it.
void logHangingThread()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TRELKA_TEST_HANG_LOG", {});
    char name[64] = {};
    pthread_getname_np (pthread_self(), name, sizeof (name));
    if (juce::File::isAbsolutePath (path))
        juce::File (path).appendText (juce::String (name) + "\n");
}

// Each instance's dither starts from a seed of its own.
std::atomic<juce::int64> nextDitherSeed { 1 };

// The last non-zero sample any instance of this library put out: what memory left behind holds.
std::atomic<float> lastLeftBehind { 0.0f };

// One generator for every instance in the process: each draw moves it on for all of them.
float sharedNoiseSample()
{
    static std::atomic<juce::uint64> counter { 0 };
    auto z = (counter.fetch_add (1) + 1) * 0x9e3779b97f4a7c15ull; // splitmix64
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<float> (static_cast<double> (z >> 11) / 9007199254740992.0 * 2.0 - 1.0);
}

const Behaviour& ownBehaviour()
{
    // The library's own path: <name>.vst3/Contents/x86_64-linux/<name>.so
    const auto name = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    for (const auto& behaviour : behaviours)
        if (name == behaviour.bundle)
            return behaviour;
    return behaviours[0];
}

// Main input times "gain", delayed by the latency it reports (and any hidden delay); a side-chain,
// when there is one, is added to the output unscaled, so a fed side-chain shows in the result.
class TestPlugin final : public juce::AudioProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    explicit TestPlugin (const Behaviour& b)
        : juce::AudioProcessor (busesFor (b.buses)), behaviour (b), shaper (b.shaping)
    {
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain",
                                                            juce::NormalisableRange<float> (0.0f, 2.0f), b.gain,
                                                            juce::AudioParameterFloatAttributes().withAutomatable (! b.gainFixed)));
        appliedGain = b.gain;
        if (behaviour.stateLosesGain)
            gain->addListener (this);
        if (behaviour.modeSwitch)
            addParameter (mode = new juce::AudioParameterChoice (juce::ParameterID { "mode", 1 }, "Mode",
                                                                 juce::StringArray { "Normal", "Inverted", "Muted" }, 0));
        if (behaviour.ownBypass)
            addParameter (bypass = new juce::AudioParameterBool (juce::ParameterID { "bypass", 1 }, "Bypass", false));
        if (behaviour.lateDelayTime)
            addParameter (delayTime = new juce::AudioParameterFloat (juce::ParameterID { "delay", 1 }, "Delay",
                                                                     juce::NormalisableRange<float> (0.0f, static_cast<float> (behaviour.echoSeconds)),
                                                                     static_cast<float> (behaviour.echoSeconds)));
        if (behaviour.oneProgramList)
            addParameter (new juce::AudioParameterChoice (juce::ParameterID { "program", 1 }, "Current Program",
                                                          juce::StringArray { "Default" }, 0));
        if (behaviour.deafBypass)
        {
            addParameter (unreadBypass = new juce::AudioParameterBool (juce::ParameterID { "bypass", 1 }, "Bypass", false));
            addParameter (new juce::AudioParameterInt (juce::ParameterID { "program", 1 }, "Program", 0, 7, 0));
        }
        setLatencySamples (behaviour.latency);
        echoes.setSize (2, juce::jmax (1, behaviour.feedbackDelay));
        echoes.clear();
    }

    const juce::String getName() const override { return behaviour.bundle; }
    using juce::AudioProcessor::processBlock;

    void prepareToPlay (double rate, int) override
    {
        const auto hidden = behaviour.hiddenDelay + static_cast<int> (behaviour.hiddenSeconds * rate);
        const auto channels = juce::jmax (1, getTotalNumOutputChannels());
        const auto length = behaviour.latency + hidden + 1;
        if (! behaviour.keepsDelay || delay.getNumChannels() != channels || delay.getNumSamples() != length)
        {
            delay.setSize (channels, length);
            delay.clear();
            delayPos = 0;
        }
        if (behaviour.reverbSeconds > 0.0 && combRate != rate)
            setUpCombs (rate);
        if (behaviour.envelopeSeconds > 0.0)
            envelopeFall = std::exp (-1.0 / (behaviour.envelopeSeconds * rate));
        keyFall = static_cast<float> (std::exp (-1.0 / (0.05 * rate)));
        if (behaviour.echoSeconds > 0.0 && echoRate != rate)
        {
            for (auto& line : echoLines)
                line.assign (static_cast<size_t> (juce::roundToInt (behaviour.echoSeconds * rate)), 0.0f);
            echoPosition = 0;
            echoRate = rate;
            appliedDelay = echoLines[0].size();
        }
        // Its line starts over a quarter of the way round at each preparation, so that where it
        // comes round after a jump (and how far the sine has turned there) is the same in every
        // run of the same renders.
        if (behaviour.lateDelayTime)
            echoPosition = static_cast<int> (echoLines[0].size()) / 4;
        setLatencySamples (behaviour.latency);
        if (behaviour.uninitialisedResidue && ! residueTaken)
        {
            residue = lastLeftBehind.load();
            residueTaken = true;
        }
        slowEchoes[0] = slowEchoes[1] = 0.0f;
        glidingGain = 0.0f;
        ringPhase = 0.0;
        smoothedGain.reset (rate, behaviour.smoothGain ? 0.02 : 0.0);
        smoothedGain.setCurrentAndTargetValue (gain->get());
        bypassMix.reset (rate, 0.02);
        bypassMix.setCurrentAndTargetValue (bypass != nullptr && bypass->get() ? 1.0f : 0.0f);
        shaper.prepare (rate);
    }

    void reset() override { shaper.reset(); }

    juce::AudioProcessorParameter* getBypassParameter() const override
    {
        return bypass != nullptr ? static_cast<juce::AudioProcessorParameter*> (bypass) : unreadBypass;
    }

    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        if (behaviour.buses == Buses::monoWithSideChain)
            return in == juce::AudioChannelSet::mono() && out == in && layouts.inputBuses.size() == 2
                && layouts.getChannelSet (true, 1) == juce::AudioChannelSet::mono();
        if (behaviour.buses == Buses::instrument)
            return layouts.inputBuses.isEmpty() && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
        return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (behaviour.hangs || (behaviour.hangsOffline && isNonRealtime()))
        {
            ++blocksHanging;
            logHangingThread();
            for (;;)
                juce::Thread::sleep (100);
        }

        if (behaviour.buses == Buses::instrument)
        {
            buffer.clear();
            return;
        }

        const auto main = getBusBuffer (buffer, true, 0);
        const auto outputs = getMainBusNumOutputChannels();
        constexpr float polarities[] = { 1.0f, -1.0f, 0.0f }; // by mode
        const auto polarity = mode == nullptr ? 1.0f : polarities[mode->getIndex()];
        smoothedGain.setTargetValue (gain->get());
        bypassMix.setTargetValue (bypass != nullptr && bypass->get() ? 1.0f : 0.0f);
        const auto length = delay.getNumSamples();

        const auto offline = isNonRealtime() ? behaviour.offlineGain : 1.0f;
        const auto glideStep = buffer.getNumSamples() > 0 ? (gain->get() - glidingGain) / static_cast<float> (buffer.getNumSamples()) : 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            auto gainNow = smoothedGain.getNextValue();
            if (behaviour.blockGlide)
            {
                glidingGain += glideStep;
                gainNow = glidingGain;
            }
            const auto factor = polarity * offline * (behaviour.stateLosesGain ? appliedGain.load() : gainNow);
            const auto dry = bypassMix.getNextValue();
            for (int ch = 0; ch < outputs; ++ch)
            {
                const auto input = main.getSample (juce::jmin (ch, main.getNumChannels() - 1), i);
                auto value = (1.0f - dry) * factor * input + dry * input;
                if (behaviour.nanOnNoise && input < -0.2f)
                    value = std::sqrt (input); // the fault: NaN
                if (behaviour.buses == Buses::monoWithSideChain && getBusCount (true) > 1
                    && getBus (true, 1)->isEnabled())
                {
                    const auto side = getBusBuffer (buffer, true, 1).getSample (0, i);
                    if (behaviour.keyedBySideChain)
                        value *= keyLevel (ch, side);
                    else
                        value += side;
                }
                value = persistentFaults (juce::jmin (ch, 1), value, input);
                delay.setSample (ch, delayPos, value);
            }
            if (behaviour.reverbSeconds > 0.0)
                advanceReverb();
            if (echoRate > 0.0)
            {
                echoPosition = (echoPosition + 1) % static_cast<int> (echoLines[0].size());
                // The fault: a new delay time waits for the line to come round.
                if (delayTime != nullptr && echoPosition == 0)
                    appliedDelay = static_cast<size_t> (juce::jlimit (1, static_cast<int> (echoLines[0].size()),
                                                                      juce::roundToInt (delayTime->get() * echoRate)));
            }
            const auto readPos = (delayPos + 1) % length; // the oldest sample, the whole delay ago
            for (int ch = 0; ch < outputs; ++ch)
            {
                auto out = delay.getSample (ch, readPos);
                if (behaviour.tanhDrive > 0.0f)
                    out = static_cast<float> (std::tanh (behaviour.tanhDrive * static_cast<double> (out)) / behaviour.tanhDrive);
                if (behaviour.autoPanHz > 0.0)
                    out *= panGain (ch);
                if (behaviour.ringHz > 0.0)
                    out *= static_cast<float> (std::sin (ringPhase));
                buffer.setSample (ch, i, out);
                if (out != 0.0f && std::isfinite (out))
                    lastOut = out;
            }
            delayPos = readPos;
            if (behaviour.ringHz > 0.0 && getSampleRate() > 0.0)
                ringPhase = std::fmod (ringPhase + juce::MathConstants<double>::twoPi * behaviour.ringHz / getSampleRate(),
                                       juce::MathConstants<double>::twoPi);
            if (behaviour.autoPanHz > 0.0 && getSampleRate() > 0.0)
                panPhase = std::fmod (panPhase + juce::MathConstants<double>::twoPi * behaviour.autoPanHz / getSampleRate(),
                                      juce::MathConstants<double>::twoPi);
        }
        shaper.process (buffer.getArrayOfWritePointers(), outputs, buffer.getNumSamples());
        if (lastOut != 0.0f)
            lastLeftBehind = lastOut;
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return juce::jmax (1, behaviour.programs); }
    int getCurrentProgram() override { return program; }
    void setCurrentProgram (int index) override { program = juce::jlimit (0, getNumPrograms() - 1, index); }
    const juce::String getProgramName (int index) override
    {
        return behaviour.programs > 1 ? "Program " + juce::String (index + 1) : juce::String();
    }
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
        {
            const juce::ScopedValueSetter<bool> restoringNow (restoring, true);
            *gain = static_cast<float> (xml->getDoubleAttribute ("gain", gain->get()));
            // The fault: the sound's gain is read from an attribute the state never holds.
            if (behaviour.stateLosesGain)
                appliedGain = static_cast<float> (xml->getDoubleAttribute ("level", 1.0));
        }
    }

private:
    void parameterValueChanged (int, float) override
    {
        if (! restoring)
            appliedGain = gain->get();
    }
    void parameterGestureChanged (int, bool) override {}

    float persistentFaults (int channel, float value, float input)
    {
        if (behaviour.uninitialisedResidue)
        {
            value += static_cast<float> (residue);
            residue *= 0.999;
        }
        if (behaviour.slowFeedback > 0.0f)
        {
            auto& y = slowEchoes[channel];
            y = value + behaviour.slowFeedback * y;
            value = (1.0f - behaviour.slowFeedback) * y;
            if (behaviour.denormalPathWork > 0 && std::fpclassify (y) == FP_SUBNORMAL)
                slowPath();
        }
        if (behaviour.persistentFilter)
        {
            filterStates[channel] = value + 0.5 * filterStates[channel];
            value = static_cast<float> (0.5 * filterStates[channel]);
        }
        if (behaviour.feedbackDelay > 0)
        {
            auto* echo = echoes.getWritePointer (channel) + echoPositions[channel];
            value += 0.5f * *echo;
            *echo = value;
            echoPositions[channel] = (echoPositions[channel] + 1) % behaviour.feedbackDelay;
        }
        if (behaviour.reverbSeconds > 0.0)
            value += reverbTail (channel, value);
        if (behaviour.echoSeconds > 0.0)
            value = withEchoes (channel, value);
        if (behaviour.envelopeSeconds > 0.0)
            value *= compressorGain (channel, value);
        if (behaviour.mutedByInfinity && std::isinf (input))
            envelopes[channel] = std::numeric_limits<double>::infinity();
        if (behaviour.sharedNoise > 0.0f)
            value += behaviour.sharedNoise * sharedNoiseSample();
        if (behaviour.ownDither > 0.0f)
            value += behaviour.ownDither * (2.0f * dither.nextFloat() - 1.0f);
        if (behaviour.explodesTo != 0.0f)
            value += behaviour.explodesTo;
        if (behaviour.stuckAfterInfinity && std::isinf (input))
            stuck = true;
        return stuck ? 65535.0f : value;
    }

    void slowPath() const
    {
        static volatile float result = 0.0f; // kept, so the work is done
        auto product = 1.0f;
        // A sanitizer slows the host around it many times and these multiplications hardly at
        // all: the slow path grows with it, so that it stays many times the loud twin's cost.
        const auto work = static_cast<int> (behaviour.denormalPathWork * trelka::test::sanitizerSlowdown);
        for (int i = 0; i < work; ++i)
            product *= 1.0000001f;
        result = product;
    }

    // Combs of 1422 to 1617 samples at 48 kHz (Freeverb's lengths), each fed back so that its
    // echoes fall 60 dB in reverbSeconds.
    void setUpCombs (double rate)
    {
        constexpr int lengths[] = { 1557, 1617, 1491, 1422 };
        for (size_t k = 0; k < combs.size(); ++k)
        {
            const auto length = juce::jmax (1, juce::roundToInt (lengths[k] * rate / 48000.0));
            for (auto& line : combs[k].lines)
                line.assign (static_cast<size_t> (length), 0.0f);
            combs[k].position = 0;
            combs[k].feedback = static_cast<float> (std::pow (10.0, -3.0 * length / (behaviour.reverbSeconds * rate)));
        }
        lfoStep = juce::MathConstants<double>::twoPi * 0.25 / rate;
        combRate = rate;
    }

    // The combs' sum, a tenth of it, swelling and ebbing with a slow sine as the tail falls. The
    // sine runs on from the first sample ever processed: the tail fluctuates the same way
    // whatever the host does, and two instances with one history give one output.
    float reverbTail (int channel, float input)
    {
        if (combRate <= 0.0) // not prepared yet: no combs to run
            return 0.0f;
        auto sum = 0.0f, echoes = 0.0f;
        for (auto& comb : combs)
        {
            auto& slot = comb.lines[static_cast<size_t> (channel)][static_cast<size_t> (comb.position)];
            echoes += slot;
            slot = input + comb.feedback * slot;
            sum += slot;
        }
        if (behaviour.reverbWet > 0.0f)
            return behaviour.reverbWet * echoes;
        return static_cast<float> (0.1 * (1.0 + 0.6 * std::sin (lfoPhase)) * sum);
    }

    // The line holds what went in and what came back a delay ago: echo[n] = x[n - D] +
    // feedback·echo[n - D].
    float withEchoes (int channel, float input)
    {
        if (echoRate <= 0.0) // not prepared yet: no line to run
            return input;
        auto& line = echoLines[static_cast<size_t> (channel)];
        auto& slot = line[static_cast<size_t> (echoPosition)];
        // The slot holds what went in a whole line ago; a shorter delay reads a later one.
        const auto echo = line[(static_cast<size_t> (echoPosition) + line.size() - appliedDelay) % line.size()];
        slot = input + behaviour.echoFeedback * echo;
        return (1.0f - behaviour.echoMix) * input + behaviour.echoMix * echo;
    }

    // 1 - 0.75 (1 + triangle) / 2: from 1 to 0.25, the right channel in antiphase with the left.
    // The triangle's corners put sidebands beside a sine at every odd multiple of the rate,
    // falling as 1/n², as a real auto-panner's do.
    float panGain (int channel) const
    {
        const auto triangle = std::asin (std::sin (panPhase)) / juce::MathConstants<double>::halfPi;
        const auto swing = triangle * (channel == 0 ? 1.0 : -1.0);
        return static_cast<float> (1.0 - 0.375 * (1.0 + swing));
    }

    // After every channel of a sample: the combs and the swell move on by one sample.
    void advanceReverb()
    {
        if (combRate <= 0.0)
            return;
        for (auto& comb : combs)
            comb.position = (comb.position + 1) % static_cast<int> (comb.lines[0].size());
        lfoPhase = std::fmod (lfoPhase + lfoStep, juce::MathConstants<double>::twoPi);
    }

    // The side-chain's peak, falling back by e in 50 ms.
    float keyLevel (int channel, float side)
    {
        auto& level = keyLevels[juce::jmin (channel, 1)];
        level = std::max (std::abs (side), level * keyFall);
        return level;
    }

    // A peak envelope that jumps up to the level and falls back by e in envelopeSeconds, and
    // the gain of a 4:1 compressor above -20 dBFS read from it.
    float compressorGain (int channel, float value)
    {
        constexpr double threshold = 0.1;
        auto& envelope = envelopes[channel];
        envelope = std::max (static_cast<double> (std::abs (value)), envelope * envelopeFall);
        return envelope > threshold ? static_cast<float> (std::pow (threshold / envelope, 0.75)) : 1.0f;
    }

    static BusesProperties busesFor (Buses buses)
    {
        using Set = juce::AudioChannelSet;
        if (buses == Buses::instrument)
            return BusesProperties().withOutput ("Output", Set::stereo(), true);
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
    juce::AudioParameterChoice* mode = nullptr;
    juce::AudioParameterBool* bypass = nullptr;
    juce::SmoothedValue<float> smoothedGain;
    juce::SmoothedValue<float> bypassMix;
    juce::AudioBuffer<float> delay;
    int delayPos = 0;
    juce::AudioBuffer<float> echoes;
    int echoPositions[2] = { 0, 0 };
    double filterStates[2] = { 0.0, 0.0 };
    bool stuck = false;
    // The reverb's combs and swell and the compressor's envelopes, kept through release and
    // prepare as its tail and gain are in many real reverbs and compressors.
    struct Comb
    {
        std::array<std::vector<float>, 2> lines;
        int position = 0;
        float feedback = 0.0f;
    };
    std::array<Comb, 4> combs;
    double combRate = 0.0, lfoPhase = 0.0, lfoStep = 0.0;
    double envelopes[2] = { 0.0, 0.0 };
    double envelopeFall = 0.0;
    std::atomic<float> appliedGain { 1.0f }; // the gain the sound uses where the state loses it
    bool restoring = false;
    double residue = 0.0; // never initialised: taken from what the process left behind
    bool residueTaken = false;
    float lastOut = 0.0f;
    float slowEchoes[2] = { 0.0f, 0.0f };
    float glidingGain = 0.0f; // where the per-block glide stands
    // The delay's lines, kept through release and prepare as well.
    std::array<std::vector<float>, 2> echoLines;
    int echoPosition = 0;
    double echoRate = 0.0;
    juce::AudioParameterFloat* delayTime = nullptr;
    size_t appliedDelay = 1; // samples the echo is read behind the line's input
    juce::AudioParameterBool* unreadBypass = nullptr;
    float keyLevels[2] = { 0.0f, 0.0f };
    float keyFall = 0.0f;
    // The auto-panner's LFO, kept through reset, release and prepare.
    double panPhase = 0.0;
    trelka::test::ShapingStage shaper;
    double ringPhase = 0.0; // the ring modulator's carrier, from the last preparation
    juce::Random dither { nextDitherSeed++ };
    int program = 0;
};
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int trelkaTestPluginBlocksHanging()
{
    return blocksHanging.load();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestPlugin (ownBehaviour());
}

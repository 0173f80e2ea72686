// Writes the fuzz targets' seed corpora with the bench's own writers, one folder per target:
//   trelka_fuzz_seeds <folder>
// Each seed is something the bench or JUCE wrote, so that the fuzzers start from sound input.
#include "engine/AudioFile.h"
#include "engine/ProbeSequence.h"
#include "processor/RecentPlugins.h"
#include "processor/SettingsFile.h"
#include "processor/TrelkaProcessor.h"
#include "references/BuiltinReferences.h"
#include "references/ReferenceSpec.h"
#include "tests/fuzz/ProbeChain.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace
{
// Fills the seed folders in one run: main sets the output and scratch folders, then calls one
// function per kind of input, each of which has a writer produce bytes and files them through
// Corpora under a target and a seed name. XML seeds also go to the xml corpus, whose target takes
// any bytes; scanner output goes there alone. What can only be written to disk passes through the
// scratch folder, removed at the end.
class Corpora
{
public:
    explicit Corpora (const juce::File& rootFolder) : root (rootFolder) {}

    void add (const char* target, const juce::String& name, const void* data, size_t size) const
    {
        const auto folder = root.getChildFile (target);
        folder.createDirectory();
        // A second run into the same folder replaces seeds of the same name and leaves other files
        // alone. Given zero bytes, JUCE deletes the file instead, so an empty block leaves no
        // seed.
        folder.getChildFile (name).replaceWithData (data, size);
    }

    void add (const char* target, const juce::String& name, const juce::MemoryBlock& data) const
    {
        add (target, name, data.getData(), data.getSize());
    }

    void addText (const char* target, const juce::String& name, const juce::String& text) const
    {
        add (target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    const juce::File root;
};

// The text inside JUCE's binary XML wrapper: the targets wrap their input themselves.
juce::MemoryBlock unwrapped (const juce::MemoryBlock& wrapped)
{
    // The wrapper is a 4-byte marker, the text's length (32 bits, little-endian), the text and a
    // closing zero that the length leaves out: of 109 bytes, a 100-byte text is bytes 8 to 107.
    // The block must hold at least the 8 bytes before the text.
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (wrapped.getData(), 4));
    return juce::MemoryBlock (juce::addBytesToPointer (wrapped.getData(), 8), length);
}

// The channel number is added to the phase in radians, so the channels differ: at frame 0 the
// first reads 0 and the second 0.5 · sin 1 = 0.42.
juce::AudioBuffer<float> tone (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.5f * static_cast<float> (std::sin (2.0 * std::numbers::pi * 997.0 * i / rate + c)));
    return audio;
}

juce::MemoryBlock written (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    // The inner scope destroys the writer, and with it the stream it owns, before the block is
    // returned: only then is a WAV header complete and the block trimmed to what was written.
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::MemoryOutputStream (bytes, false), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

void savedStates (const Corpora& corpora, const juce::File& scratch)
{
    trelka::plugin::TrelkaProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Saves the processor as it stands, so the seeds build on one another: nothing set for the
    // second is reset before the third. The prefix keeps the names apart from other seeds in the
    // shared xml folder.
    const auto save = [&] (const juce::String& name) {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        corpora.add ("saved_state", name, unwrapped (state));
        corpora.add ("xml", "state-" + name, unwrapped (state));
    };
    save ("empty.xml");

    juce::String error;
    juce::PluginDescription gain, bell, missing;
    trelka::describeReference ("builtin:gain:-6", gain);
    trelka::describeReference ("builtin:peak:1000:1:6", bell);
    processor.loadSlot (0, gain, {}, error, trelka::plugin::TrelkaProcessor::keepWhatWasLoaded);
    processor.loadSlot (1, bell, {}, error, trelka::plugin::TrelkaProcessor::keepWhatWasLoaded);
    processor.getOutputParameter().setValueNotifyingHost (0.25f);
    processor.setEditorGeometry (2, processor.getEditorScale());
    save ("references.xml");

    missing.name = "Gone";
    missing.pluginFormatName = "VST3";
    missing.fileOrIdentifier = "/nonexistent/Gone.vst3";
    processor.loadSlot (1, missing, juce::MemoryBlock ("\x01\x02\x03", 3), error,
                        trelka::plugin::TrelkaProcessor::keepAsMissing);
    const auto program = scratch.getChildFile ("program.wav");
    trelka::writeWavFile (program, tone (2, 480, 48000.0), 48000.0);
    processor.loadProgram (program, error);
    save ("missing-and-program.xml");
}

void referenceStatesAndSpecs (const Corpora& corpora)
{
    auto specs = trelka::builtinReferences();
    for (const char* fault : { "fault:block", "fault:nan", "fault:bypass", "fault:latency", "fault:state" })
        specs.emplace_back (fault, "");
    for (const auto& [spec, text] : specs)
    {
        // Filed before it is parsed, so a spec that makes no processor is still a seed. Colons
        // become underscores in the file name: fault:nan is filed as fault_nan.txt.
        corpora.addText ("reference_spec", spec.replaceCharacter (':', '_') + ".txt", spec);
        juce::String error;
        if (auto reference = trelka::parseReferenceSpec (spec, error))
        {
            juce::MemoryBlock state;
            reference->getStateInformation (state);
            // The marker and the length alone take 8 bytes, so a state no longer than that has no
            // text to unwrap.
            if (state.getSize() > 8)
            {
                corpora.add ("reference_state", spec.replaceCharacter (':', '_') + ".xml", unwrapped (state));
                corpora.add ("xml", "reference-" + spec.replaceCharacter (':', '_') + ".xml", unwrapped (state));
            }
        }
    }
}

void settings (const Corpora& corpora, const juce::File& scratch)
{
    const auto home = scratch.getChildFile ("home");
    home.createDirectory();
    // Adding a plug-in saves the settings file under HOME, so HOME must point at scratch first, or
    // the three made-up entries would land in the recent list of whoever runs this. The old value
    // is copied, as setenv may invalidate getenv's pointer, and is put back at the end.
    const juce::String previous (std::getenv ("HOME"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    for (const auto* name : { "One", "Two", "Three" })
    {
        juce::PluginDescription plugin;
        plugin.name = name;
        plugin.pluginFormatName = "VST3";
        plugin.manufacturerName = "Maker";
        plugin.fileOrIdentifier = juce::String ("/usr/lib/vst3/") + name + ".vst3";
        trelka::plugin::addRecentPlugin (plugin);
    }
    trelka::plugin::openSettingsFile()->setValue ("favourites", "VST3-One-1|VST3-Two-2");
    // Has to match the place under HOME where the settings code saves; at any other path nothing
    // is loaded and neither seed is made.
    const auto file = home.getChildFile (".config/Corvane Audio/Trelka/Settings.xml");
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    corpora.add ("settings", "Settings.xml", bytes);
    corpora.add ("xml", "Settings.xml", bytes);

    setenv ("HOME", previous.toRawUTF8(), 1);
}

void scannerOutput (const Corpora& corpora)
{
    juce::XmlElement plugins ("PLUGINS");
    juce::PluginDescription plugin;
    plugin.name = "Scanned";
    plugin.pluginFormatName = "VST3";
    plugin.fileOrIdentifier = "/usr/lib/vst3/Scanned.vst3";
    plugins.addChildElement (plugin.createXml().release());
    corpora.addText ("xml", "scanner-output.xml", plugins.toString());
}

void audioFiles (const Corpora& corpora, const juce::File& scratch)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto floatWav = scratch.getChildFile ("float.wav");
    trelka::writeWavFile (floatWav, tone (2, 240, 48000.0), 48000.0);
    juce::MemoryBlock bytes;
    floatWav.loadFileAsData (bytes);
    corpora.add ("audio_file", "float.wav", bytes);
    corpora.add ("audio_file", "pcm16-mono.wav", written (wav, tone (1, 400, 8000.0), 8000.0, 16));
    corpora.add ("audio_file", "pcm24.wav", written (wav, tone (2, 300, 44100.0), 44100.0, 24));
    corpora.add ("audio_file", "pcm16.aiff", written (aiff, tone (2, 300, 48000.0), 48000.0, 16));
    corpora.add ("audio_file", "pcm16.flac", written (flac, tone (2, 1000, 44100.0), 44100.0, 16));
    corpora.add ("audio_file", "vorbis.ogg", written (ogg, tone (2, 2000, 44100.0), 44100.0, 16));

    // lame makes the MP3s (JUCE writes none), bare and behind an ID3v2 tag.
    const auto source = scratch.getChildFile ("source.wav");
    const auto pcm = written (wav, tone (2, 2304, 44100.0), 44100.0, 16);
    source.replaceWithData (pcm.getData(), pcm.getSize());
    for (const auto& [name, tag] : { std::pair { "bare.mp3", juce::StringArray() },
                                     std::pair { "id3.mp3", juce::StringArray { "--add-id3v2", "--tt", "T" } } })
    {
        const auto mp3 = scratch.getChildFile (name);
        juce::StringArray command { "lame", "--quiet", "-b", "64" };
        command.addArray (tag);
        command.addArray (juce::StringArray { source.getFullPathName(), mp3.getFullPathName() });
        // The MP3s are optional: without lame, or when it takes over 30 seconds, that seed is left
        // out and the run goes on.
        juce::ChildProcess lame;
        if (lame.start (command) && lame.waitForProcessToFinish (30000) && mp3.loadFileAsData (bytes))
            corpora.add ("audio_file", name, bytes);
    }
}

void moduleInfo (const Corpora& corpora)
{
    // The var shares ownership of the object by reference count, so the plain new needs no delete.
    // An empty list gives an empty object, as for Flags.
    const auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> properties) {
        auto* made = new juce::DynamicObject();
        for (const auto& [key, value] : properties)
            made->setProperty (key, value);
        return juce::var (made);
    };
    juce::Array<juce::var> classes;
    classes.add (object ({ { "CID", "0123456789ABCDEF0123456789ABCDEF" }, { "Category", "Audio Module Class" },
                           { "Name", "Fuzz Gain" }, { "Vendor", "Corvane Audio" }, { "Version", "1.0.0" },
                           { "Cardinality", 2147483647 }, { "Sub Categories", juce::Array<juce::var> { "Fx" } } }));
    const auto info = object ({ { "Name", "Fuzz Gain" }, { "Version", "1.0.0" },
                                { "Factory Info", object ({ { "Vendor", "Corvane Audio" }, { "Flags", object ({}) } }) },
                                { "Compatibility", juce::Array<juce::var>() }, { "Classes", classes } });
    corpora.addText ("module_info", "moduleinfo.json", juce::JSON::toString (info));
}

void probeCaptures (const Corpora& corpora)
{
    // The rate must be the probe-capture target's own: the lengths below count its samples, and
    // that target turns away a file more than 0.5 Hz off.
    const auto sequence = trelka::buildProbeSequence (1000.0);
    const auto length = static_cast<std::uint32_t> (sequence.audio.getNumSamples());
    // The values follow ProbeChain's field order. The second chain drifts by 1000 tenths, 100 ppm,
    // so the target steps 1.0001 source samples per sample, and its length is the longest allowed,
    // 2 · 300 over the sequence. The third's 0 channels are read as 1. Each overwrite position
    // lies at or past the capture's end, so the raw samples leave the sequence untouched.
    const std::pair<const char*, trelka::fuzz::ProbeChain> chains[] = {
        { "identity", { 0, 1.0f, 0, 2, length, length } },
        { "delayed-drifting-quiet", { 300, 0.5f, 1000, 2, length + 600, length + 600 } },
        { "mono-cut-short", { 0, 1.0f, 0, 0, length / 2, length } },
        { "not-a-number", { 10, std::nanf (""), 0, 2, length + 20, length + 20 } },
    };
    for (const auto& [name, chain] : chains)
    {
        juce::MemoryOutputStream out;
        trelka::fuzz::writeProbeChain (chain, false, out);
        // Four raw samples of 0x1111, 4369 / 32768 = 0.133, heard only once a mutation moves the
        // overwrite position inside the capture.
        out.writeRepeatedByte (0x11, 8);
        corpora.add ("probe_capture", name, out.getData(), out.getDataSize());
    }

    // FILE mode: a second of the sequence's start as a 16-bit WAV at its rate.
    juce::AudioBuffer<float> start (2, 1000);
    for (int c = 0; c < 2; ++c)
        start.copyFrom (c, 0, sequence.audio, c, 0, 1000);
    juce::WavAudioFormat wav;
    juce::MemoryOutputStream out;
    // A first byte of 1 makes readProbeChain return false, and the target then takes everything
    // after it as a file.
    out.writeByte (1);
    out << written (wav, start, 1000.0, 16);
    corpora.add ("probe_capture", "file", out.getData(), out.getDataSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 4;
    juce::ScopedJuceInitialiser_GUI juce;
    const Corpora corpora (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // createTempFile only picks an unused name; the folder must be made before the functions below
    // write into it.
    const auto scratch = juce::File::createTempFile ("trelka-seeds");
    scratch.createDirectory();

    savedStates (corpora, scratch);
    referenceStatesAndSpecs (corpora);
    settings (corpora, scratch);
    scannerOutput (corpora);
    audioFiles (corpora, scratch);
    moduleInfo (corpora);
    probeCaptures (corpora);

    scratch.deleteRecursively();
    return 0;
}

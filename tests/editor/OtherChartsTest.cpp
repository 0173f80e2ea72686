// The charts of the tabs beyond LINEAR and HARMONICS on a real processor with the built-in
// references: the twins (or the live analyser, the probe and the inspector) measure, the view's
// timer takes their results in, and the chart shows what the plans made of them.

#include "engine/AudioFile.h"
#include "tests/ScratchFolder.h"
#include "tests/editor/EditorBench.h"
#include "editor/ProbeChart.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <numbers>
#include <random>

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::pumpUntil;
using trelka::ui::Curve;

using OtherCharts = EditorBench;

const Curve* curveNamed (const trelka::ui::Chart& chart, const juce::String& name)
{
    for (const auto& curve : chart.getCurves())
        if (curve.name == name)
            return &curve;
    return nullptr;
}

std::vector<juce::String> curveNames (const trelka::ui::Chart& chart)
{
    std::vector<juce::String> names;
    for (const auto& curve : chart.getCurves())
        names.push_back (curve.name);
    return names;
}

// The largest finite y of the curve between two x values.
double highestBetween (const Curve& curve, double from, double to)
{
    double highest = -1e9;
    for (size_t i = 0; i < std::min (curve.x.size(), curve.y.size()); ++i)
        if (curve.x[i] >= from && curve.x[i] <= to && std::isfinite (curve.y[i]))
            highest = std::max (highest, curve.y[i]);
    return highest;
}

// Every finite y of the curve between two x values.
std::vector<double> valuesBetween (const Curve& curve, double from, double to)
{
    std::vector<double> values;
    for (size_t i = 0; i < std::min (curve.x.size(), curve.y.size()); ++i)
        if (curve.x[i] >= from && curve.x[i] <= to && std::isfinite (curve.y[i]))
            values.push_back (curve.y[i]);
    return values;
}

bool statusHas (MainView& view, const juce::String& text)
{
    for (const auto& line : view.statusLines())
        if (line.contains (text))
            return true;
    return false;
}

juce::AudioBuffer<float> whiteNoise (int frames, float amplitude, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto v = uniform (random);
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    return audio;
}

TEST_F (OtherCharts, DynamicsStaticShowsTheCompressorUnderTheUnityLine)
{
    load (0, "comp:-20:4:5:100");
    setSettingValue ("tab", 3.0f);
    setSettingValue ("yview", 0.0f);
    openEditor();
    auto& v = view();
    ASSERT_TRUE (pumpUntil ([&] { return v.parts().resultA != nullptr && v.parts().resultA->settings.kind == MeasurementKind::staticCurve && v.parts().chart.getCurves().size() == 2; },
                            60000));
    EXPECT_EQ (v.parts().chart.getCurves()[0].name, "1:1");
    const auto& a = v.parts().chart.getCurves()[1];
    EXPECT_EQ (a.name, "A  " + v.parts().resultA->pluginName);
    // Above a threshold of -20 dBFS at 4:1, 0 dBFS in comes out at -20 + 20 / 4 = -15 dBFS.
    EXPECT_NEAR (a.valueAt (0.0, false), -15.0, 1.0);
    EXPECT_TRUE (v.parts().chart.isLegendAtBottom());
}

TEST_F (OtherCharts, TimeNoiseOfAGainSaysDigitalSilence)
{
    load (0, "gain:0");
    setSettingValue ("tab", 4.0f);
    setSettingValue ("tview", 1.0f);
    openEditor();
    auto& v = view();
    ASSERT_TRUE (pumpUntil ([&] { return v.parts().resultA != nullptr && v.parts().resultA->settings.kind == MeasurementKind::noise; }, 60000));
    EXPECT_TRUE (v.parts().chart.getCurves().empty());
    EXPECT_EQ (v.parts().chart.getMessage(), "Digital silence: nothing comes out");
}

TEST_F (OtherCharts, AliasingSpectrogramOfASaturator)
{
    load (0, "tanh:2");
    setSettingValue ("tab", 5.0f);
    setSettingValue ("aview", 0.0f);
    openEditor();
    auto& v = view();
    ASSERT_TRUE (pumpUntil ([&] { return v.parts().resultA != nullptr && v.parts().resultA->settings.kind == MeasurementKind::aliasingSpectrogram; }, 90000));
    ASSERT_TRUE (v.parts().resultA->message.isEmpty()) << v.parts().resultA->message;
    const auto& image = v.parts().chart.getSpectrogramImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_LE (image.getHeight(), 512);
    EXPECT_EQ (image.getWidth(), (int) v.parts().resultA->aliasing.frames.size());
    EXPECT_EQ (v.parts().chart.getYAxis().min, 0.0);
    EXPECT_EQ (v.parts().chart.getYAxis().max, 24.0);
    EXPECT_EQ (v.parts().chart.getYAxis().unit, "kHz");
    EXPECT_TRUE (v.parts().chart.getCurves().empty());
}

TEST_F (OtherCharts, ProgramNullOfTwoGainsLeavesOnlyA)
{
    trelka::test::ScratchFolder folder { "trelka-program-null" };
    const auto noise = folder / "noise.wav";
    ASSERT_TRUE (trelka::writeWavFile (noise, whiteNoise (3 * 48000, 0.25f, 7), 48000.0));

    load (0, "gain:0");
    load (1, "gain:0");
    setSettingValue ("rview", 3.0f);
    openEditor();
    auto& v = view();
    v.loadAudioFile (noise);
    // Read on the processor's loader thread; the view shows the tab once it is in.
    ASSERT_TRUE (pumpUntil ([&] { return v.getSetting ("tab") == 11; }, 20000));

    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return ! v.parts().chart.getCurves().empty(); }, 20000)) << v.parts().chart.getMessage();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 20000u);
    // Identical plug-ins null below -199 dB: the residual is left out.
    EXPECT_EQ (curveNames (v.parts().chart), std::vector<juce::String> { "A  Reference Gain" });

    // The pair is handed over once: five more rebuilds store nothing new.
    v.parts().programNull.setInputs (nullptr, nullptr);
    const auto before = v.parts().resultA.use_count();
    for (int i = 0; i < 5; ++i)
        v.updateChart();
    EXPECT_EQ (v.parts().programNull.inputA, v.parts().resultA);
    EXPECT_EQ (v.parts().programNull.inputB, v.parts().resultB);
    EXPECT_EQ (v.parts().resultA.use_count(), before + 1);

    load (1, "gain:-6");
    // The status line tells the latest null; the chart only one of the current pair.
    ASSERT_TRUE (pumpUntil ([&] { return statusHas (v, "GAIN ON B 6.00 DB") && ! v.parts().chart.getCurves().empty(); }, 30000))
        << v.statusLines().joinIntoString (" | ");
    EXPECT_NE (curveNamed (v.parts().chart, "A  Reference Gain"), nullptr);
    if (const auto* residual = curveNamed (v.parts().chart, "A - B  RESIDUAL"))
        for (const auto y : valuesBetween (*residual, 0.0, 1e9))
            EXPECT_LE (y, -100.0);
}

// Blocks of the signal through the processor, as the audio thread would give them.
void play (TrelkaProcessor& processor, const juce::AudioBuffer<float>& signal)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);
    for (int pos = 0; pos + 512 <= signal.getNumSamples(); pos += 512)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, pos, 512);
        processor.processBlock (block, midi);
    }
}

TEST_F (OtherCharts, LiveShowsTheGainOfASineAndOfTheMusic)
{
    load (0, "gain:-6");
    setSettingValue ("tab", 7.0f);
    setSettingValue ("lview", 0.0f);
    openEditor();
    auto& v = view();
    ASSERT_TRUE (processor->getLiveAnalyser().active.load());

    // A 997 Hz sine at -6 dBFS comes out of the -6 dB gain at -12 dB.
    juce::AudioBuffer<float> sine (2, 3 * 48000);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            sine.setSample (c, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 997.0 * i / 48000.0));
    play (*processor, sine);
    // The analyser starts afresh when the stream begins and after a reset: what was queued before
    // that is not counted, so two of the seconds played are waited for.
    const auto name = "A  " + processor->getSlot (0).getName();
    EXPECT_EQ (name, "A  Reference Gain");
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                const auto snapshot = processor->getLiveAnalyser().getSnapshot();
                                return snapshot != nullptr && snapshot->seconds >= 2.0 && curveNamed (v.parts().chart, name) != nullptr;
                            },
                            20000));
    EXPECT_NEAR (highestBetween (*curveNamed (v.parts().chart, name), 900.0, 1100.0), -12.0, 0.2);

    v.setSetting ("lview", 1.0f);
    processor->resetLiveAnalysis();
    play (*processor, whiteNoise (4 * 48000, 0.5f, 11));
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                const auto snapshot = processor->getLiveAnalyser().getSnapshot();
                                // Noise is coherent in every band, the sine only around 1 kHz.
                                const auto* music = curveNamed (v.parts().chart, "ON THE MUSIC");
                                return snapshot != nullptr && snapshot->seconds >= 2.0 && music != nullptr
                                    && valuesBetween (*music, 100.0, 10000.0).size() > 100;
                            },
                            20000));
    const auto gains = valuesBetween (*curveNamed (v.parts().chart, "ON THE MUSIC"), 100.0, 10000.0);
    for (const auto g : gains)
        EXPECT_NEAR (g, -6.0, 0.2);
}

TEST_F (OtherCharts, ProbeLoopDecodesItsOwnSequenceAndSavesIt)
{
    load (0, "gain:0");
    setSettingValue ("tab", 8.0f);
    setSettingValue ("qmode", 2.0f);
    setSettingValue ("qview", 0.0f);
    openEditor();
    auto& v = view();
    EXPECT_EQ (v.parts().chart.getMessage(), probeWaitingMessage (2));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getProbeEngine().sequenceSeconds() > 0.0; }, 20000));

    trelka::test::ScratchFolder folder { "trelka-probe-save" };
    const auto saved = folder / probeSequenceFileName (48000.0);
    v.onProbeSequenceFileChosen (saved);
    EXPECT_EQ (v.parts().statusLine, "Saved Probe sequence 48000 Hz.wav");
    EXPECT_GT (saved.getSize(), 48000);

    // A save that fails (the disk refuses the bytes) keeps the file that was there.
    ASSERT_TRUE (saved.replaceWithText ("the earlier sequence"));
    {
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit previous {};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
        rlimit limited = previous;
        limited.rlim_cur = 4000;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
        v.onProbeSequenceFileChosen (saved);
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }
    EXPECT_EQ (v.parts().statusLine, "cannot write " + saved.getFullPathName());
    EXPECT_EQ (saved.loadFileAsString(), "the earlier sequence");

    // An empty choice changes nothing.
    v.onProbeSequenceFileChosen ({});
    EXPECT_EQ (v.parts().statusLine, "cannot write " + saved.getFullPathName());

    // PLAY AND LISTEN, each output block fed back into the next input.
    v.parts().playKey.onClick();
    EXPECT_EQ (v.parts().statusLine, "");
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // Until the recording, which runs past the sequence, is complete (at most a minute of audio).
    for (int i = 0; i < 60 * 48000 / 512; ++i)
    {
        processor->processBlock (block, midi);
        const auto status = processor->getProbeEngine().getStatus();
        if (i > 10 && ! status.startsWith ("Sending") && ! status.startsWith ("Listening"))
            break;
    }
    ASSERT_TRUE (pumpUntil ([&] { return curveNamed (v.parts().chart, "PROBE  LOOP") != nullptr; }, 60000))
        << v.parts().chart.getMessage() << " | " << processor->getProbeEngine().getStatus();
    const auto outcome = processor->getProbeEngine().getOutcome();
    ASSERT_NE (outcome, nullptr);
    EXPECT_EQ (outcome->name, "LOOP");
    EXPECT_TRUE (outcome->result.found) << outcome->result.message;
    const auto response = valuesBetween (*curveNamed (v.parts().chart, "PROBE  LOOP"), 100.0, 10000.0);
    ASSERT_GT (response.size(), 100u);
    for (const auto db : response)
        EXPECT_NEAR (db, 0.0, 0.1);
}

TEST_F (OtherCharts, ProbeRefusesWhileTheSequenceIsBeingMade)
{
    // Never prepared: no rate, so no sequence yet.
    auto fresh = std::make_unique<TrelkaProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> freshEditor (fresh->createEditor());
    auto& v = *dynamic_cast<TrelkaEditor&> (*freshEditor).getMainView();
    v.setSetting ("qmode", 2.0f);
    v.probeAction();
    EXPECT_EQ (v.parts().statusLine, "the sequence is still being made");

    trelka::test::ScratchFolder folder { "trelka-probe-early" };
    v.onProbeSequenceFileChosen (folder / probeSequenceFileName (0.0));
    EXPECT_EQ (v.parts().statusLine, "the sequence is still being made");
    EXPECT_FALSE ((folder / probeSequenceFileName (0.0)).exists());
    freshEditor.reset();
}

TEST_F (OtherCharts, PerformanceShowsTheLoadTableAtTheDawsRate)
{
    load (0, "gain:0");
    setSettingValue ("tab", 9.0f);
    setSettingValue ("pview", 0.0f);
    openEditor();
    auto& v = view();
    // Entering the tab starts the load job by itself.
    ASSERT_TRUE (pumpUntil ([&] { return curveNamed (v.parts().chart, "48.0 kHz  (the DAW's)") != nullptr; }, 180000))
        << v.statusLines().joinIntoString (" | ");
    const auto* p99 = curveNamed (v.parts().chart, "48.0 kHz, 99 % of blocks under");
    ASSERT_NE (p99, nullptr);
    EXPECT_TRUE (p99->dashed);
    EXPECT_EQ (v.parts().chart.getXAxis().unit, "samples");
}
} // namespace

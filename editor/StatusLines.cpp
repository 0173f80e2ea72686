#include "editor/StatusLines.h"

#include "engine/FloatNoise.h"
#include "engine/Levels.h"
#include "engine/ProgramAnalysis.h"
#include "engine/SampleRates.h"
#include "platform/CountText.h"
#include "platform/FrequencyText.h"
#include "editor/AudioStopped.h"
#include "editor/ChecksPlan.h"
#include "editor/CurveConventions.h"
#include "editor/LongSweepWait.h"
#include "editor/NoSignal.h"
#include "editor/ReadoutText.h"
#include "editor/StatusBlock.h"
#include "editor/Tabs.h"
#include "editor/WordWrap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace trelka::plugin
{
namespace
{
// A result the block reads numbers from: the one a curve may be drawn from.
bool usable (const std::shared_ptr<const Twin::Result>& result)
{
    return isUsable (result.get());
}

// Whether the block reads figures from A's result: a usable one of the loaded plug-in, and on
// a tab the twins measure, of the view shown. Another view's figures would stand beside the wait
// for this one's as if they were its own.
bool showsFiguresOf (const StatusInput& input, const std::shared_ptr<const Twin::Result>& result)
{
    if (! usable (result) || ! input.slots[0].loaded)
        return false;
    return ! measuresThroughTwins (input.tab) || result->settings.kind == input.viewKind;
}

// Whether the tab's read-outs of the audio would only repeat the last it had: the audio thread
// is stuck, and the message that says so stands in for them.
bool audioReadOutsStopped (const StatusInput& input)
{
    return input.audioStoppedBy.isNotEmpty() && showsTheAudio (input.tab, input.qmode, input.pview);
}

// A message in upper case, whole, in lines the block holds: a reason is never cut off.
juce::StringArray wrappedMessage (const juce::String& text)
{
    constexpr int widest = 60;
    return wrapAtWords (text.toUpperCase(), widest);
}

juce::String kilohertz (double hz, int decimals)
{
    return decimalText (hz / 1000.0, decimals);
}

// A level relative to something: "NONE" when there is none, else to 0.1 dB with its unit.
juce::String relativeLevel (double db, const char* unit)
{
    return isNoLevel (db) ? juce::String ("NONE") : decimalText (db, 1) + unit;
}

// A measured frequency to 3 or 4 significant digits, as the pointer reads it: "7.19 KHZ".
juce::String frequencyWords (double hz)
{
    return trelka::frequencyText (hz, true).toUpperCase();
}

// "  -  MEASURED " and the delay the twin found, when its result is a frequency response of
// the plug-in now in the slot.
juce::String measuredLatency (const StatusSlot& slot, const std::shared_ptr<const Twin::Result>& result)
{
    if (! usable (result) || result->pluginName != slot.name)
        return {};
    if (const auto kind = result->settings.kind; kind != MeasurementKind::response && kind != MeasurementKind::harmonics)
        return {};
    const auto samples = result->response.measuredLatency;
    return "  -  MEASURED " + (samples < 0 ? juce::String ("N/A") : juce::String (samples));
}

void addSlotLines (juce::StringArray& lines, const StatusInput& input)
{
    const auto& a = input.slots[0];
    if (a.loaded)
    {
        auto line = "A  " + a.descriptionName.toUpperCase();
        if (a.manufacturer.isNotEmpty())
            line << "  -  " << a.manufacturer.toUpperCase();
        lines.add (line);
        lines.add ("LATENCY IN SAMPLES  REPORTED " + juce::String (a.latency) + measuredLatency (a, input.resultA));
    }
    else if (a.missing)
        lines.add ("A  " + a.name.toUpperCase() + " IS MISSING");
    else
        lines.add ("NO PLUG-IN LOADED");

    const auto& b = input.slots[1];
    if (b.loaded)
        lines.add ("B  " + b.descriptionName.toUpperCase() + "  -  LATENCY " + juce::String (b.latency)
                   + measuredLatency (b, input.resultB));
    else if (b.missing)
        lines.add ("B  " + b.name.toUpperCase() + " IS MISSING");
}

// A delay rounded to whole samples, with its noun: "1 SAMPLE", "480 SAMPLES", "- SAMPLES".
juce::String roundedSamples (double samples)
{
    const auto number = wholeText (samples);
    return number + " " + agreeing (number.getLargeIntValue(), "SAMPLE", "SAMPLES");
}

juce::String sweepText (const trelka::FrequencyResponse& response)
{
    return "SWEEP " + decimalText (response.sweepSeconds, 2) + " S AT " + decimalText (response.levelDb, 1) + " DBFS";
}

// What the measurement of a kind played; empty for a kind the bench does not make.
juce::String measurementText (const Twin::Result& r)
{
    switch (r.settings.kind)
    {
        case MeasurementKind::response:
        case MeasurementKind::harmonics:
        case MeasurementKind::decay:
            return sweepText (r.response);
        case MeasurementKind::sineSpectrum:
            return "SINE " + decimalText (r.sine.freqHz, 1) + " HZ AT " + decimalText (r.sine.levelDb, 1) + " DBFS";
        case MeasurementKind::thdAgainstLevel:
        case MeasurementKind::thdAgainstFrequency:
            return countText (static_cast<juce::int64> (r.thd.x.size()), "SINE", "SINES");
        case MeasurementKind::responseAtLevels:
            return countText (static_cast<juce::int64> (r.levelResponses.size()), "SWEEP", "SWEEPS");
        case MeasurementKind::staticCurve:
            return countText (static_cast<juce::int64> (r.staticCurve.inputDb.size()), "LEVEL", "LEVELS") + " AT "
                 + wholeText (r.staticCurve.freqHz) + " HZ";
        case MeasurementKind::attackRelease:
            return "STEP -40 > -10 DBFS AT " + wholeText (r.attackRelease.freqHz) + " HZ";
        case MeasurementKind::scope:
            return "SINE " + wholeText (r.scope.freqHz) + " HZ, "
                 + countText (static_cast<juce::int64> (r.scope.levelsDb.size()), "LEVEL", "LEVELS");
        case MeasurementKind::noise:
            return "SILENCE AT THE INPUT";
        case MeasurementKind::aliasingSpectrogram:
            return "SWEEP TO " + kilohertz (0.475 * r.sampleRate, 1) + " KHZ AT " + decimalText (r.aliasing.levelDb, 1)
                 + " DBFS";
        case MeasurementKind::aliasingWorstLines:
            return countText (static_cast<juce::int64> (r.aliasing.lineHz.size()), "SINE", "SINES") + " AT "
                 + decimalText (r.aliasing.levelDb, 1) + " DBFS";
        case MeasurementKind::imdSmpte:
            return "SMPTE 60 HZ + 7 KHZ";
        case MeasurementKind::imdCcif:
            return "CCIF " + kilohertz (r.imd.f1Hz, 1) + " + " + kilohertz (r.imd.f2Hz, 1) + " KHZ";
        case MeasurementKind::imdDfd:
            return "DFD " + kilohertz (r.imd.f1Hz, 2) + " + " + kilohertz (r.imd.f2Hz, 2) + " KHZ";
        case MeasurementKind::multitone:
            return countText (r.multitone.toneCount, "TONE", "TONES") + ", CREST " + decimalText (r.multitone.crestDb, 1)
                 + " DB";
        case MeasurementKind::program:
        {
            // Audio shorter than a frame is counted in samples: it would read "0.0 S".
            const auto samples = juce::roundToInt (r.program.seconds * r.program.sampleRate);
            if (samples < trelka::programFrameLength (r.program.sampleRate))
                return "AUDIO " + countText (samples, "SAMPLE", "SAMPLES");
            return "AUDIO " + decimalText (r.program.seconds, 1) + " S";
        }
        default:
            return {};
    }
}

// A figure that a folded line (or another product not read) can make is no figure of the plug-in's.
juce::String aliasedOr (bool aliased, const juce::String& figure)
{
    return aliased ? juce::String ("ALIASED") : figure;
}

// Aliased, under the float noise, under the analysis' floor or of no harmonic the THD is no
// figure of the plug-in, as the report and the charts say: what it is instead, else the figure.
juce::String sineThdText (const trelka::SineAnalysis& sine, const juce::String& figure)
{
    auto thd = figure;
    if (sine.thdNoHarmonic)
        thd = "NO HARMONIC UNDER NYQUIST";
    else if (sine.thdUnderFloor)
        thd = "UNDER " + formatDb (sine.thdDb);
    else if (trelka::thdIsFloatNoise (sine))
        thd = "FLOAT NOISE, UNDER " + wholeText (trelka::floatNoiseDb) + " DB";
    return aliasedOr (sine.thdAliased, thd);
}

void addSineDetails (juce::StringArray& lines, const trelka::SineAnalysis& sine)
{
    lines.add ("THD " + sineThdText (sine, formatPercent (sine.thdPercent) + " (" + formatDb (sine.thdDb) + ")") + "  -  THD+N "
               + formatPercent (sine.thdnPercent) + " (" + formatDb (sine.thdnDb) + ")  -  GAIN "
               + formatGainDb (sine.gainDb));
    auto spur = "SPUR " + relativeLevel (sine.worstSpurDb, " DBC");
    if (! isNoLevel (sine.worstSpurDb))
        spur << " AT " << frequencyWords (sine.worstSpurHz);
    lines.add (spur + "  -  NON-HARM. " + relativeLevel (sine.noiseDb, " DBC") + "  -  FLOOR " + formatDbfs (sine.noiseFloorDb));
}

void addCompressionDetails (juce::StringArray& lines, const trelka::CompressionFit& fit)
{
    // A fit needs steps 3 dB under the low-level gain: a gentler fall is still a compression.
    if (! fit.found)
    {
        juce::String what ("NO COMPRESSION");
        if (fit.fallDb > 0.0)
            what = "COMPRESSES " + decimalText (fit.fallDb, 2) + " DB AT " + decimalText (fit.fallAtDb, 1)
                 + " DBFS, TOO LITTLE TO FIT";
        lines.add (what + "  -  GAIN " + formatGainDb (fit.makeupDb));
        return;
    }
    // The slope is limited at 0.01: a flatter line is no ratio of 100.
    const auto ratio = fit.ratioOrMore ? "RATIO " + wholeText (fit.ratio) + ":1 OR MORE"
                                       : "RATIO " + decimalText (fit.ratio, fit.ratio < 10.0 ? 2 : 1) + ":1";
    if (fit.compressedThroughout)
        lines.add ("THRESHOLD AT OR BELOW " + decimalText (fit.thresholdDb, 1) + " DBFS  -  " + ratio + "  -  MAKEUP AT LEAST "
                   + formatGainDb (fit.makeupDb));
    else
        lines.add ("THRESHOLD " + decimalText (fit.thresholdDb, 1) + " DBFS  -  " + ratio + "  -  KNEE "
                   + formatNumber (fit.kneeDb, 1) + " DB  -  MAKEUP " + formatGainDb (fit.makeupDb));
}

// A step whose gain did not settle has no times to show.
juce::String stepTimes (const juce::String& name, bool settled, double ms63, double ms90)
{
    return settled ? name + " 63% " + formatMs (ms63) + ", 90% " + formatMs (ms90) : name + " NOT SETTLED";
}

void addAttackReleaseDetails (juce::StringArray& lines, const trelka::AttackRelease& step)
{
    lines.add (stepTimes ("ATTACK", step.attackSettled, step.attack63Ms, step.attack90Ms) + "  -  "
               + stepTimes ("RELEASE", step.releaseSettled, step.release63Ms, step.release90Ms));
    lines.add ("GAIN " + formatGainDb (step.lowGainDb) + " AT -40, " + formatGainDb (step.highGainDb)
               + " AT -10 DBFS");
}

void addDecayDetails (juce::StringArray& lines, const trelka::Decay& decay)
{
    // The measurement's own ring is no decay of the plug-in's.
    if (decay.unresolved)
    {
        lines.add ("DECAY SHORTER THAN THE MEASUREMENT RESOLVES (" + formatMs (decay.resolvedMs) + ")");
    }
    else
    {
        auto line = "RT60 " + formatSeconds (decay.rt60);
        if (decay.rt60Basis.isNotEmpty())
            line << " (" << decay.rt60Basis << ")";
        lines.add (line + "  -  EDT " + formatSeconds (decay.edt) + "  -  TAIL TO -60 DB " + formatMs (decay.tailMs));
    }
    // A response still falling at its end never met the noise: that lies below where it ended.
    lines.add ("ARRIVAL " + countText (decay.start, "SAMPLE", "SAMPLES") + "  -  NOISE OF THE MEASUREMENT "
               + (decay.noiseReached || isNoLevel (decay.noiseFloorDb) ? "" : "BELOW ")
               + relativeLevel (decay.noiseFloorDb, " DB"));
}

// The worst line of the test sines and the worst non-harmonic total, over the entries every
// one of the four aligned tables holds.
void addWorstLineDetails (juce::StringArray& lines, const trelka::Aliasing& aliasing)
{
    const auto n = std::min ({ aliasing.lineHz.size(), aliasing.lineWorstDb.size(), aliasing.lineWorstHz.size(),
                               aliasing.lineTotalDb.size() });
    if (n == 0)
        return;

    size_t w = 0;
    for (size_t i = 1; i < n; ++i)
        if (aliasing.lineWorstDb[i] > aliasing.lineWorstDb[w])
            w = i;
    auto worst = "WORST LINE " + relativeLevel (aliasing.lineWorstDb[w], " DBC");
    if (! isNoLevel (aliasing.lineWorstDb[w]))
        worst << " AT " << frequencyWords (aliasing.lineWorstHz[w]);
    lines.add (worst + ", FOR A SINE AT " + frequencyWords (aliasing.lineHz[w]));

    double total = trelka::noLevelDb;
    for (size_t i = 0; i < n; ++i)
        total = std::max (total, aliasing.lineTotalDb[i]);
    lines.add ("ALL NON-HARMONIC, AT WORST " + relativeLevel (total, " DBC"));
}

void addMultitoneDetails (juce::StringArray& lines, const trelka::MultitoneAnalysis& multitone)
{
    auto least = std::numeric_limits<double>::infinity();
    auto most = -least;
    for (const auto gain : multitone.toneGainDb)
        if (std::isfinite (gain))
        {
            least = std::min (least, gain);
            most = std::max (most, gain);
        }
    if (least > most)
        return;
    lines.add ("BETWEEN THE TONES " + formatDb (multitone.tdnDb) + " (" + formatPercent (multitone.tdnPercent)
               + ")  -  GAIN " + formatNumber (least, 1) + " TO " + formatNumber (most, 1) + " DB");
}

// What is left of A after B; a lag and a gain only where B lines up with A, and no figure at all
// from a null that did not run.
juce::String nullLine (const trelka::NullTest& test)
{
    if (! test.ran)
        return ("A - B  " + test.notRun).toUpperCase();
    auto line = "A - B  " + formatDb (test.residualDb) + "  -  ";
    if (test.aligned)
        line << "LAG " << countText (test.lag, "SAMPLE", "SAMPLES") << "  -  GAIN ON B " << formatNumber (test.gainDb, 2) << " DB";
    else
        line << "NO ALIGNMENT";
    return line + "  -  PEAK " + formatDbfs (test.residualPeakDbfs);
}

// Whether the result is a program-material render that holds a NaN or an infinity, and so no
// figure: the messages say so in their place.
bool heldNonFinite (const std::shared_ptr<const Twin::Result>& result)
{
    return usable (result) && result->settings.kind == MeasurementKind::program
        && trelka::programNonFiniteText (result->program).isNotEmpty();
}

void addProgramDetails (juce::StringArray& lines, const StatusInput& input)
{
    const auto& program = input.resultA->program;
    if (! heldNonFinite (input.resultA))
    {
        auto loudness = "LUFS IN " + formatLevel (program.loudnessIn.integratedLufs) + "  -  A "
                      + formatLevel (program.loudnessOut.integratedLufs);
        if (usable (input.resultB) && input.resultB->settings.kind == MeasurementKind::program && input.slots[1].loaded
            && ! heldNonFinite (input.resultB))
            loudness << "  -  B " << formatLevel (input.resultB->program.loudnessOut.integratedLufs);
        lines.add (loudness + "  -  TRUE PEAK A " + formatLevel (program.loudnessOut.truePeakDbtp) + " DBTP");
    }

    if (input.rview == 3)
    {
        // As the chart: only a null of the pair the twins hold now, never one of an older pair.
        // A render that holds a NaN or an infinity is named among the messages: no null follows.
        if (input.nulled != nullptr && ! heldNonFinite (input.resultA) && ! heldNonFinite (input.resultB) && input.slots[1].loaded && input.resultB != nullptr
            && input.nulled->isOf (*input.resultA, *input.resultB))
        {
            lines.add (nullLine (input.nulled->test));
        }
    }
    else if (! heldNonFinite (input.resultA))
    {
        lines.add ("FRAMES  " + countText (program.framesVoiced, "VOWEL", "VOWELS") + "  -  "
                   + countText (program.framesSibilant, "SIBILANT", "SIBILANTS") + "  -  "
                   + juce::String (program.framesOther) + " MIXED  -  " + juce::String (program.framesSilent) + " SILENT");
    }
}

void addDetailLines (juce::StringArray& lines, const StatusInput& input)
{
    const auto& r = *input.resultA;
    const auto tab = input.tab;
    switch (r.settings.kind)
    {
        case MeasurementKind::sineSpectrum:
            if (tab == Tab::distortion)
                addSineDetails (lines, r.sine);
            break;
        case MeasurementKind::staticCurve:
            if (tab == Tab::dynamics)
                addCompressionDetails (lines, r.compression);
            break;
        case MeasurementKind::attackRelease:
            if (tab == Tab::dynamics)
                addAttackReleaseDetails (lines, r.attackRelease);
            break;
        case MeasurementKind::decay:
            if (tab == Tab::time)
                addDecayDetails (lines, r.decay);
            break;
        case MeasurementKind::noise:
            if (tab == Tab::time)
                lines.add ("RMS " + formatDbfs (r.noise.rmsDb) + "  -  PEAK " + formatDbfs (r.noise.peakDb) + "  -  DC "
                           + formatDbfs (r.noise.dcDb));
            break;
        case MeasurementKind::aliasingSpectrogram:
            if (tab == Tab::aliasing)
                lines.add ("LINES FALLING FROM THE TOP ARE ALIASING");
            break;
        case MeasurementKind::aliasingWorstLines:
            if (tab == Tab::aliasing)
                addWorstLineDetails (lines, r.aliasing);
            break;
        case MeasurementKind::imdSmpte:
        case MeasurementKind::imdCcif:
        case MeasurementKind::imdDfd:
            if (tab == Tab::imd)
            {
                lines.add ("IMD " + aliasedOr (r.imd.imdAliased, formatPercent (r.imd.imdPercent) + " (" + formatDb (r.imd.imdDb) + ")")
                           + "  -  2ND ORDER " + aliasedOr (r.imd.d2Aliased, formatDb (r.imd.d2Db)) + "  -  3RD ORDER "
                           + aliasedOr (r.imd.d3Aliased, formatDb (r.imd.d3Db)));
                lines.add (r.settings.kind == MeasurementKind::imdDfd ? "AGAINST THE SUM OF BOTH TONES (IEC 60268-3)"
                                                                      : "AGAINST THE UPPER TONE");
            }
            break;
        case MeasurementKind::multitone:
            if (tab == Tab::imd)
                addMultitoneDetails (lines, r.multitone);
            break;
        case MeasurementKind::program:
            if (tab == Tab::program)
                addProgramDetails (lines, input);
            break;
        case MeasurementKind::response:
        case MeasurementKind::harmonics:
        case MeasurementKind::thdAgainstLevel:
        case MeasurementKind::thdAgainstFrequency:
        case MeasurementKind::responseAtLevels:
        case MeasurementKind::scope:
        default:
            break;
    }
}

void removeLastMeasurementLine (juce::StringArray& lines)
{
    if (! lines.isEmpty() && (lines[lines.size() - 1].startsWith ("LIVE") || lines[lines.size() - 1].startsWith ("REFINED")))
        lines.remove (lines.size() - 1);
}

// Slot A's load as the audio thread measured it while playing.
void addLoadInTheDawLine (juce::StringArray& lines, const StatusInput& input)
{
    const auto& history = input.loadHistory;
    if (history.empty())
        lines.add ("IN THE DAW: NO AUDIO YET (PLAY SOMETHING)");
    else
    {
        double sum = 0.0;
        float peak = 0.0f;
        for (const auto value : history)
        {
            sum += value;
            peak = std::max (peak, value);
        }
        lines.add ("IN THE DAW  -  " + decimalText (sum / static_cast<double> (history.size()), 2) + " % MEAN  -  "
                   + decimalText (peak, 1) + " % PEAK  -  "
                   + countText (trelka::blockSizeOrDefault (input.blockSize), "SAMPLE", "SAMPLES") + " AT "
                   + kilohertz (trelka::sampleRateOrDefault (input.sampleRate), 1) + " KHZ");
    }
}

void addInspectorLines (juce::StringArray& lines, const StatusInput& input)
{
    removeLastMeasurementLine (lines);
    const auto& slotName = input.slots[0].name;

    if (input.tab == Tab::performance && input.pview == 1)
    {
        if (! audioReadOutsStopped (input))
            addLoadInTheDawLine (lines, input);
    }
    else if (input.tab == Tab::performance)
    {
        if (input.load != nullptr && input.load->pluginName == slotName)
        {
            const auto rate = trelka::sampleRateOrDefault (input.sampleRate);
            for (const auto& row : input.load->load)
            {
                if (std::abs (row.sampleRate - rate) > 1.0)
                    continue;
                const auto n = std::min ({ row.blockSizes.size(), row.meanPercent.size(), row.p99Percent.size(),
                                           row.maxPercent.size() });
                for (size_t i = 0; i < n; ++i)
                    if (row.blockSizes[i] == 512)
                        lines.add (kilohertz (row.sampleRate, 1) + " KHZ, 512 SAMPLES  -  MEAN "
                                   + decimalText (row.meanPercent[i], 2) + " %  -  99 % OF BLOCKS UNDER "
                                   + decimalText (row.p99Percent[i], 1) + " %  -  PEAK "
                                   + decimalText (row.maxPercent[i], 1) + " %");
            }
        }
    }
    else if (input.checks != nullptr && input.checks->pluginName == slotName && ! input.inspectorBusy)
    {
        // A run that replaces them takes their place; counts made at other settings say so.
        std::array<int, 3> counts {};
        for (const auto& line : input.checks->lines)
            if (const auto status = static_cast<int> (line.status); status >= 0 && status < 3)
                ++counts[static_cast<size_t> (status)];
        lines.add (juce::String (counts[0]) + " PASSED  -  " + juce::String (counts[1]) + " FAILED  -  "
                   + juce::String (counts[2]) + " TO KNOW  -  IN " + decimalText (input.checks->seconds, 1) + " S"
                   + (input.checks->madeAt != input.checksNow ? staleSummaryMark : ""));
    }

    if (input.inspectorBusy)
        lines.add ("RUNNING: " + input.inspectorStatus.toUpperCase());
}

// How a part of the probe sequence came back; a result that says nothing of it, received.
trelka::PartArrival probeArrival (const trelka::ProbeResult& result, size_t part)
{
    return part < result.arrivals.size() ? result.arrivals[part] : trelka::PartArrival::received;
}

// A part that did not come back, or came with echoes of earlier ones, gives no figure.
juce::String probeFigure (const trelka::ProbeResult& result, size_t part, const juce::String& figure)
{
    switch (probeArrival (result, part))
    {
        case trelka::PartArrival::missing: return "NONE";
        case trelka::PartArrival::echo: return "ECHOED";
        case trelka::PartArrival::received: break;
    }
    return figure;
}

// The parts that did not come back and those that came with echoes, by name; empty when all came
// back clean.
juce::String probeArrivalText (const trelka::ProbeResult& result)
{
    static const char* const names[] = { "SWEEP", "SINE", "SMPTE", "MULTITONE" };
    juce::StringArray missing, echoed;
    for (size_t part = 0; part < result.arrivals.size() && part < std::size (names); ++part)
    {
        if (result.arrivals[part] == trelka::PartArrival::missing)
            missing.add (names[part]);
        else if (result.arrivals[part] == trelka::PartArrival::echo)
            echoed.add (names[part]);
    }
    juce::StringArray said;
    if (! missing.isEmpty())
        said.add ("DID NOT COME BACK: " + missing.joinIntoString (", "));
    if (! echoed.isEmpty())
        said.add ("ECHOES OF EARLIER PARTS IN: " + echoed.joinIntoString (", "));
    return said.joinIntoString ("; ");
}

void addProbeLines (juce::StringArray& lines, const StatusInput& input)
{
    lines.removeRange (1, lines.size());
    if (audioReadOutsStopped (input))
        return;
    if (input.probeStatus.isNotEmpty())
        lines.addArray (wrappedMessage (input.probeStatus));
    else
        lines.add ("SEQUENCE " + decimalText (input.sequenceSeconds, 1) + " S AT "
                   + kilohertz (trelka::sampleRateOrDefault (input.sampleRate), 1) + " KHZ");

    const auto* outcome = input.probeOutcome.get();
    if (outcome == nullptr)
        return;
    const auto name = outcome->name.toUpperCase();
    const auto& result = outcome->result;
    if (! result.found)
    {
        // The reason stands beside it, whole, as on the chart: the name is never cut.
        lines.addArray (wrappedMessage ("NOT FOUND IN " + outcome->name
                                        + (result.message.isNotEmpty() ? ": " + result.message : juce::String())));
        return;
    }
    lines.add ("FOUND IN " + name.substring (0, 28) + "  -  DRIFT " + (result.driftPpm >= 0.0 ? "+" : "")
               + decimalText (result.driftPpm, 1) + " PPM");
    if (outcome->latencyKnown)
        lines.add ("LATENCY " + roundedSamples (outcome->latencySamples) + " ("
                   + decimalText (outcome->latencySamples * 1000.0 / outcome->sampleRate, 2) + " MS)");
    else
        lines.add ("LATENCY UNKNOWN: RUN THE DAW'S TRANSPORT WHILE IT SENDS");
    const auto thd = result.sine.thdPercent;
    const auto& imd = result.intermodulation;
    lines.add ("THD " + probeFigure (result, trelka::probeSinePart, sineThdText (result.sine, decimalText (thd, thd < 0.01 ? 4 : 3) + " %"))
               + " AT 997 HZ  -  SMPTE IMD "
               + probeFigure (result, trelka::probeImdPart, aliasedOr (imd.imdAliased, decimalText (imd.imdPercent, 3) + " %"))
               + "  -  MULTITONE " + probeFigure (result, trelka::probeMultitonePart, decimalText (result.multitone.tdnDb, 1) + " DB"));
    if (const auto arrivals = probeArrivalText (result); arrivals.isNotEmpty())
        lines.addArray (wrappedMessage (arrivals));
}

void addLiveLines (juce::StringArray& lines, const StatusInput& input)
{
    for (int i = lines.size(); --i >= 1;)
        if (lines[i].startsWith ("LIVE  -") || lines[i].startsWith ("REFINED  -"))
            lines.remove (i);
    if (audioReadOutsStopped (input))
        return;

    const auto* live = input.live.get();
    if (live == nullptr || ! (live->seconds > 0.0))
    {
        lines.add ("NO AUDIO YET (PLAY SOMETHING)");
        return;
    }

    lines.add ("MOMENTARY " + formatLufs (live->momentaryLufs) + "  -  SHORT " + formatLufs (live->shortTermLufs)
               + "  -  INTEGRATED " + formatLufs (live->integratedLufs) + " LUFS  -  IN "
               + formatLufs (live->inputIntegratedLufs));
    const auto correlation = std::isfinite (live->correlation)
                               ? (live->correlation >= 0.0 ? "+" : "") + decimalText (live->correlation, 2)
                               : juce::String ("-");
    lines.add ("TRUE PEAK " + formatLufs (live->truePeakDb) + " DBTP  -  PEAK " + formatLufs (live->samplePeakDb)
               + " DBFS  -  CORRELATION " + correlation);

    if (input.lview == 1 && ! live->coherence.empty())
    {
        const auto coherent = std::count_if (live->coherence.begin(), live->coherence.end(),
                                             [] (double c) { return c >= 0.8; });
        lines.add ("COHERENT OVER "
                   + wholeText (100.0 * static_cast<double> (coherent) / static_cast<double> (live->coherence.size()))
                   + " % OF THE BANDS  -  " + countText (live->averages, "FRAME", "FRAMES") + "  -  "
                   + decimalText (live->seconds, 1) + " S");
    }
    else if (input.lview == 3)
    {
        // No input, no gain: a figure here would be made up.
        std::optional<double> now, least;
        for (const auto gain : live->gainHistory)
            if (std::isfinite (gain))
            {
                now = gain;
                least = std::min (least.value_or (gain), gain);
            }
        lines.add (now ? "GAIN NOW " + formatGainDb (*now) + "  -  LEAST " + formatGainDb (*least) + " IN 10 S"
                       : juce::String ("GAIN N/A: NO INPUT IN 10 S"));
    }
    else
    {
        lines.add ("ANALYSED " + decimalText (live->seconds, 1) + " S AT " + kilohertz (live->sampleRate, 1)
                   + " KHZ  -  LATENCY " + countText (live->latencySamples, "SAMPLE", "SAMPLES") + " TAKEN OUT");
    }
}

void addProgramFileLine (juce::StringArray& lines, const StatusInput& input)
{
    for (int i = lines.size(); --i >= 1;)
        if (lines[i].contains ("LATENCY"))
            lines.remove (i);

    const auto* program = input.program.get();
    if (program == nullptr)
        return;
    const auto samples = program->audio.getNumSamples();
    auto line = "FILE " + program->file.getFileName().toUpperCase().substring (0, 32) + "  -  ";
    if (const auto frame = trelka::programFrameLength (program->sampleRate); samples < frame)
        line << countText (samples, "SAMPLE", "SAMPLES") << ", SHORTER THAN ONE ANALYSIS FRAME OF " << frame;
    else
        line << decimalText (static_cast<double> (samples) / program->sampleRate, 1) << " S";
    if (program->truncated)
        line << " (FIRST MINUTE)";
    // The figures are of what the bench played, not of the file as it is: said beside them, on
    // the file's line where the two fit the block's width, so no read-out gives way for it.
    juce::StringArray fileLines { line };
    if (const auto played = programPlayedText (*program).toUpperCase(); played.isNotEmpty())
    {
        constexpr int widest = 76;
        if (const auto joined = line + "  -  " + played; joined.length() <= widest)
            fileLines.set (0, joined);
        else
            fileLines.add (played);
    }
    const auto at = lines.isEmpty() ? 0 : 1;
    for (int i = 0; i < fileLines.size(); ++i)
        lines.insert (at + i, fileLines[i]);
}
} // namespace

juce::String readOutHead (const juce::String& line)
{
    constexpr int mostWords = 3;
    juce::StringArray head;
    for (const auto& word : juce::StringArray::fromTokens (line, " ", ""))
    {
        if (word.isEmpty())
            continue;
        // The words a read-out writes in place of a figure end its head as a figure does.
        static const juce::StringArray inPlaceOfAFigure { "NONE", "N/A", "SILENT", "ALIASED", "UNDER", "BELOW", "NOT" };
        const auto figure = juce::CharacterFunctions::isDigit (word[word.startsWithChar ('-') || word.startsWithChar ('+') ? 1 : 0]);
        if (head.size() == mostWords || word == "-" || word.startsWithChar ('(') || figure || inPlaceOfAFigure.contains (word))
            break;
        head.add (word);
        if (word.endsWithChar (',') || word.endsWithChar (':'))
            break;
    }
    return head.joinIntoString (" ").trimCharactersAtEnd (",:");
}

juce::String cutReadOutsText (const juce::StringArray& cut)
{
    juce::StringArray heads;
    for (const auto& line : cut)
        if (const auto head = readOutHead (line); head.isNotEmpty())
            heads.addIfNotAlreadyThere (head);
    const auto count = countText (cut.size(), "READ-OUT", "READ-OUTS");
    if (heads.size() != cut.size())
        return count + " CUT FOR THE LINES BELOW";
    return count + " CUT FOR THE LINES BELOW: " + heads.joinIntoString (", ");
}

juce::StringArray buildStatusLines (const StatusInput& input)
{
    juce::StringArray lines;
    addSlotLines (lines, input);

    if (showsFiguresOf (input, input.resultA))
        if (const auto played = measurementText (*input.resultA); played.isNotEmpty())
        {
            lines.add ((input.resultA->refined ? "REFINED" : "LIVE") + juce::String ("  -  ") + played + "  -  "
                       + kilohertz (input.resultA->sampleRate, 1) + " KHZ  -  MEASURED IN "
                       + wholeText (input.resultA->seconds * 1000.0) + " MS");
            addDetailLines (lines, input);
        }

    if ((input.tab == Tab::performance || input.tab == Tab::checks) && input.slots[0].loaded)
        addInspectorLines (lines, input);
    else if (input.tab == Tab::probe)
        addProbeLines (lines, input);
    else if (input.tab == Tab::live)
        addLiveLines (lines, input);
    else if (input.tab == Tab::program)
        addProgramFileLine (lines, input);

    // What the workers and the commands say is never cut: the read-outs make room for it.
    juce::StringArray messages;
    if (input.audioStoppedBy.isNotEmpty())
        messages.add (audioStoppedText (input.audioStoppedBy).toUpperCase());
    if (input.reportBusy)
        messages.add ("REPORT: " + input.reportStatus.toUpperCase());

    for (size_t slot = 0; slot < input.twinErrors.size(); ++slot)
        if (input.twinErrors[slot].isNotEmpty())
            messages.addArray (wrappedMessage ((slot == 0 ? "A: " : "B: ") + input.twinErrors[slot]));

    // A reference runs at what its ranges allow, not at what its spec asked: said for as long as
    // it is loaded, since every figure measures what it runs at.
    for (size_t slot = 0; slot < input.slots.size(); ++slot)
        if (input.slots[slot].loaded)
            for (const auto& note : input.slots[slot].clampNotes)
                messages.addArray (wrappedMessage ((slot == 0 ? "A: " : "B: ") + note));

    juce::String measuring;
    if (measuresThroughTwins (input.tab))
    {
        for (const auto& silent : silentSlotTexts ({ input.slots[0].loaded, input.slots[1].loaded },
                                                   { input.resultA.get(), input.resultB.get() }))
            messages.add (silent.toUpperCase());

        // A render that holds a NaN or an infinity has no figure: said for as long as it is shown.
        for (size_t slot = 0; slot < 2; ++slot)
            if (const auto& result = slot == 0 ? input.resultA : input.resultB; input.slots[slot].loaded && heldNonFinite (result))
                messages.addArray (wrappedMessage ((slot == 0 ? "A: " : "B: ") + trelka::programNonFiniteText (result->program)));

        // What a plug-in's memory did to the figures (it never fell silent, it rang past the
        // longest settle) stands beside them for as long as they are shown.
        for (size_t slot = 0; slot < 2; ++slot)
            if (const auto& result = slot == 0 ? input.resultA : input.resultB; input.slots[slot].loaded && usable (result))
                for (const auto& note : result->memoryNotes)
                    messages.add (((slot == 0 ? "A: " : "B: ") + note).toUpperCase());

        // The figures above are the last job's: while another runs, the block says what it is.
        measuring = measuringLine (input.measuring);
        if (measuring.isNotEmpty())
            messages.add (measuring);
    }

    if (input.statusLine.isNotEmpty() && ! (measuring.isNotEmpty() && input.statusLine == measuringText))
        messages.addArray (wrappedMessage (input.statusLine));

    // Read-outs that give way are named on a line of their own in place of the last that would
    // fit: a figure is never missing without a word.
    if (lines.size() + messages.size() > statusLinesDrawn)
    {
        const auto kept = juce::jmax (0, statusLinesDrawn - messages.size() - 1);
        juce::StringArray cut;
        for (int i = kept; i < lines.size(); ++i)
            cut.add (lines[i]);
        lines.removeRange (kept, lines.size());
        lines.add (cutReadOutsText (cut));
    }
    lines.addArray (messages);
    return lines;
}
} // namespace trelka::plugin

/*
 * Turns raw SETTINGS values into the record the twins measure by, the LIVE flag and the probe
 * mode. The tree is read once into plain values, and the mapping works on those alone, so it gives
 * the same answer for the same values. The tab and its view pick a kind first, and the kind then
 * decides whether the user's frequency counts.
 */
#include "processor/SettingsMapping.h"

#include "processor/SettingIds.h"

namespace trelka::plugin
{
namespace
{
MeasurementKind kindFor (Tab tab, const MeasurementSettingsValues& values)
{
    const auto view = [] (float raw) { return juce::roundToInt (raw); };

    switch (tab)
    {
        case Tab::harmonics:
            return MeasurementKind::harmonics;
        case Tab::distortion:
        {
            constexpr MeasurementKind kinds[] = { MeasurementKind::sineSpectrum, MeasurementKind::thdAgainstLevel,
                                                  MeasurementKind::thdAgainstFrequency,
                                                  MeasurementKind::responseAtLevels };
            // The view is clamped before it indexes the table, so an out-of-range value picks the
            // nearest entry: 2 gives thdAgainstFrequency, 7 would give responseAtLevels.
            return kinds[juce::jlimit (0, 3, view (values.dview))];
        }
        case Tab::dynamics:
        {
            constexpr MeasurementKind kinds[] = { MeasurementKind::staticCurve, MeasurementKind::attackRelease,
                                                  MeasurementKind::scope, MeasurementKind::scope };
            // Views 2 and 3 share one measurement, so the table needs both entries to match the
            // clamp's upper bound.
            return kinds[juce::jlimit (0, 3, view (values.yview))];
        }
        case Tab::time:
            return view (values.tview) == 1 ? MeasurementKind::noise : MeasurementKind::decay;
        case Tab::aliasing:
            return view (values.aview) == 1 ? MeasurementKind::aliasingWorstLines
                                            : MeasurementKind::aliasingSpectrogram;
        case Tab::imd:
        {
            constexpr MeasurementKind kinds[] = { MeasurementKind::imdSmpte, MeasurementKind::imdCcif,
                                                  MeasurementKind::imdDfd, MeasurementKind::multitone };
            return kinds[juce::jlimit (0, 3, view (values.iview))];
        }
        case Tab::program:
            return MeasurementKind::program;
        case Tab::linear:
        case Tab::live:
        case Tab::probe:
        case Tab::performance:
        case Tab::checks:
        default:
            // Tabs without a kind of their own fall back to the response, so the record handed on
            // is complete on every tab.
            return MeasurementKind::response;
    }
}

bool usesFrequency (MeasurementKind kind)
{
    return kind == MeasurementKind::sineSpectrum || kind == MeasurementKind::thdAgainstLevel
        || kind == MeasurementKind::staticCurve || kind == MeasurementKind::attackRelease
        || kind == MeasurementKind::scope || kind == MeasurementKind::imdDfd;
}

// The tabs whose twins measure again whenever the plug-in changes: those that show a twin's
// measurement.
bool measuresLive (Tab tab)
{
    // The range test rests on the order of the Tab enumerators: a tab inserted between linear and
    // live would measure live too.
    return (tab >= Tab::linear && tab <= Tab::live) || tab == Tab::program;
}
} // namespace

MeasurementSettingsValues readMeasurementSettings (juce::AudioProcessorValueTreeState& settings)
{
    // getRawParameterValue returns null for an unknown identifier, so each one read here must
    // exist in the settings layout. The values are loaded one by one, so a change made meanwhile
    // can show in some and not in others.
    const auto raw = [&settings] (const char* id) { return settings.getRawParameterValue (id)->load(); };

    MeasurementSettingsValues values;
    values.level = raw (settingIds::level);
    values.channel = raw (settingIds::channel);
    values.tab = raw (settingIds::tab);
    values.live = raw (settingIds::live);
    values.dview = raw (settingIds::dview);
    values.freq = raw (settingIds::freq);
    values.yview = raw (settingIds::yview);
    values.tview = raw (settingIds::tview);
    values.aview = raw (settingIds::aview);
    values.iview = raw (settingIds::iview);
    values.qmode = raw (settingIds::qmode);
    return values;
}

MeasurementChoice mapMeasurementSettings (const MeasurementSettingsValues& values)
{
    const auto tab = tabFromValue (juce::roundToInt (values.tab));
    const auto kind = kindFor (tab, values);

    MeasurementChoice choice;
    choice.twin.kind = kind;
    // For kinds that ignore it, moving "freq" leaves the record unchanged: at 440 Hz,
    // thdAgainstLevel gets 440 while thdAgainstFrequency gets testSineHz.
    choice.twin.frequencyHz = usesFrequency (kind) ? values.freq : static_cast<float> (trelka::testSineHz);
    choice.twin.levelDb = values.level;
    choice.twin.channel = juce::roundToInt (values.channel);
    choice.live = values.live > 0.5f && measuresLive (tab);
    choice.probeMode = juce::roundToInt (values.qmode);
    return choice;
}
} // namespace trelka::plugin

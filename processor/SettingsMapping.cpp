#include "processor/SettingsMapping.h"

namespace trelka::plugin
{
namespace
{
MeasurementKind kindFor (int tab, const MeasurementSettingsValues& values)
{
    const auto view = [] (float raw) { return juce::roundToInt (raw); };

    switch (tab)
    {
        case 1:
            return MeasurementKind::harmonics;
        case 2:
        {
            constexpr MeasurementKind kinds[] = { MeasurementKind::sineSpectrum, MeasurementKind::thdAgainstLevel,
                                                  MeasurementKind::thdAgainstFrequency,
                                                  MeasurementKind::responseAtLevels };
            return kinds[juce::jlimit (0, 3, view (values.dview))];
        }
        case 3:
        {
            constexpr MeasurementKind kinds[] = { MeasurementKind::staticCurve, MeasurementKind::attackRelease,
                                                  MeasurementKind::scope, MeasurementKind::scope };
            return kinds[juce::jlimit (0, 3, view (values.yview))];
        }
        case 4:
            return view (values.tview) == 1 ? MeasurementKind::noise : MeasurementKind::decay;
        case 5:
            return view (values.aview) == 1 ? MeasurementKind::aliasingWorstLines
                                            : MeasurementKind::aliasingSpectrogram;
        case 6:
        {
            constexpr MeasurementKind kinds[] = { MeasurementKind::imdSmpte, MeasurementKind::imdCcif,
                                                  MeasurementKind::imdDfd, MeasurementKind::multitone };
            return kinds[juce::jlimit (0, 3, view (values.iview))];
        }
        case 11:
            return MeasurementKind::program;
        default:
            return MeasurementKind::response;
    }
}

bool usesFrequency (MeasurementKind kind)
{
    return kind == MeasurementKind::sineSpectrum || kind == MeasurementKind::thdAgainstLevel
        || kind == MeasurementKind::staticCurve || kind == MeasurementKind::attackRelease
        || kind == MeasurementKind::scope || kind == MeasurementKind::imdDfd;
}
} // namespace

MeasurementSettingsValues readMeasurementSettings (juce::AudioProcessorValueTreeState& settings)
{
    const auto raw = [&settings] (const char* id) { return settings.getRawParameterValue (id)->load(); };

    MeasurementSettingsValues values;
    values.level = raw ("level");
    values.channel = raw ("channel");
    values.tab = raw ("tab");
    values.live = raw ("live");
    values.dview = raw ("dview");
    values.freq = raw ("freq");
    values.yview = raw ("yview");
    values.tview = raw ("tview");
    values.aview = raw ("aview");
    values.iview = raw ("iview");
    values.qmode = raw ("qmode");
    return values;
}

MeasurementChoice mapMeasurementSettings (const MeasurementSettingsValues& values)
{
    const auto tab = juce::roundToInt (values.tab);
    const auto kind = kindFor (tab, values);

    MeasurementChoice choice;
    choice.twin.kind = static_cast<int> (kind);
    choice.twin.frequencyHz = usesFrequency (kind) ? values.freq : 997.0f;
    choice.twin.levelDb = values.level;
    choice.twin.channel = juce::roundToInt (values.channel);
    choice.live = values.live > 0.5f && ((tab >= 0 && tab <= 7) || tab == 11);
    choice.probeMode = juce::roundToInt (values.qmode);
    return choice;
}
} // namespace trelka::plugin

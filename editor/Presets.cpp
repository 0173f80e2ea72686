/*
 * Looks up one row of the preset table and turns it into setting writes or text. All lookups share
 * one clamping helper, so presetWrites and presetStatus called with the same index speak of the
 * same row.
 */
#include "editor/Presets.h"

namespace trelka::plugin
{
namespace
{
const Preset& preset (int index)
{
    // With five rows, -1 gives the first and 9 the last. The size is cast to int so that a
    // negative index compares as negative.
    return presets[static_cast<size_t> (juce::jlimit (0, static_cast<int> (presets.size()) - 1, index))];
}
} // namespace

juce::String presetName (int index)
{
    return preset (index).name;
}

std::vector<SettingWrite> presetWrites (int index)
{
    const auto& row = preset (index);
    std::vector<SettingWrite> writes { { row.viewSetting, static_cast<float> (row.viewIndex) } };
    if (row.level < 0.0f)
        writes.push_back ({ settingIds::level, row.level });
    if (row.frequency > 0.0f)
        writes.push_back ({ settingIds::freq, row.frequency });
    writes.push_back ({ settingIds::live, 1.0f });
    writes.push_back ({ settingIds::tab, static_cast<float> (tabValue (row.tab)) });
    return writes;
}

juce::String presetStatus (int index)
{
    const auto& row = preset (index);
    return juce::String ("Preset: ") + row.name + ", " + row.description;
}
} // namespace trelka::plugin

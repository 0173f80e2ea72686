// An instrument in slot A, fed test signals without notes, gives nothing back: the bench says so
// instead of "Measuring..." for ever, and draws nothing of it, not even a difference against it.

#include "tests/editor/EditorBench.h"
#include "tests/TestPluginBundle.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::pumpUntil;

using SilentPlugIn = EditorBench;

TEST_F (SilentPlugIn, SaysNoSignalCameOutOnEachTabThatMeasuresItAndDrawsNoCurveOfIt)
{
    const auto plugIn = trelka::test::testPluginDescription ("TrelkaTestSilent");
    ASSERT_TRUE (plugIn.has_value());
    juce::String error;
    ASSERT_TRUE (processor->loadSlot (0, *plugIn, {}, error, TrelkaProcessor::keepWhatWasLoaded)) << error;
    openEditor();
    auto& v = view();
    const juce::String said = "A: no signal came out (an instrument needs notes)";

    struct Case
    {
        float tab;
        MeasurementKind kind;
    };
    for (const auto& c : { Case { 0.0f, MeasurementKind::response }, Case { 2.0f, MeasurementKind::sineSpectrum } })
    {
        SCOPED_TRACE (c.tab);
        v.setSetting ("tab", c.tab);
        ASSERT_TRUE (pumpUntil (
            [&] {
                return v.parts().resultA != nullptr && v.parts().resultA->settings.kind == c.kind
                    && v.parts().resultA->refined;
            },
            30000));
        EXPECT_EQ (v.parts().resultA->message, "");
        EXPECT_TRUE (v.parts().chart.getCurves().empty());
        EXPECT_EQ (v.parts().chart.getMessage(), said);
        EXPECT_TRUE (v.statusLines().contains (said.toUpperCase())) << v.statusLines().joinIntoString (" | ");
    }

    // A - B against the silent A: no difference, only B's own curve, and the chart says why A's
    // is missing.
    v.setSetting ("tab", 0.0f);
    load (1, "gain:-6");
    v.setSetting ("difference", 1.0f);
    const auto drawsB = [&]
    {
        const auto& curves = v.parts().chart.getCurves();
        return curves.size() == 1 && curves[0].name.startsWith ("B  ");
    };
    ASSERT_TRUE (pumpUntil (drawsB, 30000));
    EXPECT_EQ (v.parts().chart.getNote(), said);
    EXPECT_TRUE (v.statusLines().contains (said.toUpperCase())) << v.statusLines().joinIntoString (" | ");
}
} // namespace

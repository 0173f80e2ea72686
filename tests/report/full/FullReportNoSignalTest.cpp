#include "MadeOnce.h"
#include "tests/report/AllMatches.h"

#include <gtest/gtest.h>

#include <cmath>

// Whole reports where a slot gives nothing to measure, or gives its answer a second late: no
// figure is made up from the silence, and the null test lines a late B up by the delays the
// response measured.
namespace
{
using trelka::test::MadeOnce;

struct SilentB
{
    static constexpr const char* a = "builtin:gain:-6";
    static constexpr const char* b = "vst3:TrelkaTestSilent";
    static constexpr const char* figures = "48 kHz, a gain in A, a silent slot in B, 4 s of program";
};
class FullReportOfASilentSlot : public MadeOnce<SilentB, true>
{
};

// Every number under a JSON value, each with its path.
void collectNumbers (const juce::var& value, const juce::String& path, std::vector<std::pair<juce::String, double>>& found)
{
    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            collectNumbers (property.value, path + "/" + property.name.toString(), found);
    else if (const auto* array = value.getArray())
        for (int i = 0; i < array->size(); ++i)
            collectNumbers ((*array)[i], path + "/" + juce::String (i), found);
    else if (value.isDouble() || value.isInt() || value.isInt64())
        found.emplace_back (path, static_cast<double> (value));
}

// The figures that silence used to give, each a placeholder or computed from one: a floor (-300,
// the step envelope's -200), a gain of the floor against the input (-240 to -294) or a time not
// found (-1). Only -300 itself, the no-level mark, may stand for a level not measured; a time,
// a phase or a delay not measured is null.
TEST_F (FullReportOfASilentSlot, ItsJsonMarksWhatWasNotMeasured)
{
    std::vector<std::pair<juce::String, double>> numbers;
    for (const auto* section : { "response", "harmonics", "sine", "alias", "imd", "dynamics", "scope" })
        collectNumbers (results()[section]["B"], juce::String (section) + "/B", numbers);
    for (const auto* sweep : { "vsFrequency", "vsLevel" })
        collectNumbers (results()["thd"][sweep]["B"], "thd/" + juce::String (sweep) + "/B", numbers);
    ASSERT_GT (numbers.size(), 100u);

    for (const auto& [path, value] : numbers)
    {
        EXPECT_FALSE (value < -199.0 && value != -300.0) << path << " " << value;
        EXPECT_FALSE (path.endsWith ("Ms") || path.contains ("/phaseDeg/") || path.contains ("/groupDelayMs/")) << path << " " << value;
    }

    struct Case
    {
        const char* path;
        double value; // the no-level mark
    };
    const Case marks[] = {
        { "dynamics/B/gainLow", -300.0 },
        { "dynamics/B/gainHigh", -300.0 },
    };
    for (const auto& mark : marks)
    {
        auto value = results();
        for (const auto& key : juce::StringArray::fromTokens (mark.path, "/", ""))
            value = value[juce::Identifier (key)];
        EXPECT_EQ (static_cast<double> (value), mark.value) << mark.path;
    }
    for (const auto* time : { "attack63Ms", "release90Ms" })
        EXPECT_TRUE (results()["dynamics"]["B"][time].isVoid()) << time;
    for (const auto* key : { "phaseDeg", "groupDelayMs" })
    {
        const auto values = trelka::test::jsonNumbers (results()["response"]["B"][key]);
        ASSERT_EQ (values.size(), 600u) << key;
        for (const auto value : values)
            EXPECT_TRUE (std::isnan (value)) << key << " " << value;
    }
    for (const auto* sweep : { "vsFrequency", "vsLevel" })
        for (const auto db : trelka::test::jsonNumbers (results()["thd"][sweep]["B"]["gainDb"]))
            EXPECT_EQ (db, -300.0) << sweep;
    for (const auto db : trelka::test::jsonNumbers (results()["dynamics"]["B"]["gainDb"]))
        EXPECT_EQ (db, -300.0);
    for (const auto hz : trelka::test::jsonNumbers (results()["alias"]["B"]["worstSpurAt"]))
        EXPECT_TRUE (std::isnan (hz)) << hz;

    // Nothing came out of B to line up with A.
    EXPECT_TRUE (results()["null"]["lag"].isVoid());
}

// On the page, what was not measured reads "n/a", "no signal" or "no alignment": never a
// floor, a gain or time made from one, a line at 0 Hz or a signed zero.
TEST_F (FullReportOfASilentSlot, ItsTablesPrintNoPlaceholder)
{
    const auto rows = trelka::test::allMatches (made->page(), "<tr>(.*?)</tr>");
    ASSERT_GT (rows.size(), 50);
    for (const auto& row : rows)
        for (const auto& cell : trelka::test::allMatches (row, "<td>([^<]*)</td>"))
        {
            EXPECT_FALSE (cell.startsWith ("-0.0") && cell.containsOnly ("-0.")) << row;
            const auto figure = cell.upToFirstOccurrenceOf (" ", false, false);
            if (figure.containsOnly ("-0123456789.") && figure.containsAnyOf ("0123456789"))
            {
                // A's own float noise may read -220 dB; a floor less an input reads from -240 down.
                EXPECT_GT (figure.getDoubleValue(), -239.0) << row;
                EXPECT_NE (figure.getDoubleValue(), -200.0) << row;
                EXPECT_NE (figure, "-1.0") << row;
            }
            EXPECT_FALSE (cell.endsWith (" @ 0")) << row;
        }

    struct Case
    {
        const char* text;
        bool present;
    };
    const Case texts[] = {
        { "<td>B</td><td>1000</td><td>no signal</td><td>no signal</td>", true }, // the step response row, at its sine
        { "<td>no alignment</td>", true },                           // the null test's lag
        { "<td>n/a</td><td>n/a</td></tr>", true },                   // B's worst line and where
        { "<td>0</td></tr>", false },                                // a worst line at 0 Hz
        { "<td>B</td><td>n/a</td><td>n/a</td><td>n/a</td>", true },   // the sine: no level, gain or THD %
        { "<td>20</td><td>-6.00</td><td>0.0</td><td>n/a</td><td>n/a</td></tr>", true }, // no phase of nothing
        { "n/a (", false },                                            // no percentage of nothing
        // The program through B: no crest of the floor against itself, no correlation of silence.
        { "<td>B</td><td>n/a</td><td>n/a</td><td>n/a</td><td>n/a</td><td>n/a</td><td>n/a</td><td>n/a</td></tr>", true },
    };
    for (const auto& text : texts)
        EXPECT_EQ (made->page().contains (text.text), text.present) << text.text;
}

struct LateB
{
    static constexpr const char* a = "builtin:gain:0";
    static constexpr const char* b = "vst3:TrelkaTestDelay1s";
    static constexpr const char* figures = "48 kHz, a gain in A, a delay of 1 s in B, 4 s of program";
};
class FullReportOfALateNull : public MadeOnce<LateB, true>
{
};

// B's answer comes 1 s late with no latency reported. The response finds the delay, and the null
// test lines B up by it: what is left is the real difference, A's last second, which B's render
// of the same length has not yet played (a quarter of the material's energy, -6 dB).
TEST_F (FullReportOfALateNull, LinesBUpByTheMeasuredDelay)
{
    EXPECT_EQ (static_cast<int> (results()["response"]["B"]["measuredLatency"]), 48000);
    const auto& null = results()["null"];
    ASSERT_TRUE (null["lag"].isInt());
    EXPECT_EQ (static_cast<int> (null["lag"]), -48000);
    EXPECT_NEAR (static_cast<double> (null["gainDb"]), 0.0, 0.01);
    EXPECT_NEAR (static_cast<double> (null["residualDb"]), 10.0 * std::log10 (0.25), 0.3);
    EXPECT_TRUE (made->page().contains ("<td>-48000</td>"));
}
} // namespace

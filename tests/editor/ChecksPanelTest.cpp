// The CHECKS tab's panel: what it says before, while and after the checks run, where each line
// goes, the five status icons, and the real checks and verification shown in it.

#include "tests/editor/EditorBench.h"
#include "ui/Theme.h"
#include "editor/ChecksPlan.h"
#include "editor/StatusBlock.h"
#include "editor/HeaderMetrics.h"
#include "jobs/Inspector.h"

#include <regex>
#include <string>

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;

std::shared_ptr<const Inspection> inspection (const char* plugin, int lines, const char* error = "")
{
    auto result = std::make_shared<Inspection>();
    result->pluginName = plugin;
    result->error = error;
    for (int i = 0; i < lines; ++i)
        result->lines.emplace_back (static_cast<CheckStatus> (i % 5), "check " + juce::String (i), "detail " + juce::String (i));
    return result;
}

std::vector<ChecksItem> texts (const ChecksPlan& plan)
{
    std::vector<ChecksItem> found;
    for (const auto& item : plan.items)
        if (! item.icon)
            found.push_back (item);
    return found;
}

int icons (const ChecksPlan& plan)
{
    return static_cast<int> (std::count_if (plan.items.begin(), plan.items.end(), [] (const ChecksItem& i) { return i.icon; }));
}

constexpr int width = 1200;
const char* const analyserTitle = "THE ANALYSER ITSELF, ON THE TRELKA'S REFERENCES";
const char* const analyserMessage =
    "Press VERIFY THE ANALYSER: the Trelka measures its references and compares them with the theory";

TEST (ChecksPlan, WhatTheFirstSectionSays)
{
    const auto foo = inspection ("Foo", 3);
    const auto bar = inspection ("Bar", 3);
    const auto stopped = inspection ("Foo", 3, "x");
    // Made when slot A had reported one change of its settings fewer than now.
    SettingsStamp changed;
    changed.settingsChanges = 1;
    struct Case
    {
        const char* what;
        ChecksInput input;
        const char* title;
        const char* message; // the section's one line, over its rows where it has any; or null
        int rows;
    };
    const Case cases[] = {
        { "no plug-in", { nullptr, nullptr, "", "" }, "PLUG-IN A  -  ", "Load a plug-in in slot A", 0 },
        { "no plug-in, an old result", { foo.get(), nullptr, "", "" }, "PLUG-IN A  -  ", "Load a plug-in in slot A", 0 },
        { "never checked", { nullptr, nullptr, "Foo", "" }, "PLUG-IN A  -  FOO", "Press RUN to check it", 0 },
        { "checking", { nullptr, nullptr, "Foo", "nan" }, "PLUG-IN A  -  FOO", "Checking: nan", 0 },
        { "another plug-in's result", { bar.get(), nullptr, "Foo", "" }, "PLUG-IN A  -  FOO", "Press RUN to check it", 0 },
        // The lines being replaced stay, dimmed under what replaces them.
        { "checking again", { foo.get(), nullptr, "Foo", "latency" }, "PLUG-IN A  -  FOO", "Checking: latency", 3 },
        { "stopped", { stopped.get(), nullptr, "Foo", "" }, "PLUG-IN A  -  FOO", "Stopped: x", 0 },
        { "the settings changed since", { foo.get(), nullptr, "Foo", "", changed }, "PLUG-IN A  -  FOO",
          "Made before slot A's settings changed: press RUN to check it as it is now", 3 },
        { "the same settings", { foo.get(), nullptr, "Foo", "", {} }, "PLUG-IN A  -  FOO", nullptr, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = planChecksPanel (c.input, width);
        const auto lines = texts (plan);
        ASSERT_GE (lines.size(), 4u);
        EXPECT_EQ (lines[0].text, c.title);
        EXPECT_EQ (lines[0].area, juce::Rectangle<int> (24, 14, width - 48, 14));
        EXPECT_EQ (icons (plan), c.rows);
        if (c.message != nullptr && c.rows == 0)
        {
            EXPECT_EQ (lines[1].text, c.message);
            EXPECT_EQ (lines[1].area, juce::Rectangle<int> (24, 35, width - 48, 16)); // 14 + 21
            EXPECT_EQ (lines[2].text, analyserTitle);
            EXPECT_EQ (lines[2].area.getY(), 61); // 35 + 26
        }
        else if (c.message != nullptr)
        {
            // Over the rows, which start 22 px lower and keep 0.45 of their opacity.
            EXPECT_EQ (lines[1].text, c.message);
            EXPECT_EQ (lines[1].area, juce::Rectangle<int> (24, 35, width - 48, 16));
            EXPECT_EQ (lines[2].text, "check 0");
            EXPECT_EQ (lines[2].area.getY(), 57); // 35 + 22
            EXPECT_FLOAT_EQ (lines[2].alpha, 0.92f * 0.45f);
            for (const auto& item : plan.items)
                if (item.icon)
                    EXPECT_FLOAT_EQ (item.alpha, 0.45f);
        }
        else
        {
            EXPECT_EQ (lines[1].text, "check 0");
            EXPECT_FLOAT_EQ (lines[1].alpha, 0.92f);
        }
        EXPECT_EQ (lines.back().text, analyserMessage);
    }
}

TEST (ChecksPlan, FontsAndPlacesOfTheLines)
{
    const auto checks = inspection ("Foo", 11);
    const auto plan = planChecksPanel ({ checks.get(), nullptr, "Foo", "" }, width);
    ASSERT_EQ (plan.items.size(), 1u + 11u * 3u + 2u);

    const auto& title = plan.items[0];
    EXPECT_EQ (title.height, 8.5f);
    EXPECT_EQ (title.weight, trelka::ui::Bold);
    EXPECT_EQ (title.kerning, 0.16f);
    EXPECT_EQ (title.alpha, 0.62f);

    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (i);
        const auto y = 14.0f + 21.0f + 18.5f * static_cast<float> (i); // y of row i
        const auto top = static_cast<int> (y);
        const auto& icon = plan.items[static_cast<size_t> (1 + 3 * i)];
        const auto& name = plan.items[static_cast<size_t> (2 + 3 * i)];
        const auto& detail = plan.items[static_cast<size_t> (3 + 3 * i)];
        const auto dim = i % 5 == 4; // not applicable

        EXPECT_TRUE (icon.icon);
        EXPECT_EQ (static_cast<int> (icon.status), i % 5);
        EXPECT_EQ (icon.area, juce::Rectangle<int> (24, static_cast<int> (y + 1.0f), 12, 12));

        EXPECT_EQ (name.text, "check " + juce::String (i));
        EXPECT_EQ (name.area, juce::Rectangle<int> (48, top, 300, 16));
        EXPECT_EQ (name.height, 10.0f);
        EXPECT_EQ (name.weight, trelka::ui::SemiBold);
        EXPECT_EQ (name.kerning, 0.02f);
        EXPECT_EQ (name.alpha, dim ? 0.6f : 0.92f);

        EXPECT_EQ (detail.text, "detail " + juce::String (i));
        EXPECT_EQ (detail.area, juce::Rectangle<int> (360, top, width - 384, 16));
        EXPECT_EQ (detail.height, 9.5f);
        EXPECT_EQ (detail.weight, trelka::ui::Regular);
        EXPECT_EQ (detail.alpha, dim ? 0.5f : 0.7f);
    }

    // Eleven rows end the section at 14 + 21 + 11 × 18.5 + 10; the analyser's title follows.
    const auto end = 14.0f + 21.0f + 11.0f * 18.5f + 10.0f;
    const auto& next = plan.items[34];
    EXPECT_EQ (next.text, analyserTitle);
    EXPECT_EQ (next.area.getY(), static_cast<int> (end));
    const auto& message = plan.items[35];
    EXPECT_EQ (message.height, 10.0f);
    EXPECT_EQ (message.weight, trelka::ui::SemiBold);
    EXPECT_EQ (message.kerning, 0.03f);
    EXPECT_EQ (message.area.getY(), static_cast<int> (end + 21.0f));
    EXPECT_FLOAT_EQ (plan.bottom, end + 21.0f + 26.0f);

    // A failed job: "Stopped: " in the title's font, brighter.
    const auto stopped = inspection ("Foo", 11, "the plug-in crashed");
    const auto failed = planChecksPanel ({ nullptr, stopped.get(), "", "" }, width);
    const auto& stop = failed.items[3];
    EXPECT_EQ (stop.text, "Stopped: the plug-in crashed");
    EXPECT_EQ (stop.height, 8.5f);
    EXPECT_EQ (stop.weight, trelka::ui::Bold);
    EXPECT_EQ (stop.alpha, 0.8f);
    EXPECT_FLOAT_EQ (failed.bottom, 14.0f + 21.0f + 26.0f + 21.0f + 26.0f);
}

// The red channel of each icon drawn at four times its size on black, where one shape is.
TEST (ChecksView, StatusIconsOnBlack)
{
    auto icon = [] (int status)
    {
        juce::Image image (juce::Image::RGB, 48, 48, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (4.0f));
        ChecksView::drawStatusIcon (g, status, 0.0f, 0.0f, 12.0f, 12.0f);
        return image;
    };
    // In the icon's own 12-pixel square: cx = cy = 6, r = 6.
    auto red = [] (const juce::Image& image, float x, float y)
    { return static_cast<int> (image.getPixelAt (juce::roundToInt (x * 4.0f - 0.5f), juce::roundToInt (y * 4.0f - 0.5f)).getRed()); };

    const auto passed = icon (0), failed = icon (1), toKnow = icon (2), information = icon (3), none = icon (4);
    struct Case
    {
        const char* what;
        const juce::Image& image;
        float x, y;
        int level; // 255 × the icon's alpha, or 0
    };
    const Case cases[] = {
        { "tick's corner", passed, 6.0f - 0.15f * 6.0f, 6.0f + 0.55f * 6.0f, 242 }, // 0.95
        { "no tick above", passed, 6.0f, 1.5f, 0 },
        { "disc", failed, 6.0f, 1.5f, 242 },
        { "cross on the disc", failed, 6.0f, 6.0f, 10 }, // deepInk's red
        { "right half", toKnow, 9.0f, 6.0f, 204 },     // 0.8
        { "left half", toKnow, 3.0f, 6.0f, 0 },
        { "empty circle's centre", information, 6.0f, 6.0f, 0 },
        { "dash", none, 6.0f, 6.0f, 89 },                // 0.35
        { "above the dash", none, 6.0f, 4.0f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (red (c.image, c.x, c.y), c.level, 2) << c.what;

    // The outlines: 1.2 pixels inside the square's edge.
    EXPECT_GT (red (information, 6.0f, 0.75f), 60);
    EXPECT_GT (red (toKnow, 6.0f, 11.25f), 60);
    // An unknown status draws nothing.
    const auto unknown = icon (9);
    EXPECT_EQ (unknown.getPixelAt (24, 24).getRed(), 0);
}

using ChecksTab = EditorBench;

TEST_F (ChecksTab, TheTabChecksThePlugInInSlotAAndThePanelListsTheLines)
{
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    // Showing the tab is enough: the checks of a plug-in never checked start by themselves.
    v.setSetting ("tab", 10.0f);
    EXPECT_TRUE (v.parts().checksView.isVisible());
    EXPECT_FALSE (v.parts().chart.isVisible());
    ASSERT_TRUE (trelka::test::pumpUntil (
        [&]
        {
            const auto result = processor->getInspector().getResult (0);
            return result != nullptr && ! processor->getInspector().isBusy() && v.parts().checksView.checks == result;
        },
        120000));
    const auto& shown = *v.parts().checksView.checks;
    EXPECT_EQ (shown.pluginName, "Reference Gain");
    EXPECT_TRUE (shown.error.isEmpty()) << shown.error;
    EXPECT_EQ (shown.lines.size(), 11u);
    EXPECT_EQ (v.parts().checksView.pluginName, "Reference Gain");
    EXPECT_TRUE (v.parts().checksView.status.isEmpty());

    // The status block sums them up: "<n> PASSED  -  <n> FAILED  -  <n> TO KNOW  -  IN <s> S",
    // the three counts adding up to at most the eleven lines.
    juce::String found;
    for (const auto& line : v.statusLines())
        if (line.contains (" PASSED  -  "))
            found = line;
    ASSERT_TRUE (found.isNotEmpty()) << v.statusLines().joinIntoString ("|");
    std::smatch counts;
    const auto text = found.toStdString();
    ASSERT_TRUE (std::regex_match (text, counts, std::regex (R"((\d+) PASSED  -  (\d+) FAILED  -  (\d+) TO KNOW  -  IN \d+(\.\d)? S)")))
        << text;
    const auto counted = std::stoi (counts[1]) + std::stoi (counts[2]) + std::stoi (counts[3]);
    EXPECT_GE (counted, 1);
    EXPECT_LE (counted, 11);

    // Its gain moved: the lines were made at other settings, and say so until RUN.
    processor->getSlot (0).getInstance()->getParameters()[0]->setValueNotifyingHost (0.3f);
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return v.parts().checksView.now != shown.madeAt; }, 5000));
    const auto plan = planChecksPanel ({ v.parts().checksView.checks.get(), nullptr, "Reference Gain", "", v.parts().checksView.now }, width);
    EXPECT_EQ (texts (plan)[1].text, "Made before slot A's settings changed: press RUN to check it as it is now");
    ASSERT_TRUE (trelka::test::pumpUntil (
        [&] { return v.statusLines().joinIntoString ("|").contains ("  -  BEFORE THE SETTINGS CHANGED"); }, 5000))
        << v.statusLines().joinIntoString ("|");
}

// Counts the parts of a component that are asked to be painted again, through the image cache a
// component keeps: every repaint of it, or of a child over it, invalidates the cache there.
struct RepaintsSeen final : juce::CachedComponentImage
{
    explicit RepaintsSeen (std::vector<juce::Rectangle<int>>& seenAreas) : areas (seenAreas) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({ 0, 0, 1 << 20, 1 << 20 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}
    std::vector<juce::Rectangle<int>>& areas;
};

// A setting moved in the plug-in's own editor makes the lines stale at once: the status block's
// summary of them is painted again with them, dimmed, and not only on the next tab switch.
TEST_F (ChecksTab, TheSummaryIsPaintedAgainAsSoonAsSlotASettingsChange)
{
    setSettingValue ("live", 0.0f); // no twin result to repaint the view for its own reasons
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    v.setSetting ("tab", 10.0f);
    ASSERT_TRUE (trelka::test::pumpUntil (
        [&]
        {
            const auto result = processor->getInspector().getResult (0);
            return result != nullptr && ! processor->getInspector().isBusy() && v.parts().checksView.checks == result;
        },
        120000));
    v.timerCallback();

    std::vector<juce::Rectangle<int>> repainted;
    v.setCachedComponentImage (new RepaintsSeen (repainted));
    repainted.clear(); // the cache's own arrival repaints the whole view
    const auto stampNow = [&]
    { return Inspector::stampOf (processor->getSlot (0), processor->getSampleRateOrDefault(), processor->getBlockSizeOrDefault()); };
    const auto before = stampNow();
    processor->getSlot (0).getInstance()->getParameters()[0]->setValueNotifyingHost (0.3f);
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return stampNow() != before; }, 5000));
    v.timerCallback();
    v.setCachedComponentImage (nullptr);

    EXPECT_TRUE (v.statusLines().joinIntoString ("|").contains (staleSummaryMark)) << v.statusLines().joinIntoString ("|");
    const int w = v.getWidth(), h = v.getHeight();
    const auto p = panelWidth (w);
    const juce::Rectangle<int> summary (w - p + 2, h - 99 + 15, p - 30, 11); // the second line's band
    EXPECT_TRUE (std::any_of (repainted.begin(), repainted.end(), [&] (const auto& area) { return area.intersects (summary); }))
        << repainted.size() << " areas repainted";
}

TEST_F (ChecksTab, VerifyingTheAnalyserPassesOnEveryReference)
{
    openEditor();
    auto& v = view();
    v.setSetting ("tab", 10.0f);
    ASSERT_TRUE (v.parts().verifyKey.isVisible());
    v.parts().verifyKey.onClick();
    ASSERT_TRUE (trelka::test::pumpUntil (
        [&]
        {
            const auto result = processor->getInspector().getResult (2);
            return result != nullptr && ! processor->getInspector().isBusy() && v.parts().checksView.analyser == result;
        },
        120000));
    const auto& shown = *v.parts().checksView.analyser;
    EXPECT_TRUE (shown.error.isEmpty()) << shown.error;
    EXPECT_EQ (shown.lines.size(), 10u);
    for (const auto& line : shown.lines)
        EXPECT_EQ (line.status, CheckStatus::passed) << line.name << ": " << line.detail;
}
} // namespace

namespace
{
// The status block's summary of checks made at other settings fades as the lines it sums up do:
// the same words, drawn dimmed, leave their darkest pixel lighter.
TEST (ChecksPlan, TheStatusBlocksSummaryOfStaleChecksIsDimmedWithThem)
{
    constexpr int w = 600, h = 200, p = 500;
    const juce::String summary ("8 PASSED  -  1 FAILED  -  0 TO KNOW  -  IN 0.6 S");
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xffd0d0d0));
        drawStatusLines (g, { "A", summary, summary + staleSummaryMark }, w, h, p);
    }
    // Baselines h - 90 + 14.5 k for three lines: the darkest pixel of each line's band.
    const auto darkest = [&image] (int baseline)
    {
        auto least = 255;
        for (int y = baseline - 9; y <= baseline; ++y)
            for (int x = w - p; x < w; ++x)
                least = std::min (least, static_cast<int> (image.getPixelAt (x, y).getBrightness() * 255.0f));
        return least;
    };
    const auto fresh = darkest (h - 90 + 15), stale = darkest (h - 90 + 29);
    EXPECT_LT (fresh, 160);
    EXPECT_GT (stale, fresh + 40);
}
} // namespace

/*
 * Lays out the checks panel as a flat list of text and icon items with pixel positions, and draws
 * nothing itself. planChecksPanel first settles which result, message and note apply to slot A,
 * then has one SectionPlanner append both sections. The planner's running y links them: each
 * section starts where the one before ended.
 */
#include "editor/ChecksPlan.h"

namespace trelka::plugin
{
namespace
{
// Appends to a plan it only refers to, so the plan must outlive it. Sections come out in the order
// of the calls.
class SectionPlanner
{
public:
    SectionPlanner (ChecksPlan& planToFill, int panelWidth) : plan (planToFill), width (panelWidth) {}

    // `note`, when given, stands over the result's lines, which are then dimmed: they are not
    // the plug-in's as it is now.
    void section (const juce::String& title, const Inspection* result, const juce::String& message,
                  const juce::String& note = {})
    {
        text (title, { 24, top(), width - 48, 14 }, 8.5f, ui::Bold, 0.16f, 0.62f);
        y += 21.0f;

        // A missing result takes the message and an error takes its own line; both return before
        // the note, which therefore shows only over real lines.
        if (result == nullptr)
        {
            text (message, { 24, top(), width - 48, 16 }, 10.0f, ui::SemiBold, 0.03f, 0.62f);
            y += 26.0f;
            return;
        }
        if (result->error.isNotEmpty())
        {
            text ("Stopped: " + result->error, { 24, top(), width - 48, 16 }, 8.5f, ui::Bold, 0.16f, 0.8f);
            y += 26.0f;
            return;
        }

        const auto faded = note.isNotEmpty() ? staleAlpha : 1.0f;
        if (note.isNotEmpty())
        {
            text (note, { 24, top(), width - 48, 16 }, 10.0f, ui::SemiBold, 0.03f, 0.8f);
            y += 22.0f;
        }
        for (const auto& line : result->lines)
        {
            const auto dim = line.status == CheckStatus::notApplicable;
            ChecksItem icon;
            icon.icon = true;
            // One pixel below the text's top and 12 high, so the icon sits midway in the 16 pixel
            // text row.
            icon.area = { 24, static_cast<int> (y + 1.0f), 12, 12 };
            icon.status = line.status;
            icon.alpha = faded;
            plan.items.push_back (icon);
            // The two alphas multiply: a line that does not apply has a name at 0.6, and 0.27 when
            // it is stale as well.
            text (line.name, { 48, top(), 300, 16 }, 10.0f, ui::SemiBold, 0.02f, (dim ? 0.6f : 0.92f) * faded);
            // The detail column starts at 360 and keeps a margin of 24 on the right, hence 384
            // less than the width.
            text (line.detail, { 360, top(), width - 384, 16 }, 9.5f, ui::Regular, 0.02f, (dim ? 0.5f : 0.7f) * faded);
            y += 18.5f;
        }
        y += 10.0f;
    }

    float bottom() const { return y; }

private:
    // Only the drawn position is cut to whole pixels. y keeps its fraction, so rows 18.5 apart
    // fall 18 or 19 pixels apart without drifting.
    int top() const { return static_cast<int> (y); }

    void text (const juce::String& content, juce::Rectangle<int> area, float height, ui::FontWeight weight,
               float kerning, float alpha)
    {
        ChecksItem item;
        item.text = content;
        item.area = area;
        item.height = height;
        item.weight = weight;
        item.kerning = kerning;
        item.alpha = alpha;
        plan.items.push_back (item);
    }

    ChecksPlan& plan;
    const int width;
    float y = 14.0f;
};
} // namespace

ChecksPlan planChecksPanel (const ChecksInput& input, int width)
{
    // A result for another plug-in is dropped here, so its lines cannot appear under the name of
    // the one now in slot A.
    const auto* checks = input.checks != nullptr && input.checks->pluginName == input.pluginName ? input.checks : nullptr;
    juce::String message;
    if (input.status.isNotEmpty())
        message = "Checking: " + input.status;
    else if (input.pluginName.isNotEmpty())
        message = "Press RUN to check it";
    else
        message = "Load a plug-in in slot A";

    // Lines being replaced, or made before slot A's settings changed, say so.
    juce::String note;
    // Progress goes first: while a new check runs, the note tells of it even if the old lines are
    // also out of date.
    if (checks != nullptr && checks->error.isEmpty() && input.status.isNotEmpty())
        note = message;
    else if (checks != nullptr && checks->madeAt != input.now)
        note = "Made before slot A's settings changed: press RUN to check it as it is now";

    ChecksPlan plan;
    SectionPlanner planner (plan, width);
    planner.section ("PLUG-IN A  -  " + input.pluginName.toUpperCase(), checks, message, note);
    planner.section ("THE ANALYSER ITSELF, ON THE TRELKA'S REFERENCES", input.analyser,
                     "Press VERIFY THE ANALYSER: the Trelka measures its references and compares them with the theory");
    // Read after both sections, as each moves it down. With no results at all it is 14 + 2 * (21 +
    // 26) = 108.
    plan.bottom = planner.bottom();
    return plan;
}
} // namespace trelka::plugin

/*
 * Picks one message by returning at the first condition that holds, so the order of the tests is
 * their priority.
 */
#include "editor/ChartMessage.h"

namespace trelka::plugin
{
juce::String chooseChartMessage (const ChartMessageInput& input)
{
    if (input.viewMessage.isNotEmpty())
        return input.viewMessage;
    if (! input.slotALoaded && ! input.slotBLoaded)
        return "Load a plug-in in slot A";
    // With only slot B loaded the test above lets the input through, so slot A is checked again
    // before its twin's error is shown.
    if (input.twinErrorA.isNotEmpty() && input.slotALoaded)
        return "Cannot measure: " + input.twinErrorA;
    if (input.resultA != nullptr && input.resultA->message.isNotEmpty())
        return input.resultA->message;
    if (input.silence.isNotEmpty())
        return input.silence;
    if (input.resultA != nullptr && input.resultAIsTheView)
        return nothingToDrawText;
    if (input.measuring)
        return "Measuring...";
    return "Press RUN to measure the plug-in";
}
} // namespace trelka::plugin

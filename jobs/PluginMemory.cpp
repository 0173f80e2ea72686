#include "jobs/PluginMemory.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
// One decimal, halves away from zero (JUCE's own text rounds them to even).
juce::String oneDecimal (double x)
{
    return juce::String (std::round (x * 10.0) / 10.0, 1);
}
} // namespace

juce::String memoryNote (const PluginMemory& memory)
{
    juce::StringArray said;
    if (! trelka::isNoLevel (memory.remainingDb))
        said.add ("never fell silent: " + oneDecimal (memory.remainingDb) + " dBFS remained between renders");
    if (memory.ringsPastBound)
        said.add ("still ringing after " + juce::String (juce::roundToInt (memory.ringOutSeconds))
                  + " s: settled that long only, its ring may still be in the figures");
    return said.joinIntoString ("; ");
}
} // namespace trelka::plugin

/*
 * Cuts a path into its sub-paths and strokes each one separately with the dash pattern, gathering
 * the results in one path. Elements collect in `part` until a new sub-path starts, and that start
 * flushes what was collected before it.
 */
#include "platform/DashedStroke.h"

namespace trelka
{
juce::Path dashedStroke (const juce::Path& path, const juce::PathStrokeType& stroke, const float* dashes, int numDashes)
{
    juce::Path result, part;
    const auto dashPart = [&]
    {
        if (part.isEmpty())
            return;
        juce::Path dashed;
        stroke.createDashedStroke (dashed, part, dashes, numDashes);
        result.addPath (dashed);
        part.clear();
    };

    juce::Path::Iterator it (path);
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                dashPart();
                part.startNewSubPath (it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo: part.lineTo (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo: part.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
            case juce::Path::Iterator::cubicTo: part.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case juce::Path::Iterator::closePath: part.closeSubPath(); break;
            default: break;
        }
    }
    // No further start follows the last sub-path, so without this call a path with a single
    // sub-path would come back empty.
    dashPart();
    return result;
}
} // namespace trelka

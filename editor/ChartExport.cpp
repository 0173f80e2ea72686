/*
 * Encodes a chart's image as PNG, saves an export as picture or text through the file replacement
 * helpers, and words the outcome for the user.
 */
#include "editor/ChartExport.h"

#include "report/FileReplacement.h"

namespace trelka::plugin
{
bool encodePng (juce::OutputStream& stream, const juce::Image& image)
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

bool saveChartExport (const juce::File& target, const ChartExport& content, const PngEncoder& encode)
{
    if (! content.png)
        return replaceWithCrLfText (target, content.csv);

    return replaceFile (target, [&] (const juce::File& temporary)
    {
        juce::FileOutputStream stream (temporary, 16384);
        if (! stream.openedOk() || ! encode (stream, content.image))
            return false;
        // The stream buffers up to 16384 bytes, so a failed write, as on a full disk, may show
        // only once flushed: the status is read after that.
        stream.flush();
        return stream.getStatus().wasOk();
    });
}

juce::String exportStatus (const juce::File& target, bool saved)
{
    return (saved ? "Saved " : "Could not save ") + target.getFileName();
}
} // namespace trelka::plugin

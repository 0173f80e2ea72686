/*
 * Draws line charts and spectrograms into images in memory and saves them as PNG files. In a line
 * chart the grid, marks, curves and legend placement take their pixel positions from one
 * LineChartFrame, so its axis ranges must be final before any of them runs, and its width before
 * anything is drawn. Drawing goes from back to front: panel, grid, marks, curves, border, legend.
 * A spectrogram has its level pixels written straight into the image first; grid lines, texts and
 * the colour bar follow through a graphics context.
 */
#include "report/ChartRenderer.h"

#include "engine/Levels.h"
#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/FileReplacement.h"
#include "platform/DashedStroke.h"
#include "platform/LegendPlacement.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
constexpr int plotLeft = 84;
constexpr int plotTop = 74;

juce::Rectangle<float> box (double x, double y, double w, double h)
{
    return { static_cast<float> (x), static_cast<float> (y), static_cast<float> (w), static_cast<float> (h) };
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    // The last argument lets JUCE shorten a text that does not fit its area with an ellipsis.
    g.drawText (text, area, justification, true);
}

juce::Image blankChart (int width, int height)
{
    // At least one pixel each way, so that a size of zero or less still gives an image that can be
    // drawn on.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (chartBackground);
    return image;
}

void drawTitles (juce::Graphics& g, const juce::String& title, const juce::String& subtitle, int width)
{
    g.setColour (chartTitleColour);
    g.setFont (chartFont (21.0f, true));
    drawLabel (g, title, box (24, 12, width - 48, 28), juce::Justification::centredLeft);
    if (subtitle.isNotEmpty())
    {
        g.setColour (chartDimColour);
        g.setFont (chartFont (14.0f, false));
        drawLabel (g, subtitle, box (24, 40, width - 48, 20), juce::Justification::centredLeft);
    }
}

// The x title under the plot, the y title upwards along the left edge.
void drawAxisTitles (juce::Graphics& g, const juce::String& xLabel, const juce::String& yLabel,
                     juce::Rectangle<float> xArea, double yCentre)
{
    g.setColour (chartDimColour);
    g.setFont (chartFont (14.0f, false));
    drawLabel (g, xLabel, xArea, juce::Justification::centred);

    // Puts the transform back when the function ends; without it everything drawn later would be
    // rotated too.
    const juce::Graphics::ScopedSaveState saved (g);
    // A quarter turn anticlockwise about (20, yCentre). The text box runs from x = -180 to 220, so
    // its middle is that same point and the title ends up centred on the plot's height.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 20.0f, static_cast<float> (yCentre)));
    drawLabel (g, yLabel, box (-180, yCentre - 11, 400, 22), juce::Justification::centred);
}

// Coordinates of a line chart's plot area.
struct LineChartFrame
{
    // A copy, so that lineChartImage can put in the final axis ranges while the caller's spec
    // stays as it is.
    PlotSpec spec;
    double w, h;

    // The share of the range below x, times the plot's width. On a logarithmic axis the share is
    // taken between logarithms: from 20 to 20000, the value 200 lies one third of the way across.
    // Both kinds need xMax to differ from xMin, and a logarithmic axis needs positive limits.
    double px (double x) const
    {
        if (spec.logX)
            return plotLeft + w * (std::log10 (x) - std::log10 (spec.xMin)) / (std::log10 (spec.xMax) - std::log10 (spec.xMin));
        return plotLeft + w * (x - spec.xMin) / (spec.xMax - spec.xMin);
    }

    // Pixel rows count downwards, hence the subtraction: yMin lands on the bottom edge and yMax on
    // plotTop.
    double py (double y) const { return plotTop + h - h * (y - spec.yMin) / (spec.yMax - spec.yMin); }

    // Decides which points are drawn: both values finite, y not the no-level mark on a level axis,
    // x at most slightly outside the range. That tolerance lets a curve reach the plot's edge when
    // its next point lies just beyond. A logarithmic axis from 20 to 20000 takes 19.6 to 20400, a
    // linear one from -60 to 0 takes -61.2 to 1.2. Values of y outside the range are left to
    // clampedPy and the clip region.
    bool usable (double x, double y) const
    {
        if (! (std::isfinite (x) && std::isfinite (y) && ! (spec.yIsLevel && trelka::isNoLevel (y))))
            return false;
        if (spec.logX)
            return x > 0.0 && x >= 0.98 * spec.xMin && x <= 1.02 * spec.xMax;
        // A linear axis may run through zero or below it: its tolerance is a share of its span.
        const auto slack = 0.02 * (spec.xMax - spec.xMin);
        return x >= spec.xMin - slack && x <= spec.xMax + slack;
    }

    // Far beyond the plot, but small enough for the rasteriser's fixed-point coordinates.
    double clampedPy (double y) const { return juce::jlimit (plotTop - 4000.0, plotTop + h + 4000.0, py (y)); }
};

void drawGrid (juce::Graphics& g, const LineChartFrame& f)
{
    const auto& spec = f.spec;
    const auto bottom = plotTop + f.h;
    g.setFont (chartFont (13.0f, false));

    if (spec.logX)
    {
        for (const auto& tick : logTicks (spec.xMin, spec.xMax))
        {
            const auto x = f.px (tick.value);
            g.setColour (tick.decade ? chartGridColour : chartMinorGridColour);
            // A filled rectangle on whole pixels stays sharp, where a line at a fractional x would
            // be smeared over two columns.
            g.fillRect (juce::Rectangle<int> (juce::roundToInt (x), plotTop, 1, static_cast<int> (f.h)));
            if (tick.labelled)
            {
                g.setColour (chartLabelColour);
                drawLabel (g, tickLabel (tick.value), box (x - 30, bottom + 6, 60, 18), juce::Justification::centred);
            }
        }
    }
    else
    {
        for (const auto v : linearTicks (spec.xMin, spec.xMax, niceStep (spec.xMax - spec.xMin, 10)))
        {
            const auto x = f.px (v);
            // The zero line is brighter than the others. The comparison has a tolerance because a
            // multiple of the step can miss zero by a rounding error.
            g.setColour (std::abs (v) < 1.0e-12 ? chartGridColour.brighter (0.3f) : chartGridColour);
            g.fillRect (juce::Rectangle<int> (juce::roundToInt (x), plotTop, 1, static_cast<int> (f.h)));
            g.setColour (chartLabelColour);
            drawLabel (g, chartNumberLabel (v), box (x - 40, bottom + 6, 80, 18), juce::Justification::centred);
        }
    }

    for (const auto v : linearTicks (spec.yMin, spec.yMax, niceStep (spec.yMax - spec.yMin, 10)))
    {
        const auto y = f.py (v);
        g.setColour (std::abs (v) < 1.0e-12 ? chartGridColour.brighter (0.5f) : chartGridColour);
        g.fillRect (juce::Rectangle<int> (plotLeft, juce::roundToInt (y), static_cast<int> (f.w), 1));
        g.setColour (chartLabelColour);
        drawLabel (g, chartNumberLabel (v), box (8, y - 9, 70, 18), juce::Justification::centredRight);
    }
}

void drawMarks (juce::Graphics& g, const LineChartFrame& f)
{
    g.setFont (chartFont (12.0f, false));
    for (const auto& mark : f.spec.marks)
    {
        // Written as a negated range test so that a mark whose x is not a number is skipped as
        // well; both comparisons are false for it.
        if (! (mark.x >= f.spec.xMin && mark.x <= f.spec.xMax))
            continue;
        const auto x = static_cast<float> (f.px (mark.x));
        const float dashes[] = { 4.0f, 4.0f };
        g.setColour (juce::Colour (0x80ffffff));
        g.drawDashedLine ({ x, static_cast<float> (plotTop), x, static_cast<float> (plotTop + f.h) }, dashes, 2, 1.0f);
        g.setColour (chartDimColour);
        drawLabel (g, mark.label, box (x + 4, plotTop + 4, 160, 16), juce::Justification::centredLeft);
    }
}

void drawSeries (juce::Graphics& g, const LineChartFrame& f)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // The path may hold points a little left or right of the plot and up to 4000 pixels above or
    // below it. The clip cuts the lines to them at the edge.
    g.reduceClipRegion (juce::Rectangle<int> (plotLeft, plotTop, static_cast<int> (f.w), static_cast<int> (f.h)));

    for (const auto& series : f.spec.series)
    {
        // If the two lists differ in length, the surplus of the longer one is ignored.
        const auto points = juce::jmin (series.xs.size(), series.ys.size());
        juce::Path path;
        auto open = false;
        for (size_t i = 0; i < points; ++i)
        {
            const auto x = series.xs[i], y = series.ys[i];
            // An unusable point closes the running piece and the next usable one starts a new
            // sub-path, so the curve shows a gap instead of a straight line across the missing
            // values.
            if (! f.usable (x, y))
            {
                open = false;
                continue;
            }
            const auto point = juce::Point<double> (f.px (x), f.clampedPy (y)).toFloat();
            if (open)
                path.lineTo (point);
            else
                path.startNewSubPath (point);
            open = true;
        }

        g.setColour (series.colour);
        const juce::PathStrokeType stroke (series.width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        if (series.dashed)
        {
            const float dashes[] = { 7.0f, 5.0f };
            // The dashes come back as an outline, so they are filled, not stroked.
            g.fillPath (trelka::dashedStroke (path, stroke, dashes, 2));
        }
        else
        {
            g.strokePath (path, stroke);
        }

        if (series.markers)
        {
            // Circles 7 pixels across, centred on the points and drawn over the line. They pass
            // the same test as the path, so no circle stands in a gap.
            for (size_t i = 0; i < points; ++i)
                if (f.usable (series.xs[i], series.ys[i]))
                    g.fillEllipse (box (f.px (series.xs[i]) - 3.5, f.clampedPy (series.ys[i]) - 3.5, 7, 7));
        }
    }
}

juce::Font legendFont()
{
    // Used both to measure the texts in legendSize and to draw them in drawLegend; with two
    // different fonts a name could outgrow its box.
    return chartFont (13.5f, false);
}

// The legend's size for the spec's named series and notes; empty without any.
juce::Point<float> legendSize (const PlotSpec& spec)
{
    const auto font = legendFont();
    auto named = 0;
    auto widest = 120.0f;
    for (const auto& series : spec.series)
    {
        // A series without a name is drawn in the plot but gets no row in the legend.
        if (series.name.isEmpty())
            continue;
        ++named;
        widest = juce::jmax (widest, font.getStringWidthFloat (series.name));
    }
    // A note starts 12 pixels in, a name 44 because of the line sample before it, so a note may be
    // wider. One of 200 pixels counts as 170, which makes the legend 222 wide and leaves the note
    // a box of 204.
    for (const auto& note : spec.notes)
        widest = juce::jmax (widest, font.getStringWidthFloat (note) - 30.0f);
    // The zero size makes lineChartImage skip the placement, and drawLegend then returns at once
    // on the empty rectangle.
    if (named == 0 && spec.notes.empty())
        return {};
    // Each row takes 19 pixels and the margins 12 together: two named series and one note give 3 *
    // 19 + 12 = 69 pixels of height.
    return { widest + 52.0f, static_cast<float> ((named + static_cast<int> (spec.notes.size())) * 19 + 12) };
}

// The series as the plot draws them, in pixels.
trelka::PixelLines seriesLines (const LineChartFrame& f)
{
    // Has to follow drawSeries in its point test, its positions and its gaps, because the legend
    // is placed against these lines; if the two drifted apart, it could cover a curve.
    trelka::PixelLines lines;
    for (const auto& series : f.spec.series)
    {
        lines.emplace_back();
        const auto points = juce::jmin (series.xs.size(), series.ys.size());
        for (size_t i = 0; i < points; ++i)
        {
            const auto x = series.xs[i], y = series.ys[i];
            // A gap begins a new line only when the current one has points, so a run of unusable
            // points does not pile up empty lines.
            if (f.usable (x, y))
                lines.back().push_back (juce::Point<double> (f.px (x), f.clampedPy (y)).toFloat());
            else if (! lines.back().empty())
                lines.emplace_back();
        }
    }
    return lines;
}

void drawLegend (juce::Graphics& g, const PlotSpec& spec, juce::Rectangle<float> legend)
{
    if (legend.isEmpty())
        return;
    g.setColour (juce::Colour (0xe0101418));
    g.fillRoundedRectangle (legend, 6.0f);
    g.setColour (chartGridColour);
    g.drawRoundedRectangle (legend, 6.0f, 1.0f);

    const auto x0 = legend.getX();
    const auto w = legend.getWidth();
    g.setFont (legendFont());
    // Rows follow legendSize's rules: 19 pixels each, unnamed series left out, notes last. Change
    // both together, or rows run out of the box.
    auto y = legend.getY() + 6.0f;
    for (const auto& series : spec.series)
    {
        if (series.name.isEmpty())
            continue;
        g.setColour (series.colour);
        if (series.dashed)
        {
            const float dashes[] = { 5.0f, 3.0f };
            g.drawDashedLine ({ x0 + 10.0f, y + 9.5f, x0 + 36.0f, y + 9.5f }, dashes, 2, 2.0f);
        }
        else
        {
            g.fillRect (box (x0 + 10, y + 8, 26, 3));
        }
        g.setColour (chartLabelColour);
        drawLabel (g, series.name, box (x0 + 44, y, w - 50, 19), juce::Justification::centredLeft);
        y += 19.0f;
    }
    g.setColour (chartDimColour);
    for (const auto& note : spec.notes)
    {
        drawLabel (g, note, box (x0 + 12, y, w - 18, 19), juce::Justification::centredLeft);
        y += 19.0f;
    }
}

// The spectrogram's levels, pixel by pixel through a write-only view: the colours of one
// frame's column are worked out once and reused by every pixel column that shows that frame.
void drawLevels (juce::Image& image, const SpectrogramSpec& spec, int w, int h)
{
    // An image no larger than its margins leaves no plot area, and without frames there is nothing
    // to look up.
    if (spec.frames.empty() || w <= 0 || h <= 0)
        return;

    // The view must lie inside the image. It does for w and h above zero, as the caller takes 174
    // and 136 off the image's size, more than plotLeft and plotTop.
    const juce::Image::BitmapData pixels (image, plotLeft, plotTop, w, h, juce::Image::BitmapData::writeOnly);
    const auto frameCount = static_cast<int> (spec.frames.size());
    std::vector<juce::Colour> column (static_cast<size_t> (h));
    // Matches no frame, so the first pixel column always works out its colours.
    auto shown = -1;
    for (int i = 0; i < w; ++i)
    {
        // Spreads the frames evenly over the width: with 200 frames on 800 pixels, columns 0 to 3
        // show frame 0 and column 799 shows frame 199. With more frames than columns, some are
        // passed over.
        const auto frame = juce::jmin (frameCount - 1, static_cast<int> (std::floor (static_cast<double> (i) / w * frameCount)));
        if (frame != shown)
        {
            shown = frame;
            const auto& levels = spec.frames[static_cast<size_t> (frame)];
            const auto bins = static_cast<int> (levels.size());
            for (int j = 0; j < h; ++j)
            {
                // Stays at the floor, the darkest colour, for a frame without bins.
                auto level = spec.floorDb;
                if (bins > 0)
                {
                    // The top row shows the last bin and the bottom row bin 0, each row taking the
                    // nearest bin: with 5 rows and 9 bins, row 1 has position 0.75, and 0.75 * 8
                    // gives bin 6. A single row would divide by zero and shows the last bin
                    // instead.
                    const auto position = h > 1 ? 1.0 - static_cast<double> (j) / (h - 1) : 1.0;
                    const auto bin = juce::jlimit (0, bins - 1, static_cast<int> (std::floor (position * (bins - 1) + 0.5)));
                    level = levels[static_cast<size_t> (bin)];
                }
                column[static_cast<size_t> (j)] = infernoColour (level, spec.floorDb, spec.topDb);
            }
        }
        for (int j = 0; j < h; ++j)
            pixels.setPixelColour (i, j, column[static_cast<size_t> (j)]);
    }
}
} // namespace

juce::Font chartFont (float height, bool bold)
{
    // DejaVu Sans calls its regular face "Book"; JUCE falls back to the family's first face for a
    // style it does not find.
    return juce::Font ("DejaVu Sans", bold ? "Bold" : "Book", height);
}

juce::Image lineChartImage (const PlotSpec& spec, int width, int height)
{
    auto image = blankChart (width, height);
    juce::Graphics g (image);

    // Margins of 84 and 28 pixels at the sides, 74 above and 62 below: an image of 1000 × 600 has
    // a plot of 888 × 464.
    LineChartFrame f { spec, static_cast<double> (width - plotLeft - 28), static_cast<double> (height - plotTop - 62) };
    // The ranges are settled before the legend is placed, since seriesLines needs them to find the
    // curves' pixels.
    const auto range = chartYRange (spec);
    f.spec.yMin = range.low;
    f.spec.yMax = range.high;
    const auto across = chartXRange (spec);
    f.spec.xMin = across.low;
    f.spec.xMax = across.high;

    // The legend stands in a corner of the plot that no curve crosses; with none free, the plot
    // gives it room on its right, so it never hides a curve.
    juce::Rectangle<float> legend;
    if (const auto size = legendSize (spec); size.x > 0.0f)
    {
        const auto plot = box (plotLeft, plotTop, f.w, f.h);
        const auto place = trelka::placeLegend (plot, size.x, size.y, 10.0f, 4.0f, trelka::LegendCorner::topRight,
                                                seriesLines (f));
        legend = place.box;
        if (! place.clear)
        {
            // Gives up the legend's width and 8 pixels on either side of it, but at most half the
            // plot: 888 pixels and a legend of 172 leave 700, and the legend starts at 84 + 700 +
            // 8 = 792. Everything drawn below reads f.w, so this has to come first.
            f.w = juce::jmax (f.w / 2.0, f.w - size.x - 16.0);
            legend = box (plotLeft + f.w + 8.0, plotTop, size.x, size.y);
        }
    }

    drawTitles (g, spec.title, spec.subtitle, width);
    g.setColour (chartPanelColour);
    g.fillRect (box (plotLeft, plotTop, f.w, f.h));
    drawGrid (g, f);
    drawAxisTitles (g, spec.xLabel, spec.yLabel, box (plotLeft, plotTop + f.h + 28, f.w, 22), plotTop + f.h / 2);
    drawMarks (g, f);
    drawSeries (g, f);
    // Drawn after the curves, so that the border stays whole where one touches it.
    g.setColour (chartGridColour.brighter (0.2f));
    g.drawRect (box (plotLeft, plotTop, f.w, f.h), 1.0f);
    drawLegend (g, f.spec, legend);
    return image;
}

juce::Image spectrogramImage (const SpectrogramSpec& spec, int width, int height)
{
    auto image = blankChart (width, height);
    // Of the 174 pixels, 84 lie left of the plot and 90 right of it, for the colour bar from w +
    // 102 and its labels from w + 124.
    const auto w = width - 174;
    const auto h = height - 136;
    // Done before a graphics context is open on the image, so that direct pixel access and drawing
    // do not overlap, and so that the grid lines lie on top.
    drawLevels (image, spec, w, h);

    juce::Graphics g (image);
    drawTitles (g, spec.title, spec.subtitle, width);

    g.setFont (chartFont (13.0f, false));
    for (const auto v : linearTicks (spec.yLow, spec.yHigh, niceStep (spec.yHigh - spec.yLow, 10)))
    {
        // Linear with yLow at the bottom. The labels fit the picture if a frame's bins run evenly
        // from yLow to yHigh, since drawLevels spreads them evenly over the height.
        const auto y = plotTop + h - h * (v - spec.yLow) / (spec.yHigh - spec.yLow);
        g.setColour (juce::Colour (0x30ffffff));
        g.fillRect (juce::Rectangle<int> (plotLeft, juce::roundToInt (y), w, 1));
        g.setColour (chartLabelColour);
        drawLabel (g, tickLabel (v), box (8, y - 9, 70, 18), juce::Justification::centredRight);
    }
    g.setColour (chartLabelColour);
    for (const auto v : linearTicks (spec.xStart, spec.xEnd, niceStep (spec.xEnd - spec.xStart, 10)))
    {
        const auto x = plotLeft + w * (v - spec.xStart) / (spec.xEnd - spec.xStart);
        // h + 80 is plotTop + h + 6, the same distance below the plot as the labels in drawGrid.
        drawLabel (g, chartNumberLabel (v), box (x - 40, h + 80, 80, 18), juce::Justification::centred);
    }
    drawAxisTitles (g, spec.xLabel, spec.yLabel, box (plotLeft, h + 102, w, 22), plotTop + h / 2.0);

    // The colour bar, its top row the top level.
    for (int j = 0; j < h; ++j)
    {
        // Falls evenly from topDb to floorDb in the last row, and goes through infernoColour with
        // the same limits as drawLevels, so a colour means the same level in both. The lower bound
        // of 1 avoids a division by zero for a single row.
        const auto level = spec.topDb - (spec.topDb - spec.floorDb) * static_cast<float> (j) / static_cast<float> (juce::jmax (1, h - 1));
        g.setColour (infernoColour (level, spec.floorDb, spec.topDb));
        g.fillRect (juce::Rectangle<int> (w + 102, plotTop + j, 18, 1));
    }

    g.setColour (chartLabelColour);
    g.setFont (chartFont (12.0f, false));
    for (const auto v : linearTicks (spec.floorDb, spec.topDb, niceStep (spec.topDb - spec.floorDb, 7)))
    {
        const auto y = plotTop + h - h * (v - spec.floorDb) / (spec.topDb - spec.floorDb);
        drawLabel (g, chartNumberLabel (v), box (w + 124, y - 8, 46, 16), juce::Justification::centredLeft);
    }
    drawLabel (g, spec.unit, box (w + 96, 52, 60, 16), juce::Justification::centredLeft);
    return image;
}

bool writePngFile (const juce::Image& image, const juce::File& file)
{
    return replaceFile (file, [&image] (const juce::File& temporary)
    {
        juce::FileOutputStream stream (temporary, 16384);
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
            return false;
        // The stream buffers its output, so the last bytes may reach the disk only here. Asking
        // for the status before the flush would miss a failure such as a full disk.
        stream.flush();
        return stream.getStatus().wasOk();
    });
}

bool renderLineChart (const PlotSpec& spec, const juce::File& file, int width, int height)
{
    return writePngFile (lineChartImage (spec, width, height), file);
}

bool renderSpectrogram (const SpectrogramSpec& spec, const juce::File& file, int width, int height)
{
    return writePngFile (spectrogramImage (spec, width, height), file);
}
} // namespace trelka::plugin

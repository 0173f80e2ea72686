/*
 * Draws a chart of curves or a spectrogram with grid, legend, note and a read-out at the pointer.
 * Setters store their data and ask for a repaint; paint then works everything out again from the
 * axes, the curves and the last pointer position, through xToPixel and yToPixel. mouseMove records
 * the pointer and the nearest curve, which paint uses for dimming and for the read-out. Ticks,
 * labels, range fitting and read-out placement are computed from arguments alone. With auto range
 * on, the y axis is fitted to the part of the curves inside the x axis, so the x axis should be
 * set before the curves.
 */
#include "ui/Chart.h"

#include "platform/DashedStroke.h"
#include "platform/FrequencyText.h"
#include "platform/LegendPlacement.h"
#include "ui/Fonts.h"
#include "ui/NumberText.h"
#include "ui/ReadoutValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::ui
{
namespace
{
juce::Colour white (float opacity)
{
    return juce::Colours::white.withAlpha (opacity);
}

juce::Font tickFont()
{
    return font (9.0f, SemiBold, 0.03f);
}

// Legend and read-out are measured as well as drawn in this font. Measuring in another one would
// give boxes that do not fit their text.
juce::Font readoutFont()
{
    return font (9.5f, SemiBold, 0.04f);
}

// The match is exact, so "dBFS" is not included and axisLabel gives its levels no sign treatment.
bool isDecibelUnit (const juce::String& unit)
{
    return unit == "dB" || unit == "dBc";
}

// Decimals of y labels follow the tick step, so that neighbouring labels always differ.
int decimalsForStep (double step)
{
    // The limits lie just under 1, 0.1 and 0.01 because the step arrives as the difference of two
    // ticks: a step of 0.1 that comes out as 0.09999999 must still get one decimal.
    if (step >= 0.999)
        return 0;
    if (step >= 0.0999)
        return 1;
    if (step >= 0.00999)
        return 2;
    return 3;
}

// A value on an axis that does not count in Hz, without its sign rule or unit.
juce::String axisNumber (double value, const Chart::Axis& axis)
{
    // Decimals set on the axis win over the rules below, for whole values too.
    if (axis.decimals > 0)
        return decimalText (value, axis.decimals);
    // A logarithmic axis in its own unit (block sizes in samples) counts whole units; a linear
    // one without decimals writes the general form, so that a tick of 2.5 keeps its half, but a
    // whole tick in full: a long delay's phase reads "2000000", never "2e+06".
    if (axis.scale == 0 || value == std::round (value))
        return wholeText (value);
    return juce::String (value);
}

const juce::String readoutSeparator ("   ");

// What the read-out box and the legend stand on: the panel's own near-black, so that no curve
// shows through their text.
const juce::Colour boxFill (0xe6050607);

juce::Rectangle<float> legendBacking (juce::Rectangle<float> legend)
{
    // An empty legend has to stay empty. Expanded, it would become a box of 12 by 4 pixels that
    // the read-out would then avoid.
    return legend.isEmpty() ? legend : legend.expanded (6.0f, 2.0f);
}

// The widest a legend's note runs before it goes on in a line of its own.
constexpr float noteWidth = 460.0f;
} // namespace

// Breaks the text greedily: a word joins the line while the result still fits. A single word wider
// than the limit is not split but gets a line of its own. Empty text gives no lines.
juce::StringArray Chart::noteLines (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
    {
        // Runs of spaces come as empty tokens. They are dropped at the start of a line and kept
        // between words, so "a  b" keeps both its spaces.
        if (word.isEmpty() && line.isEmpty())
            continue;
        const auto longer = line.isEmpty() ? word : line + " " + word;
        // Measured without trailing spaces, so that spaces alone do not push a line over the
        // limit.
        if (line.isNotEmpty() && textWidth (font, longer.trimEnd()) > width)
        {
            lines.add (line.trimEnd());
            line = word;
        }
        else
        {
            line = longer;
        }
    }
    if (line.trim().isNotEmpty())
        lines.add (line.trimEnd());
    return lines;
}

Chart::Chart()
{
    setOpaque (false);
    // The chart itself has to receive the mouse, since mouseMove and mouseExit drive the read-out;
    // the second argument keeps child components out of it.
    setInterceptsMouseClicks (true, false);
}

// Does not fit the y axis again, even with auto range on. That happens in setCurves and
// setAutoRange, which use the x axis as it is then.
void Chart::setXAxis (const Axis& axis)
{
    xAxis = axis;
    repaint();
}

// With auto range on, the next fit may replace min and max, while unit, scale and decimals are
// kept from here.
void Chart::setYAxis (const Axis& axis)
{
    yAxis = axis;
    repaint();
}

// Takes effect at once on the curves already held. The steps matter for a symmetric range only and
// must be in ascending order, because fitYAxis takes the first one that is large enough.
void Chart::setAutoRange (bool symmetric, std::vector<double> steps)
{
    autoRangeEnabled = true;
    symmetricRange = symmetric;
    rangeSteps = std::move (steps);
    yAxis = fitYAxis (curves, xAxis, yAxis, symmetricRange, rangeSteps);
    repaint();
}

void Chart::setCurves (std::vector<Curve> newCurves)
{
    // Stored before the fit, which reads them. hoverIndex is left alone and may now point past the
    // end; curveOpacity allows for that.
    curves = std::move (newCurves);
    if (autoRangeEnabled)
        yAxis = fitYAxis (curves, xAxis, yAxis, symmetricRange, rangeSteps);
    repaint();
}

void Chart::setMessage (const juce::String& text)
{
    message = text;
    repaint();
}

void Chart::setNote (const juce::String& text)
{
    if (text == note)
        return;
    note = text;
    repaint();
}

void Chart::setSpectrogram (Spectrogram newSpectrogram)
{
    // Compared before the move below, which takes the pointer out of the argument. The levels are
    // compared by pointer, not content, so data changed in place would not be rendered again.
    // Floor and top count because the greys are spread between them.
    const bool unchanged = newSpectrogram.levels == spectrogram.levels && newSpectrogram.floor == spectrogram.floor
                           && newSpectrogram.top == spectrogram.top;
    spectrogram = std::move (newSpectrogram);
    if (unchanged && spectrogramImage.isValid())
        return;

    spectrogramImage = {};
    if (spectrogram.levels != nullptr)
        spectrogramImage = renderSpectrogram (*spectrogram.levels, spectrogram.floor, spectrogram.top);
    // Levels that give no image are dropped, so a non-null pointer means at least one frame.
    // spectrogramReadout indexes the frames relying on this.
    if (! spectrogramImage.isValid())
        spectrogram.levels.reset();
    repaint();
}

void Chart::clearSpectrogram()
{
    if (spectrogram.levels == nullptr)
        return;
    spectrogram = {};
    spectrogramImage = {};
    repaint();
}

void Chart::setLegendAtBottom (bool atBottom)
{
    if (legendAtBottom == atBottom)
        return;
    legendAtBottom = atBottom;
    repaint();
}

// Leaves 16 pixels at the left, 10 at the top, 48 at the right for the y labels and 24 below for
// the x labels. A component of 400 by 200 gives a plot of 336 by 166 at (16, 10). Sizes too small
// for the margins give zero, not a negative width or height.
juce::Rectangle<float> Chart::plotArea() const
{
    const auto bounds = getLocalBounds();
    const int width = std::max (0, std::max (0, bounds.getWidth() - 16) - 48);
    const int height = std::max (0, std::max (0, bounds.getHeight() - 10) - 24);
    return juce::Rectangle<int> (bounds.getX() + 16, bounds.getY() + 10, width, height).toFloat();
}

// Places ticks at multiples of 1, 2, 2.5, 5 or 10 times a power of ten, taking the smallest such
// step that is at least (b - a) / n. From -120 to 0 with n = 6 the raw step is 20, so the ticks
// are -120, -100 and so on to 0: seven, one more than n. A range that is empty, reversed or not
// finite gives none.
std::vector<double> Chart::niceTicks (double a, double b, int n)
{
    std::vector<double> ticks;
    if (! (std::isfinite (a) && std::isfinite (b) && b - a > 0.0 && n >= 1))
        return ticks;

    const double raw = (b - a) / n;
    const double magnitude = std::pow (10.0, std::floor (std::log10 (raw)));
    // Used when even 5 is too small: a raw step of 7 becomes 10.
    double step = magnitude * 10.0;
    for (double multiple : { 1.0, 2.0, 2.5, 5.0 })
    {
        if (magnitude * multiple >= raw)
        {
            step = magnitude * multiple;
            break;
        }
    }

    // Repeated addition gathers rounding errors, so a last tick that lands a hair above b is still
    // accepted.
    for (double v = std::ceil (a / step) * step; v <= b + step * 1e-6;)
    {
        // The same errors can leave a tiny remainder where zero is meant. It is made exactly 0,
        // which keeps the label clean and lets yTicks recognise the zero line.
        ticks.push_back (std::abs (v) < step * 1e-9 ? 0.0 : v);
        const double next = v + step;
        if (next <= v) // a step below the values' resolution would never get to b
            break;
        v = next;
    }
    return ticks;
}

// Only a logarithmic axis in Hz gets the frequency form; a linear one in Hz is written as a plain
// number like any other unit.
juce::String Chart::axisLabel (double value, const Axis& axis, bool withUnit)
{
    if (axis.scale == 0 && axis.unit == "Hz")
        return frequencyText (value, withUnit);

    auto text = axisNumber (value, axis);
    if (isDecibelUnit (axis.unit))
        text = signedText (value, text);
    if (withUnit && axis.unit.isNotEmpty())
        text << " " << axis.unit;
    return text;
}

// Returns the y axis with a range that holds the visible curves, changing nothing but min and max.
// A symmetric range takes the first step that keeps the largest magnitude within 88 %: with steps
// 3, 6 and 12 and a peak of 5.5, 6 allows just 5.28, so it becomes ±12. Otherwise the data gets 8
// % of padding on both sides and is rounded outwards to whole tick steps: 0 to 10 is padded to
// -0.8 to 10.8, has a step of 2 and ends as -2 to 12.
Chart::Axis Chart::fitYAxis (const std::vector<Curve>& curves, const Axis& xAxis, const Axis& yAxis, bool symmetric,
                             const std::vector<double>& steps)
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    bool counted = false;
    for (const auto& curve : curves)
    {
        const auto n = std::min (curve.x.size(), curve.y.size());
        for (size_t i = 0; i < n; ++i)
        {
            // Points outside the x axis are not drawn as part of a curve, so they must not stretch
            // the range either.
            if (std::isfinite (curve.y[i]) && xAxis.min <= curve.x[i] && curve.x[i] <= xAxis.max)
            {
                lo = std::min (lo, curve.y[i]);
                hi = std::max (hi, curve.y[i]);
                counted = true;
            }
        }
    }
    // Without a usable point lo and hi are still infinite, so the axis stays as it was.
    if (! counted)
        return yAxis;

    auto fitted = yAxis;
    if (symmetric && ! steps.empty())
    {
        const double largest = std::max (std::abs (hi), std::abs (lo));
        const auto fits = std::find_if (steps.begin(), steps.end(), [largest] (double s) { return 0.88 * s >= largest; });
        // If no step is large enough the last one is used, and the curve runs out of the plot.
        const double halfSpan = fits != steps.end() ? *fits : steps.back();
        fitted.min = -halfSpan;
        fitted.max = halfSpan;
        return fitted;
    }

    double span = hi - lo;
    // A flat curve has no span to pad, so its own size stands in: a constant 5 is padded by 0.4 to
    // 4.6 to 5.4. The minimum of 0.001 covers a curve at zero.
    if (span < 1e-9)
        span = std::max (std::abs (hi), 0.001);
    const double pad = 0.08 * span;
    const double low = lo - pad, high = hi + pad;
    const auto ticks = niceTicks (low, high, 6);
    if (ticks.size() >= 2)
    {
        const double step = ticks[1] - ticks[0];
        fitted.min = std::floor (low / step) * step;
        fitted.max = std::ceil (high / step) * step;
    }
    return fitted;
}

// Makes one pixel column per frame and at most 512 rows, with the lowest bin at the bottom. Levels
// at or below the floor become black and those at the top white. No levels, or an empty first
// frame, give an invalid image.
juce::Image Chart::renderSpectrogram (const std::vector<std::vector<float>>& levels, float floor, float top)
{
    if (levels.empty() || levels.front().empty())
        return {};

    const int frames = (int) levels.size();
    // The first frame sets the bin count for all. In a shorter frame the loop below stops at its
    // end, and the rows beyond keep the very low starting level.
    const auto bins = levels.front().size();
    const int rows = (int) std::min<size_t> (bins, 512);
    // Not cleared on creation, as the loops write each pixel.
    juce::Image image (juce::Image::RGB, frames, rows, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    // At least 1, so a top at or below the floor does not divide by zero.
    const float range = std::max (top - floor, 1.0f);

    for (int i = 0; i < frames; ++i)
    {
        const auto& frame = levels[(size_t) i];
        for (int f = 0; f < rows; ++f)
        {
            // Bins are reduced by their maximum, so a narrow peak survives the reduction.
            const auto j0 = (size_t) f * bins / (size_t) rows;
            const auto j1 = std::max ((size_t) (f + 1) * bins / (size_t) rows, j0 + 1);
            float m = -1000.0f;
            for (auto j = j0; j < j1 && j < frame.size(); ++j)
                m = std::max (m, frame[j]);
            const float v = juce::jlimit (0.0f, 1.0f, (m - floor) / range);
            // The exponent darkens the middle levels, so that peaks stand out: a level halfway up
            // gives grey 84, not 128.
            const auto grey = (juce::uint8) juce::roundToInt (std::pow (v, 1.6f) * 255.0f);
            pixels.setPixelColour (i, rows - 1 - f, juce::Colour (grey, grey, grey));
        }
    }
    return image;
}

// On a logarithmic axis equal ratios take equal widths: from 20 to 20000, the value 200 lies a
// third of the way across. The axis' min must be above zero there; x is raised to 1e-9 so that the
// logarithm stays defined. The result is not limited to the plot.
float Chart::xToPixel (double x) const
{
    const auto plot = plotArea();
    const double t = xAxis.scale == 0 ? std::log (std::max (x, 1e-9) / xAxis.min) / std::log (xAxis.max / xAxis.min)
                                      : (x - xAxis.min) / (xAxis.max - xAxis.min);
    return plot.getX() + (float) t * plot.getWidth();
}

// The inverse of xToPixel, but limited to the axis: a pointer in the margin reads the value at the
// nearer edge, and a plot without width reads min.
double Chart::pixelToX (float pixel) const
{
    const auto plot = plotArea();
    const double t = plot.getWidth() > 0.0f ? juce::jlimit (0.0, 1.0, (double) ((pixel - plot.getX()) / plot.getWidth()))
                                            : 0.0;
    return xAxis.scale == 0 ? xAxis.min * std::pow (xAxis.max / xAxis.min, t) : xAxis.min + (xAxis.max - xAxis.min) * t;
}

// Pixels count downwards, so the axis' max is at the top. Min and max must differ, and a y that is
// not finite passes through, so callers check for it.
float Chart::yToPixel (double y) const
{
    const auto plot = plotArea();
    return plot.getY() + (float) ((yAxis.max - y) / (yAxis.max - yAxis.min)) * plot.getHeight();
}

float Chart::curveOpacity (size_t index) const
{
    const float alpha = curves[index].alpha;
    // The index may be left over from a longer list of curves; it then counts as no hover.
    if (hoverIndex < 0 || hoverIndex >= (int) curves.size())
        return alpha;
    return (int) index == hoverIndex ? std::max (0.96f, alpha) : 0.3f * alpha;
}

bool Chart::hoverInsidePlot() const
{
    const auto plot = plotArea();
    // The -1 that mouseExit stores is outside, as the plot starts at 16 and 10.
    return hoverX >= plot.getX() && hoverY >= plot.getY() && hoverX < plot.getRight() && hoverY < plot.getBottom();
}

juce::Path Chart::curvePath (const Curve& curve) const
{
    const auto plot = plotArea();
    juce::Path path;
    bool startNew = true;
    const auto n = std::min (curve.x.size(), curve.y.size());
    for (size_t i = 0; i < n; ++i)
    {
        const double x = curve.x[i], y = curve.y[i];
        // Written so that an x that is NaN fails as well. The next good point then starts a new
        // piece, which leaves the gap open instead of bridging it.
        if (! (std::isfinite (y) && xAxis.min <= x && x <= xAxis.max))
        {
            startNew = true;
            continue;
        }
        // Points far outside the range sit just beyond the clip, so lines towards them leave the
        // plot at its edge instead of stopping short.
        const float px = xToPixel (x);
        const float py = juce::jlimit (plot.getY() - 4.0f, plot.getBottom() + 4.0f, yToPixel (y));
        if (startNew)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
        startNew = false;
    }
    return path;
}

// Gives the x and y under the pointer and the level there. Needs non-null levels and a pointer
// inside the plot, which readoutText checks first; that also keeps the height above zero in the
// division.
juce::String Chart::spectrogramReadout() const
{
    const auto plot = plotArea();
    const double xv = pixelToX (hoverX);
    const double yv = yAxis.max - (hoverY - plot.getY()) / plot.getHeight() * (yAxis.max - yAxis.min);

    // Stays NaN when the pointer is above or below the spectrogram's own span, and the level is
    // then left out of the text.
    double level = std::numeric_limits<double>::quiet_NaN();
    const auto& frames = *spectrogram.levels;
    if (xAxis.min < xAxis.max && spectrogram.yMax > 0.0)
    {
        const int frameCount = (int) frames.size();
        // Frames share the x axis evenly: of 100 frames over -30 to 0, the position -15 reads
        // frame 50. At the right end the product equals the frame count, so the limit is needed.
        const int frame = juce::jlimit (0, frameCount - 1,
                                        (int) ((xv - xAxis.min) / (xAxis.max - xAxis.min) * frameCount));
        const auto& bins = frames[(size_t) frame];
        if (! bins.empty() && 0.0 <= yv && yv <= spectrogram.yMax)
        {
            const int last = (int) bins.size() - 1;
            // The first bin stands at 0 and the last at yMax, hence the count less one. With 513
            // bins up to 24000 they are 46.875 apart, and 1000 reads bin 21.
            const int bin = juce::jlimit (0, last, juce::roundToInt (yv / spectrogram.yMax * last));
            level = bins[(size_t) bin];
        }
    }

    auto text = readoutValue (xv, xAxis) + readoutSeparator + readoutValue (yv, yAxis);
    if (std::isfinite (level))
        text << readoutSeparator << decimalText (level, 1) << " " << spectrogram.unit;
    return text;
}

// Joins the x value and one entry per curve. A curve without a read-out name uses the first word
// of its name: "Left channel" at -81.1544 on a dBc axis adds "Left -81.2 dBc".
juce::String Chart::curveReadout (double xValue, const std::vector<Curve>& curves, const Axis& xAxis, const Axis& yAxis)
{
    juce::StringArray parts (readoutValue (xValue, xAxis));
    for (const auto& curve : curves)
    {
        const double v = curve.valueAt (xValue, xAxis.scale == 0);
        const auto name =
            curve.readoutName.isNotEmpty() ? curve.readoutName : curve.name.upToFirstOccurrenceOf (" ", false, false);
        // A named curve without a value here says so, where its line has a gap, and why where it
        // knows.
        if (! std::isfinite (v) && name.isEmpty())
            continue;
        // The curve's explanation is asked for only where the value is missing; without one,
        // readoutValue writes its own text for a gap.
        const auto why = std::isfinite (v) || ! curve.gapText ? juce::String() : curve.gapText (xValue);
        parts.add ((name.isEmpty() ? juce::String() : name + " ") + (why.isNotEmpty() ? why : readoutValue (v, yAxis)));
    }
    return parts.joinIntoString (readoutSeparator);
}

// Snaps the pointer to the nearest visible point among the curves made of points only, and returns
// it unchanged if there is none. Of two equally near points the first one found is kept.
double Chart::readoutX (double pointerX, const std::vector<Curve>& curves, const Axis& xAxis)
{
    // Nearness on a logarithmic axis is a ratio, as on screen: a pointer at 400 is nearer to 1000
    // (2.5 times) than to 100 (4 times), though the plain difference says otherwise.
    const auto distance = [&xAxis] (double a, double b)
    { return xAxis.scale == 0 && a > 0.0 && b > 0.0 ? std::abs (std::log (a / b)) : std::abs (a - b); };

    auto nearest = pointerX;
    auto best = std::numeric_limits<double>::infinity();
    for (const auto& curve : curves)
    {
        if (! curve.pointsOnly)
            continue;
        const auto n = std::min (curve.x.size(), curve.y.size());
        for (size_t i = 0; i < n; ++i)
            if (std::isfinite (curve.y[i]) && xAxis.min <= curve.x[i] && curve.x[i] <= xAxis.max
                && distance (curve.x[i], pointerX) < best)
            {
                best = distance (curve.x[i], pointerX);
                nearest = curve.x[i];
            }
    }
    return nearest;
}

// The read-out text, the vertical line with its dots and the choice of the hovered curve share
// this x, so they agree with each other.
double Chart::hoverValueX() const
{
    return readoutX (pixelToX (hoverX), curves, xAxis);
}

// Empty text means that no read-out is drawn. With curves the pointer needs to be within the
// plot's width only, so it still reads above or below the plot; a spectrogram needs it inside in
// both directions.
juce::String Chart::readoutText() const
{
    const auto plot = plotArea();
    if (spectrogram.levels != nullptr && curves.empty() && hoverInsidePlot())
        return spectrogramReadout();
    if (! curves.empty() && hoverX >= plot.getX() && hoverX <= plot.getRight())
        return curveReadout (hoverValueX(), curves, xAxis, yAxis);
    return {};
}

void Chart::paint (juce::Graphics& g)
{
    const auto plot = plotArea();

    if (spectrogramImage.isValid() && spectrogram.yMax > 0.0)
    {
        // Restores the clip and the opacity before the grid is drawn.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot.toNearestInt());
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.setOpacity (1.0f);
        // Placed through the y axis from 0 to yMax, so the image lines up with the grid at any y
        // range; the clip cuts off what lies outside.
        const float top = yToPixel (spectrogram.yMax);
        g.drawImage (spectrogramImage, { plot.getX(), top, plot.getWidth(), yToPixel (0.0) - top },
                     juce::RectanglePlacement::stretchToFit);
    }

    // Both grid methods draw in this font without setting it, and paintXGrid also measures its
    // labels with it.
    g.setFont (tickFont());
    paintXGrid (g);
    paintYGrid (g);
    paintCurves (g);
    paintLegend (g);

    if (curves.empty() && spectrogram.levels == nullptr && message.isNotEmpty())
    {
        g.setFont (font (10.5f, SemiBold, 0.08f));
        g.setColour (white (0.62f));
        // Wrapped at words, never squeezed or cut: a reason is read whole.
        g.drawFittedText (message, plot.reduced (plot.getWidth() / 8.0f, 0.0f).toNearestInt(), juce::Justification::centred, 6, 1.0f);
    }

    // Comes last so that its box covers curves and grid.
    paintReadout (g);
}

std::vector<Chart::Tick> Chart::xTicks (const Axis& axis)
{
    std::vector<Tick> ticks;
    if (axis.scale == 0)
    {
        for (double decade = 1.0; decade <= axis.max; decade *= 10.0)
            for (double multiple : { 1.0, 2.0, 5.0 })
            {
                const double v = multiple * decade;
                // The slack of 0.1 % keeps ticks at the very ends despite rounding. An axis from
                // 20 to 20000 gets ten: 20, 50, 100 and on to 20000. Decades start at 1, so
                // smaller values get no tick.
                if (axis.min * 0.999 <= v && v <= axis.max * 1.001)
                    ticks.push_back ({ v, axisLabel (v, axis, false), multiple == 1.0 });
            }
        return ticks;
    }

    for (double v : niceTicks (axis.min, axis.max, 8))
        ticks.push_back ({ v, axisLabel (v, axis, false), false });
    return ticks;
}

std::vector<Chart::Tick> Chart::yTicks (const Axis& axis)
{
    const auto values = niceTicks (axis.min, axis.max, 6);
    auto labelAxis = axis;
    // Replaces the axis' own decimals in a copy: from -12 to 12 the step is 5, so the labels have
    // none even if the axis asks for one.
    if (values.size() >= 2)
        labelAxis.decimals = decimalsForStep (values[1] - values[0]);

    std::vector<Tick> ticks;
    for (double v : values)
        ticks.push_back ({ v, axisLabel (v, labelAxis, false), std::abs (v) < 1e-12 });
    return ticks;
}

void Chart::paintXGrid (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const float labelTop = plot.getBottom() + 5.0f;
    const bool logarithmic = xAxis.scale == 0;
    const float labelWidth = logarithmic ? 52.0f : 60.0f;

    // The unit stands clear of the last label's text, which may run past the plot's edge.
    float unitLeft = plot.getRight() + 4.0f;
    for (const auto& tick : xTicks (xAxis))
    {
        const float px = xToPixel (tick.value);
        g.setColour (white (logarithmic ? (tick.major ? 0.09f : 0.05f) : 0.07f));
        g.fillRect (px, plot.getY(), 1.0f, plot.getHeight());
        g.setColour (white (0.62f));
        g.drawText (tick.label, juce::Rectangle<float> (px - labelWidth / 2.0f, labelTop, labelWidth, 14.0f),
                    juce::Justification::centred, false);
        // Half the label's width plus 5 past its tick: a label 20 pixels wide on a plot edge at
        // 352 moves the unit from 356 to 367.
        unitLeft = std::max (unitLeft, px + std::min (labelWidth, textWidth (g.getCurrentFont(), tick.label)) / 2.0f + 5.0f);
    }
    // A frequency axis' labels speak for themselves.
    if (! logarithmic && xAxis.unit.isNotEmpty())
        g.drawText (xAxis.unit, juce::Rectangle<float> (unitLeft, labelTop, 44.0f, 14.0f),
                    juce::Justification::centredLeft, false);
}

void Chart::paintYGrid (juce::Graphics& g) const
{
    const auto plot = plotArea();
    for (const auto& tick : yTicks (yAxis))
    {
        const float py = yToPixel (tick.value);
        g.setColour (white (tick.major ? 0.2f : 0.06f));
        g.fillRect (plot.getX(), py, plot.getWidth(), 1.0f);
        g.setColour (white (0.62f));
        // Offset 6 and width 42 use up the 48 pixels that plotArea leaves at the right.
        g.drawText (tick.label, juce::Rectangle<float> (plot.getRight() + 6.0f, py - 7.0f, 42.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }
    g.setColour (white (0.5f));
    g.drawText (yAxis.unit, juce::Rectangle<float> (plot.getRight() + 6.0f, plot.getY() - 13.0f, 42.0f, 12.0f),
                juce::Justification::centredLeft, false);
}

void Chart::paintCurves (juce::Graphics& g) const
{
    const juce::Graphics::ScopedSaveState saved (g);
    // One pixel more than the plot, so a line running along the edge keeps more of its width.
    g.reduceClipRegion (plotArea().toNearestInt().expanded (1));

    for (size_t i = 0; i < curves.size(); ++i)
    {
        const auto& curve = curves[i];
        const auto path = curvePath (curve);
        if (path.isEmpty())
            continue;

        const float a = curveOpacity (i);
        // The faint wide stroke goes under the line itself, and a hovered curve gets it even
        // without a glow of its own.
        if (curve.glow || (int) i == hoverIndex)
        {
            g.setColour (white (0.08f * a));
            g.strokePath (path, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        g.setColour (white (a));
        if (curve.dashed)
        {
            const float dashes[] = { 4.0f, 4.0f };
            // Butt ends keep the gaps at their full 4 pixels; rounded ends would reach into them.
            g.fillPath (trelka::dashedStroke (path, juce::PathStrokeType (curve.width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                                              dashes, 2));
        }
        else
        {
            g.strokePath (path, juce::PathStrokeType (curve.width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}

// Counts a row of 16.5 pixels for each note line and each named curve, so two names and a short
// note take 49.5. The rows must match what paintLegend draws, including the rule that a note needs
// curves. Without rows the box is empty.
juce::Rectangle<float> Chart::legendBounds() const
{
    const auto plot = plotArea();
    const bool noted = note.isNotEmpty() && ! curves.empty();
    const auto notedLines = noted ? noteLines (note, readoutFont(), noteWidth) : juce::StringArray();
    float width = 0.0f;
    for (const auto& line : notedLines)
        width = std::max (width, textWidth (readoutFont(), line));
    int lines = notedLines.size();
    for (const auto& curve : curves)
        if (curve.name.isNotEmpty())
        {
            // 22 pixels hold the line sample and its gap; names are limited to the 440 that
            // paintLegend gives them.
            width = std::max (width, 22.0f + std::min (440.0f, textWidth (readoutFont(), curve.name)));
            ++lines;
        }
    if (lines == 0)
        return {};
    const auto height = static_cast<float> (lines) * 16.5f;

    // The view's own corner when no curve runs there, else the first corner free of curves: a
    // legend never hides what was measured where it need not.
    trelka::PixelLines drawn;
    for (const auto& curve : curves)
    {
        drawn.emplace_back();
        const auto n = std::min (curve.x.size(), curve.y.size());
        for (size_t i = 0; i < n; ++i)
        {
            const double x = curve.x[i], y = curve.y[i];
            // The same test as in curvePath. Each gap starts a new line, so the placement does not
            // see a stroke where none is drawn.
            const auto shown = std::isfinite (y) && xAxis.min <= x && x <= xAxis.max;
            if (shown)
                drawn.back().push_back ({ xToPixel (x), yToPixel (y) });
            else if (! drawn.back().empty())
                drawn.emplace_back();
        }
    }
    const auto corner = legendAtBottom ? trelka::LegendCorner::bottomLeft : trelka::LegendCorner::topLeft;
    return trelka::placeLegend (plot, width, height, 8.0f, 6.0f, corner, drawn).box;
}

void Chart::paintLegend (juce::Graphics& g) const
{
    // Without curves the message says what the note would.
    const bool noted = note.isNotEmpty() && ! curves.empty();
    const auto bounds = legendBounds();
    if (bounds.isEmpty())
        return;
    float y = bounds.getY();
    const auto left = bounds.getX();

    g.setColour (boxFill);
    g.fillRoundedRectangle (legendBacking (bounds), 6.0f);

    g.setFont (readoutFont());
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const auto& curve = curves[i];
        if (curve.name.isEmpty())
            continue;

        // The sample fades with its curve on hover, while the name keeps its brightness and stays
        // readable.
        g.setColour (white (curveOpacity (i)));
        if (curve.dashed)
        {
            // Three dashes 6 pixels apart end at 15.5, about as long as the solid sample of 16.
            for (int j = 0; j < 3; ++j)
                g.fillRect (left + 6.0f * (float) j, y + 7.0f, 3.5f, curve.width);
        }
        else
        {
            g.fillRect (left, y + 7.0f, 16.0f, curve.width);
        }
        g.setColour (white (0.86f));
        g.drawText (curve.name, juce::Rectangle<float> (left + 22.0f, y, 440.0f, 15.0f),
                    juce::Justification::centredLeft, true);
        y += 16.5f;
    }

    g.setColour (white (0.62f));
    for (const auto& line : noted ? noteLines (note, readoutFont(), noteWidth) : juce::StringArray())
    {
        g.drawText (line, juce::Rectangle<float> (left, y, noteWidth + 4.0f, 15.0f),
                    juce::Justification::centredLeft, true);
        y += 16.5f;
    }
}

void Chart::paintReadout (juce::Graphics& g) const
{
    const auto text = readoutText();
    if (text.isEmpty())
        return;

    const auto plot = plotArea();
    // Text without curves comes from a spectrogram, so a cross marks the exact spot under the
    // pointer.
    if (curves.empty())
    {
        g.setColour (white (0.3f));
        g.fillRect (hoverX, plot.getY(), 1.0f, plot.getHeight());
        g.fillRect (plot.getX(), hoverY, plot.getWidth(), 1.0f);
    }
    else
    {
        // On a chart of points the line stands at the point read, not at the pointer.
        const double xv = hoverValueX();
        const float px = xToPixel (xv);
        g.setColour (white (0.18f));
        g.fillRect (px, plot.getY(), 1.0f, plot.getHeight());
        g.setColour (white (0.9f));
        for (const auto& curve : curves)
        {
            const double v = curve.valueAt (xv, xAxis.scale == 0);
            const float py = yToPixel (v);
            // Curves with a gap here, or running outside the range, get no dot.
            if (std::isfinite (v) && plot.getY() <= py && py <= plot.getBottom())
                g.fillEllipse (px - 2.5f, py - 2.5f, 5.0f, 5.0f);
        }
    }

    const auto box = readoutBox (text);
    g.setColour (boxFill);
    g.fillRoundedRectangle (box, 10.5f);
    g.setColour (white (0.3f));
    g.drawRoundedRectangle (box, 10.5f, 1.0f);
    g.setFont (readoutFont());
    g.setColour (white (0.92f));
    g.drawText (text, box, juce::Justification::centred, false);
}

juce::Rectangle<float> Chart::readoutBox (const juce::String& text) const
{
    // Avoids the legend's painted backing, not just its text, and leaves 10 pixels on both sides
    // of its own text.
    return placeReadout (plotArea(), legendBacking (legendBounds()), hoverX, textWidth (readoutFont(), text) + 20.0f);
}

// Puts the box 10 pixels right of the pointer and pushes it back at the plot's right edge: with
// the edge at 352, a width of 120 and the pointer at 300, it starts at 232. If it is wider than
// the plot, the left edge wins. When it comes within 2 pixels of the legend it drops below it.
juce::Rectangle<float> Chart::placeReadout (juce::Rectangle<float> plot, juce::Rectangle<float> legend, float pointerX,
                                            float width)
{
    const float x = std::max (plot.getX(), std::min (plot.getRight() - width, pointerX + 10.0f));
    juce::Rectangle<float> box { x, plot.getY() + 4.0f, width, 21.0f };
    if (! legend.isEmpty() && box.intersects (legend.expanded (2.0f)))
        box.setY (legend.getBottom() + 6.0f);
    return box;
}

void Chart::mouseMove (const juce::MouseEvent& event)
{
    // Stored first, because hoverValueX reads hoverX.
    hoverX = event.position.x;
    hoverY = event.position.y;
    hoverIndex = -1;
    const double xv = hoverValueX();
    // A curve counts as hovered when it passes less than 10 pixels above or below the pointer; at
    // equal distance the earlier curve is kept.
    float nearest = 10.0f;
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const double v = curves[i].valueAt (xv, xAxis.scale == 0);
        if (! std::isfinite (v))
            continue;
        const float distance = std::abs (yToPixel (v) - hoverY);
        if (distance < nearest)
        {
            nearest = distance;
            hoverIndex = (int) i;
        }
    }
    repaint();
}

void Chart::mouseExit (const juce::MouseEvent&)
{
    // Left of any plot, so the next paint shows no read-out, and the cleared index gives the
    // curves back their own opacity.
    hoverX = hoverY = -1.0f;
    hoverIndex = -1;
    repaint();
}
} // namespace trelka::ui

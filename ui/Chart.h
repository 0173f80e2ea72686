#pragma once

#include "ui/Curve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace trelka::ui
{
// The editor's one plotting component: white curves over a logarithmic or linear x axis and a
// linear y axis, or a greyscale spectrogram, with grid, labels, legend, hover read-out and a
// message when there is nothing to plot. It is transparent: its owner paints the dark panel. The
// legend and the read-out stand on the panel's own near-black, so that no curve runs through them.
class Chart : public juce::Component
{
public:
    struct Axis
    {
        int scale = 0; // 0 logarithmic, 1 linear
        double min = 20.0;
        double max = 20000.0;
        juce::String unit = "Hz";
        int decimals = 0;
    };

    // Frames (image columns) of bins (image rows, from y 0 to yMax), shared with the result they
    // came from and never written here.
    struct Spectrogram
    {
        std::shared_ptr<const std::vector<std::vector<float>>> levels;
        double yMax = 1.0;
        float floor = -150.0f; // drawn black
        float top = 0.0f;      // drawn white
        juce::String unit = "dBFS";
    };

    // One grid line with its label; major lines (the decades of a logarithmic axis) are brighter.
    struct Tick
    {
        double value;
        juce::String label;
        bool major;
    };

    Chart();

    void setXAxis (const Axis& axis);
    void setYAxis (const Axis& axis);
    void setAutoRange (bool symmetric, std::vector<double> steps);
    void setCurves (std::vector<Curve> newCurves);
    void setMessage (const juce::String& text);
    // Lines under the legend, shown while there are curves: what the curves leave out.
    void setNote (const juce::String& text);
    void setSpectrogram (Spectrogram newSpectrogram);
    void clearSpectrogram();
    void setLegendAtBottom (bool atBottom);

    const Axis& getXAxis() const { return xAxis; }
    const Axis& getYAxis() const { return yAxis; }
    const std::vector<Curve>& getCurves() const { return curves; }
    const juce::String& getMessage() const { return message; }
    const juce::String& getNote() const { return note; }
    bool isLegendAtBottom() const { return legendAtBottom; }
    int getHoverIndex() const { return hoverIndex; }
    const juce::Image& getSpectrogramImage() const { return spectrogramImage; }

    // A view that sets its own y range clears this and then calls setYAxis.
    bool autoRangeEnabled = true;

    // The plot area inside the local bounds: room for the y labels on the right and the x labels
    // below.
    juce::Rectangle<float> plotArea() const;

    // The read-out the mouse position currently shows, empty when none is shown.
    juce::String readoutText() const;

    // The curve's line in pixels: its points inside the x range, a new sub-path after each gap.
    juce::Path curvePath (const Curve& curve) const;

    // Tick values between a and b for about n intervals, in steps of 1, 2, 2.5 or 5 times a power
    // of ten; a value within rounding of zero is exactly 0.
    static std::vector<double> niceTicks (double a, double b, int n);

    // A value as the axis writes it: a frequency on a logarithmic axis in Hz, whole units on a
    // logarithmic axis in another unit ("358 samples"), otherwise the axis' decimals, with "+"
    // before decibels that read above zero. Never "-0.0".
    static juce::String axisLabel (double value, const Axis& axis, bool withUnit);

    // The read-out of the curves at x: x itself, then each named curve's value there (see
    // readoutValue; "n/a" in a gap and past the curve's ends), named by its read-out name or the
    // first word of its name.
    static juce::String curveReadout (double xValue, const std::vector<Curve>& curves, const Axis& xAxis,
                                      const Axis& yAxis);

    // The x the pointer reads at the pointer's x: where curves of points only are drawn, their
    // point nearest to it along the axis (nothing was measured between them), else the pointer's
    // own x.
    static double readoutX (double pointerX, const std::vector<Curve>& curves, const Axis& xAxis);

    // Where the pointer's read-out box of the width goes: at the top of the plot, right of the
    // pointer (left of it near the right edge, never left of the plot), and below the legend
    // where it would cover it.
    static juce::Rectangle<float> placeReadout (juce::Rectangle<float> plot, juce::Rectangle<float> legend, float pointerX,
                                                float width);

    // A legend's note in lines no wider than the width in the font, broken between words; a
    // word wider than the width stands alone.
    static juce::StringArray noteLines (const juce::String& text, const juce::Font& font, float width);

    // The vertical grid lines: 1, 2 and 5 per decade on a logarithmic axis, otherwise about eight
    // nice ticks.
    static std::vector<Tick> xTicks (const Axis& axis);

    // The horizontal grid lines, about six nice ticks; the zero line is the major one. Labels
    // carry as many decimals as the step needs.
    static std::vector<Tick> yTicks (const Axis& axis);

    // The y axis that fits the curves' points inside the x range: a symmetric range from the
    // steps, or the values' span padded by 8 % and widened to whole ticks. The y axis is returned
    // as it is when no point counts.
    static Axis fitYAxis (const std::vector<Curve>& curves, const Axis& xAxis, const Axis& yAxis, bool symmetric,
                          const std::vector<double>& steps);

    // Frames as columns, at most 512 rows, each row the largest level of its bins, as grey from
    // black at the floor to white at the top. Null without frames or bins.
    static juce::Image renderSpectrogram (const std::vector<std::vector<float>>& levels, float floor, float top);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    float xToPixel (double x) const;
    double pixelToX (float pixel) const;
    float yToPixel (double y) const;
    float curveOpacity (size_t index) const;
    // The x the read-out reads at the pointer, in the x axis' unit.
    double hoverValueX() const;
    bool hoverInsidePlot() const;
    juce::String spectrogramReadout() const;
    juce::Rectangle<float> readoutBox (const juce::String& text) const;
    // The legend's lines and note as paintLegend writes them; empty without any.
    juce::Rectangle<float> legendBounds() const;

    void paintXGrid (juce::Graphics& g) const;
    void paintYGrid (juce::Graphics& g) const;
    void paintCurves (juce::Graphics& g) const;
    void paintLegend (juce::Graphics& g) const;
    void paintReadout (juce::Graphics& g) const;

    Axis xAxis;
    Axis yAxis { 1, -12.0, 12.0, "dB", 1 };
    bool symmetricRange = true;
    std::vector<double> rangeSteps { 1, 3, 6, 12, 24, 48, 96 };
    std::vector<Curve> curves;
    juce::String message;
    juce::String note;
    float hoverX = -1.0f, hoverY = -1.0f;
    Spectrogram spectrogram;
    juce::Image spectrogramImage;
    int hoverIndex = -1;
    bool legendAtBottom = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Chart)
};
} // namespace trelka::ui

/*
 * Draws a rotary control and turns mouse input into gestures on the bound parameter. A mouse
 * handler works out a normalised position and sends the converted value through the attachment;
 * the callback set in bind() then stores it in `value` and repaints, so the handlers do not write
 * `value` themselves. `dragging` marks an open gesture: mouseDown() opens it, and mouseUp(),
 * bind() or the destructor ends it. The metal body is rendered into a picture that later paints
 * reuse while the pixel scale stays the same.
 */
#include "ui/Knob.h"

#include "ui/ConicFill.h"
#include "ui/Fonts.h"
#include "ui/ParameterBinding.h"
#include "ui/Theme.h"

#include <cmath>

namespace trelka::ui
{
namespace
{
// The body picture spans the body and a margin for its shadows, in logical pixels.
constexpr float bodySide = 38.0f;
constexpr float trackRadius = 14.5f;

// Maps 0 .. 1 linearly to -travel .. +travel, clockwise from twelve o'clock: 0.5 gives 0, which
// points straight up.
float angleOf (float normalised)
{
    return -Knob::travel + 2.0f * Knob::travel * normalised;
}

// The height is taken on the screen rather than in the knob, so a knob that moves during a drag
// does not add its own movement to the value.
float screenY (const juce::MouseEvent& event)
{
    return event.eventComponent->localPointToGlobal (event.position).y;
}

// The first and last stops share a colour, so the sweep closes without a visible seam. The same
// holds for capStops().
const std::vector<ColourStop>& ringStops()
{
    static const std::vector<ColourStop> stops {
        { 0.0f, theme::knobEdge }, { 0.18f, theme::knobDark }, { 0.35f, theme::knobMid }, { 0.52f, theme::knobDark },
        { 0.62f, theme::knobEdge }, { 0.78f, theme::knobDark }, { 0.9f, theme::knobMid }, { 1.0f, theme::knobEdge },
    };
    return stops;
}

const std::vector<ColourStop>& capStops()
{
    static const std::vector<ColourStop> stops {
        { 0.0f, theme::knobDark }, { 0.14f, theme::knobEdge }, { 0.27f, theme::knobDark },
        { 0.40f, theme::knobMid }, { 0.52f, theme::knobDark }, { 0.65f, theme::knobEdge },
        { 0.77f, theme::knobDark }, { 0.9f, theme::knobMid }, { 1.0f, theme::knobDark },
    };
    return stops;
}

juce::Path ellipsePath (juce::Rectangle<float> area)
{
    juce::Path path;
    path.addEllipse (area);
    return path;
}
} // namespace

Knob::Knob (juce::String caption, std::function<juce::String (float)> valueToText)
    : label (std::move (caption)), valueText (std::move (valueToText))
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The caption's colour depends on the mouse button, and this setting brings the repaint on
    // press and release; the mouse handlers ask for none.
    setRepaintsOnMouseActivity (true);
}

Knob::~Knob()
{
    // A knob taken away in the middle of a drag must not leave the host with an open gesture.
    if (dragging && attachment != nullptr)
        attachment->endGesture();
}

void Knob::bind (juce::RangedAudioParameter* newParameter)
{
    if (newParameter == parameter)
        return;

    // The gesture has to end through the old attachment, before the reset below destroys it;
    // otherwise the host would keep it open on the old parameter.
    if (dragging && attachment != nullptr)
        attachment->endGesture();
    // If the button is still held, the rest of that drag is ignored until a new press, so it
    // cannot move the new parameter without a gesture.
    dragging = false;
    attachment.reset();
    parameter = newParameter;
    // attachControl() sends the current value at once, so `value` already belongs to the new
    // parameter when bind() returns.
    attachment = attachControl (*this, parameter,
                                [this] (float newValue)
                                {
                                    value = newValue;
                                    repaint();
                                });
}

void Knob::mouseDown (const juce::MouseEvent& event)
{
    // A right press leaves `dragging` false, which also makes mouseDrag() and mouseUp() ignore the
    // rest of that press.
    if (attachment == nullptr || event.mods.isRightButtonDown())
        return;
    dragValue = parameter->convertTo0to1 (value);
    dragY = screenY (event);
    attachment->beginGesture();
    dragging = true;
}

void Knob::mouseDrag (const juce::MouseEvent& event)
{
    if (attachment == nullptr || ! dragging)
        return;
    const float y = screenY (event);
    const float sensitivity = event.mods.isShiftDown() ? fineDragPixels : dragPixels;
    // Each event adds only the movement since the last one, so pressing Shift halfway changes the
    // speed without a jump. Moving up 22 pixels adds 22 / 220 = 0.1 of the range, or about 0.024
    // with Shift. Because the sum is limited at every step, turning back after overshooting an end
    // takes effect at once.
    dragValue = juce::jlimit (0.0f, 1.0f, dragValue + (dragY - y) / sensitivity);
    dragY = y;
    // `dragValue` keeps the exact position even if the parameter snaps to steps; starting from the
    // snapped value each time would lose small movements.
    attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (dragValue));
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    if (dragging && attachment != nullptr)
        attachment->endGesture();
    dragging = false;
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (attachment == nullptr)
        return;
    const float normalisedDefault = parameter->getDefaultValue();
    const float defaultValue = parameter->convertFrom0to1 (normalisedDefault);
    // Inside an open gesture the default is sent as part of it, since a complete gesture would
    // begin a second one. `dragValue` moves too, so that further dragging continues from the
    // default and not from the old position.
    if (dragging)
    {
        dragValue = normalisedDefault;
        attachment->setValueAsPartOfGesture (defaultValue);
    }
    else
    {
        attachment->setValueAsCompleteGesture (defaultValue);
    }
}

void Knob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The wheel is ignored during a drag, whose gesture is still open, and for sideways scrolling,
    // where deltaY is practically zero.
    if (attachment == nullptr || dragging || std::abs (wheel.deltaY) < 1.0e-4f)
        return;
    // Only the direction of the wheel counts, not its speed: each event moves 2 % of the range, or
    // 0.4 % with Shift, so 50 plain events cross it all.
    const float step = event.mods.isShiftDown() ? 0.004f : 0.02f;
    float direction = wheel.deltaY > 0.0f ? 1.0f : -1.0f;
    // isReversed reports that the system has inverted the scrolling; flipping the sign back ties
    // the knob to the physical movement of the wheel.
    if (wheel.isReversed)
        direction = -direction;
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (value) + direction * step);
    attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (normalised));
}

void Knob::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const juce::Point<float> centre ((float) w / 2.0f, 18.0f);
    const bool bound = parameter != nullptr;
    const float angle = bound ? angleOf (parameter->convertTo0to1 (value)) : -travel;
    const juce::PathStrokeType arcStroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, -travel, travel, true);
    g.setColour (theme::trackInk);
    g.strokePath (track, arcStroke);

    // At the very start of the range the arc is left out, because its rounded ends would still
    // show as a dot.
    if (bound && angle - (-travel) >= 0.001f)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, -travel, angle, true);
        g.setColour (theme::knobInk);
        g.strokePath (arc, arcStroke);
    }

    drawBody (g, centre);

    if (bound)
    {
        juce::Path pointer;
        // The pointer is built upright around the origin, from 9.6 to 4.2 above it, so the
        // rotation must come before the move to the centre.
        pointer.addRoundedRectangle (-0.8f, -9.6f, 1.6f, 5.4f, 0.8f);
        g.setColour (theme::knobPointer);
        g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));
    }

    const bool hasText = bound && valueText != nullptr;
    g.setFont (font (10.0f, SemiBold, 0.0f));
    g.setColour (bound ? theme::ink : theme::inkFaint);
    g.drawText (hasText ? valueText (value) : juce::String ("-"), juce::Rectangle<float> (0.0f, 35.0f, (float) w, 14.0f),
                juce::Justification::centred, true);

    g.setFont (font (8.0f, Bold, 0.1f));
    drawEmbossedText (g, label.toUpperCase(), w / 2, 58, isMouseButtonDown() ? theme::ink : theme::inkSoft,
                      juce::Justification::horizontallyCentred);
}

void Knob::drawBody (juce::Graphics& g, juce::Point<float> centre)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The validity test is needed for the first paint: `body.scale` starts at 1, which on an
    // ordinary display already matches.
    if (! body.image.isValid() || std::abs (pixelScale - body.scale) > 0.01f)
        renderBody (pixelScale);

    // drawImage() uses the opacity of the current colour, so a translucent arc colour set before
    // would otherwise fade the body.
    g.setOpacity (1.0f);
    g.drawImage (body.image, juce::Rectangle<float> (bodySide, bodySide).withCentre (centre),
                 juce::RectanglePlacement::stretchToFit);
}

void Knob::renderBody (float pixelScale)
{
    // The picture has whole physical pixels and at least one. At scale 1.1, 38 * 1.1 = 41.8
    // becomes 42, and the transform below uses 42 / 38 so that the drawing still fills the picture
    // exactly.
    const int side = std::max (1, juce::roundToInt (bodySide * pixelScale));
    body.image = juce::Image (juce::Image::ARGB, side, side, true);
    body.scale = pixelScale;

    juce::Graphics g (body.image);
    g.addTransform (juce::AffineTransform::scale ((float) side / bodySide));

    // Margin, diameter and margin must add up to `bodySide`: 8 + 22 + 8 = 38. A larger diameter
    // alone would push the body off centre and cut its shadow.
    const float margin = 8.0f;
    const float diameter = body.diameter;
    const float c = margin + diameter / 2.0f;
    const juce::Rectangle<float> cap (margin, margin, diameter, diameter);
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;

    juce::DropShadow (theme::knobShade.withAlpha (0.48f), 4, {})
        .drawForPath (g, ellipsePath (cap.reduced (1.5f).translated (0.0f, 3.0f)));
    juce::DropShadow (theme::knobShade.withAlpha (0.28f), 2, { 0, 1 }).drawForPath (g, ellipsePath (cap));

    fillConicEllipse (g, cap, 200.0f, ringStops());

    juce::ColourGradient rim (white.withAlpha (0.26f), c, margin, black.withAlpha (0.75f), c, margin + diameter, false);
    rim.addColour (0.42, white.withAlpha (0.0f));
    rim.addColour (0.58, black.withAlpha (0.0f));
    g.setGradientFill (rim);
    g.drawEllipse (cap.reduced (0.5f), 1.0f);

    fillConicEllipse (g, cap, 160.0f, capStops());

    {
        // The clip applies to this block only. The edge lines drawn after it are centred on the
        // cap's outline, and the clip would cut off their outer half.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (ellipsePath (cap));
        // Brushing: fine alternating light and dark rings.
        for (int k = 1; k < (int) (diameter / 2.0f); k += 2)
        {
            const float r = (float) k;
            g.setColour (white.withAlpha (0.035f));
            g.drawEllipse (c - r, c - r, 2.0f * r, 2.0f * r, 0.6f);
            g.setColour (black.withAlpha (0.03f));
            g.drawEllipse (c - r - 1.0f, c - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f, 0.6f);
        }
        const float sheenY = margin + 0.28f * diameter;
        g.setGradientFill (juce::ColourGradient (white.withAlpha (0.12f), c, sheenY, white.withAlpha (0.0f), c,
                                                 sheenY + 0.6f * diameter, true));
        g.fillEllipse (cap);
    }

    g.setColour (black.withAlpha (0.55f));
    g.drawEllipse (cap, 1.0f);

    g.setGradientFill (juce::ColourGradient (white.withAlpha (0.26f), c, margin, white.withAlpha (0.0f), c, margin + 5.0f,
                                             false));
    g.drawEllipse (cap.reduced (0.8f), 1.0f);
}

void Knob::collectTexts (juce::StringArray& texts)
{
    texts.add (label);
    texts.add (getTooltip());
    if (parameter != nullptr && valueText != nullptr)
        texts.add (valueText (value));
}
} // namespace trelka::ui

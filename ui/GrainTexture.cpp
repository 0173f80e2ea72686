/*
 * Lightens and darkens rows of an image in place by small random factors. Each row gets a run of
 * random values that is smoothed along the row and scaled to a fixed strength, then joined by an
 * offset for the whole row and by noise for each pixel. One generator with a fixed seed supplies
 * every value in order, so adding, removing or moving a bell() call changes the pattern from there
 * on.
 */
#include "ui/GrainTexture.h"

#include <cmath>
#include <vector>

namespace trelka::plugin
{
void makeGrainTexture (juce::Image& image, int firstRow, int endRow, float scale, float structureAmount,
                       float noiseAmount)
{
    const int width = image.getWidth();
    const int height = image.getHeight();
    firstRow = juce::jlimit (0, height, firstRow);
    endRow = juce::jlimit (0, height, endRow);
    if (width <= 0 || firstRow >= endRow)
        return;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    // The grain changes three colour bytes per pixel; a single-channel image has none.
    if (pixels.pixelStride < 3)
        return;

    juce::Random random (0x47524149);
    // A bell-shaped value between -3 and 3.
    const auto bell = [&random]
    {
        return (random.nextFloat() + random.nextFloat() + random.nextFloat() - 1.5f) * 2.0f;
    };

    // The share of the smoothed value kept from one pixel to the next. At scale 1 it is exp
    // (-1/60), about 0.983, so a pixel's influence falls to about 37 % after 60 pixels.
    const float f = std::exp (-1.0f / (60.0f * scale));
    std::vector<float> s ((size_t) width, 0.0f);
    float rowOffset = 0.0f;

    for (int y = firstRow; y < endRow; ++y)
    {
        // Each row keeps 0.72 of the previous offset, so neighbouring rows drift together. With
        // bell() within 3 the offset stays within 1.344 / 0.28 = 4.8.
        rowOffset = bell() * 0.28f * 1.6f + 0.72f * rowOffset;

        // Smoothing forwards and then backwards keeps the structure where it was drawn.
        float w = bell();
        for (int k = 0; k < width; ++k)
        {
            w = bell() * (1.0f - f) + w * f;
            s[(size_t) k] = w;
        }
        for (int k = width - 1; k >= 0; --k)
        {
            w = (1.0f - f) * s[(size_t) k] + w * f;
            s[(size_t) k] = w;
        }

        double sumOfSquares = 0.0;
        for (float v : s)
            sumOfSquares += (double) v * v;
        // Dividing by the row's RMS gives the structure the same strength at any smoothing length;
        // the tiny addend avoids a division by zero on a flat row.
        const auto rms = (float) (std::sqrt (sumOfSquares / width) + 1e-9);

        for (int j = 0; j < width; ++j)
        {
            const float noise = bell() * noiseAmount;
            const float grain = juce::jlimit (-0.05f, 0.05f,
                                              (s[(size_t) j] * 0.85f / rms + 0.55f * rowOffset) * structureAmount
                                                  + noise);
            auto* pixel = pixels.getPixelPointer (j, y);
            // A bright channel can pass the byte range, as 250 * 1.05 = 262.5 does, so it is
            // limited before the cast, which would wrap it.
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (pixel[channel] * (1.0f + grain)));
        }
    }
}
} // namespace trelka::plugin

/*
 * Checks that grain is repeatable, bounded, blind to alpha and confined to the rows asked for.
 * Each test fills an image with one flat colour, lets makeGrainTexture change it in place and
 * compares the result with the fill or with a second image. Most comparisons go through the stored
 * bytes.
 */
#include "ui/GrainTexture.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::makeGrainTexture;

juce::Image filled (juce::Image::PixelFormat format, juce::Colour colour, int width = 80, int height = 12)
{
    // The image is created without being cleared, so the fill below must cover all of it before
    // anything reads it.
    juce::Image image (format, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

// Raw bytes, so that alpha and premultiplied channels are compared as stored.
std::vector<juce::uint8> bytesOf (const juce::Image& image)
{
    // Lines may be padded in memory. Copying only width times pixel stride from each keeps the
    // padding out, as its content says nothing about the image.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> bytes;
    for (int y = 0; y < image.getHeight(); ++y)
        bytes.insert (bytes.end(), pixels.getLinePointer (y), pixels.getLinePointer (y) + image.getWidth() * pixels.pixelStride);
    return bytes;
}

TEST (GrainTexture, SameImageGetsTheSameGrain)
{
    auto first = filled (juce::Image::RGB, juce::Colour (0xffe1e3e7));
    // A juce::Image shares its pixels when it is assigned, so without a real copy both calls would
    // put their grain on the same image.
    auto second = first.createCopy();
    makeGrainTexture (first, 0, first.getHeight(), 1.0f, 0.008f, 0.004f);
    makeGrainTexture (second, 0, second.getHeight(), 1.0f, 0.008f, 0.004f);
    EXPECT_EQ (bytesOf (first), bytesOf (second));
    // Without this a function that did nothing would pass, since two untouched images are equal
    // too.
    EXPECT_NE (bytesOf (first), bytesOf (filled (juce::Image::RGB, juce::Colour (0xffe1e3e7))));
}

TEST (GrainTexture, StaysWithinFivePercent)
{
    // Amounts far beyond the header's saturate the factor at its limits.
    const struct
    {
        juce::uint8 level, lowest, highest;
    } cases[] = {
        { 255, 242, 255 }, // 255 × 0.95 = 242.25; above 255 is clipped
        { 200, 190, 210 },
        { 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto image = filled (juce::Image::RGB, juce::Colour (c.level, c.level, c.level));
        makeGrainTexture (image, 0, image.getHeight(), 1.0f, 1.0f, 1.0f);
        const auto bytes = bytesOf (image);
        // The limits are met exactly, so some byte must reach each end: 200 × 0.95 = 190 and 200 ×
        // 1.05 = 210. Black stays 0 because the grain multiplies and does not add.
        EXPECT_EQ (*std::min_element (bytes.begin(), bytes.end()), c.lowest) << int (c.level);
        EXPECT_EQ (*std::max_element (bytes.begin(), bytes.end()), c.highest) << int (c.level);
    }
}

TEST (GrainTexture, LeavesAlphaAlone)
{
    auto image = filled (juce::Image::ARGB, juce::Colour (0x80808080));
    makeGrainTexture (image, 0, image.getHeight(), 2.0f, 0.5f, 0.5f);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int changed = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0x80);
            changed += image.getPixelAt (x, y).getRed() != 0x80 ? 1 : 0;
        }
    EXPECT_GT (changed, 0);
}

TEST (GrainTexture, OnlyTheGivenRowsChange)
{
    const auto original = filled (juce::Image::RGB, juce::Colour (0xffa0a0a0));
    const int width = original.getWidth(), height = original.getHeight();
    const auto rowOf = [width] (const std::vector<juce::uint8>& bytes, int y)
    {
        // Three bytes for each RGB pixel; bytesOf has already dropped the padding, so rows follow
        // each other directly.
        return std::vector<juce::uint8> (bytes.begin() + y * width * 3, bytes.begin() + (y + 1) * width * 3);
    };

    auto middle = original.createCopy();
    makeGrainTexture (middle, 3, 6, 1.0f, 0.3f, 0.3f);
    const auto before = bytesOf (original), after = bytesOf (middle);
    // Works both ways: rows 3, 4 and 5 must differ and all others must be equal. The end row 6 is
    // not part of the range.
    for (int y = 0; y < height; ++y)
        EXPECT_EQ (rowOf (after, y) == rowOf (before, y), y < 3 || y >= 6) << "row " << y;

    // Rows beyond the image are clamped away: the same as asking for exactly its rows.
    auto beyond = original.createCopy(), exact = original.createCopy();
    makeGrainTexture (beyond, 0, height + 10, 1.0f, 0.3f, 0.3f);
    makeGrainTexture (exact, 0, height, 1.0f, 0.3f, 0.3f);
    EXPECT_EQ (bytesOf (beyond), bytesOf (exact));

    // No rows, and an image without colour channels, change nothing.
    auto none = original.createCopy();
    makeGrainTexture (none, 5, 5, 1.0f, 0.3f, 0.3f);
    // A range that ends before it starts counts as empty, like 5 to 5 above.
    makeGrainTexture (none, 8, 2, 1.0f, 0.3f, 0.3f);
    EXPECT_EQ (bytesOf (none), before);

    auto mask = filled (juce::Image::SingleChannel, juce::Colour (0x80ffffff));
    const auto maskBefore = bytesOf (mask);
    makeGrainTexture (mask, 0, mask.getHeight(), 1.0f, 0.3f, 0.3f);
    EXPECT_EQ (bytesOf (mask), maskBefore);
}
} // namespace

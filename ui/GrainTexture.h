#pragma once

#include <juce_graphics/juce_graphics.h>

namespace trelka::plugin
{
// Adds a fine, fixed grain to rows firstRow .. endRow - 1 of the image: a smooth horizontal
// structure (about 60 pixels long at scale 1) plus pixel noise. Each colour channel is scaled by
// a factor within 0.95 .. 1.05; alpha is left alone. The same image, rows and scale always get
// the same grain.
void makeGrainTexture (juce::Image& image, int firstRow, int endRow, float scale, float structureAmount,
                       float noiseAmount);
} // namespace trelka::plugin

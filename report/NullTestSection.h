#pragma once

#include "engine/NullTest.h"
#include "engine/ProgramAnalysis.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// The residual's file: the program file's name up to its last "." with every character but
// a-z, A-Z, 0-9, "-", "_" and "." dropped, then "_residual.wav" (take 1 (final).wav gives
// take1final_residual.wav).
juce::String residualFileName (const juce::String& programFileName);

// The long-term spectrum of A against that of the residual.
SectionChart nullTestChart (const trelka::ProgramAnalysis& analysis, const juce::String& nameA, const juce::String& nameB);

// Lag, gain applied to B and the residual's levels, one row.
SectionTable nullTestTable (const trelka::NullTest& result);

// The object under "null"; "notRun" says why a null test did not run (null when it ran).
juce::var nullTestToJson (const trelka::NullTest& result);
} // namespace trelka::plugin

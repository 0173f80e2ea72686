#pragma once

namespace trelka::plugin
{
// The x of the subtitle in the title band: the width of the title "TRELKA", rounded, plus 30.
int titleWidth();

// The x of the divider after the subtitle, where the header keys begin: titleWidth plus the
// rounded width of "ANALYZER" plus 16.
int headerWidth();

// The rounded width of the maker's name at the right end of the title band.
int makerWidth();

// The width of the status block's panel at the lower right of a view w pixels wide:
// w - 696, kept within 410 .. 560.
int panelWidth (int w);
} // namespace trelka::plugin

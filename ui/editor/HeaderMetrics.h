#pragma once

namespace trelka::plugin
{
// The x of the subtitle in the title band: the width of the title "TRELKA", rounded, plus 30.
int titleWidth();

// The x of the divider after the subtitle, where the header keys begin: titleWidth plus the
// rounded width of "ANALYZER" plus 16.
int headerWidth();
} // namespace trelka::plugin

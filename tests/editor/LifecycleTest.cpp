// Opening and closing the editor again and again: each editor opens the twins, and closing it
// stops every measurement and leaves the live analyser unfed. Run under the address sanitizer
// this also shows that nothing is used after it is gone and nothing leaks.

#include "tests/editor/EditorBench.h"

namespace
{
using trelka::test::EditorBench;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;

using Lifecycle = EditorBench;

TEST_F (Lifecycle, TwentyEditorsComeAndGoWithoutATrace)
{
    load (0, "gain:0");
    setSettingValue ("live", 1.0f);
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE (cycle);
        openEditor (cycle % 3, 1.0f);
        // The twin measures while the editor is open...
        ASSERT_TRUE (pumpUntil ([&] { return processor->getTwin (0).getResult() != nullptr; }, 20000));
        // ...and the header would feed the live analyser on the LIVE tab.
        processor->setLiveAnalysisShown (true);
        view().setSetting ("level", cycle % 2 == 0 ? -20.0f : -18.0f); // a measurement is under way as it closes

        editor.reset();
        EXPECT_FALSE (processor->getLiveAnalyser().active.load());
        EXPECT_FALSE (processor->areTwinsOpen());
        pumpFor (2000);
        EXPECT_EQ (processor->getTwin (0).getResult(), nullptr); // nothing published after the close
    }
}
} // namespace

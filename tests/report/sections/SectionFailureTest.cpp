/*
 * Runs each section in the table twice against a B that stops partway, once through a cancel flag
 * and once by throwing. The exception has to come out of the section's write method, and the
 * section's key must be absent from the results. A has no hook and no job, so the interruption
 * comes from B alone.
 */
#include "SectionBench.h"

#include "tests/engine/TestDevices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

struct Section
{
    const char* key;
    std::function<void (ReportWriter&, trelka::Device&, trelka::Device*)> write;
};

// Each lambda fixes a section's own arguments so that all share one signature. The key must be
// exactly the one the section sets, or the final check passes without testing anything.
const Section sections[] = {
    { "response", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeResponse (a, b, -18.0, 1.0); } },
    { "harmonics", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeHarmonics (a, b, { -18.0, -6.0 }, 5, 1.0); } },
    { "sine", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeSineSpectrum (a, b, 997.0, -12.0); } },
    { "thd", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeThd (a, b, -12.0, 997.0); } },
    { "alias", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeAliasing (a, b, -6.0, 1.0); } },
    { "imd", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeIntermodulation (a, b, -6.0, 12000.0); } },
    { "dynamics", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeDynamics (a, b, 1000.0); } },
    { "scope", [] (ReportWriter& w, trelka::Device& a, trelka::Device* b) { w.writeScope (a, b, 100.0, { -18.0, -6.0, 0.0 }); } },
};

// A cancel, or any other failure of a plug-in, while B is measured leaves every section at once:
// it reaches the report thread, and the section's key is never set.
TEST (SectionFailure, CancelsAndErrorsLeaveTheSectionUnfinished)
{
    for (const auto& section : sections)
    {
        for (const auto cancel : { true, false })
        {
            SCOPED_TRACE (juce::String (section.key) + (cancel ? ", cancelled" : ", failed"));
            SectionBench bench;
            trelka::test::DelayDevice a (48000.0, 0, 0), b (48000.0, 0, 0);
            trelka::test::CancelFlag job;
            b.job = &job;
            b.afterBlock = [&job, cancel] (int blocks)
            {
                // Lets counts below 3 through, so B is already being measured when it stops.
                if (blocks < 3)
                    return;
                if (! cancel)
                    throw std::runtime_error ("the plug-in fell over");
                // Nothing is thrown here: the block ends normally, and the Cancelled expected
                // below has to come from code that looks at the job.
                job.cancelled = true;
            };

            // Stays "nothing" if the section returns normally, which then fails the comparison
            // with a readable value.
            auto caught = juce::String ("nothing");
            // Captured by hand instead of through bench.write, because the exception must be
            // caught before the capture is ended.
            testing::internal::CaptureStdout();
            try
            {
                section.write (bench.writer, a, &b);
            }
            catch (const trelka::Cancelled&)
            {
                caught = "cancelled";
            }
            catch (const std::exception& e)
            {
                caught = e.what();
            }
            testing::internal::GetCapturedStdout();

            EXPECT_EQ (caught, cancel ? "cancelled" : "the plug-in fell over");
            // Asks for the property itself, as reading its value would not tell a missing key from
            // one set to void.
            EXPECT_FALSE (bench.writer.json->hasProperty (section.key));
        }
    }
}
} // namespace

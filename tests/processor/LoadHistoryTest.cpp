#include "processor/LoadHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using trelka::plugin::LoadHistory;

// Value i written i-th: what is read tells which values were kept, and in which order.
TEST (LoadHistory, KeepsTheNewestValuesOfOneInstanceOldestFirst)
{
    struct Case
    {
        int written;
        float first, last; // of what is read
        size_t count;
    };
    const Case cases[] = {
        { 0, 0.0f, 0.0f, 0 },
        { 3, 0.0f, 2.0f, 3 },
        { 1024, 0.0f, 1023.0f, 1024 },
        { 1500, 476.0f, 1499.0f, 1024 }, // the ring wrapped at 1024: 1500 - 1024 = 476 oldest
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written);
        LoadHistory history;
        for (int i = 0; i < c.written; ++i)
            history.add (7, static_cast<float> (i));
        const auto values = history.read (7);
        ASSERT_EQ (values.size(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ (values.front(), c.first);
        EXPECT_EQ (values.back(), c.last);
        for (size_t i = 1; i < values.size(); ++i)
            ASSERT_EQ (values[i], values[i - 1] + 1.0f) << i;
    }
}

// The history is one plug-in's: a value of another instance starts it afresh, and nobody reads
// one instance's values as another's.
TEST (LoadHistory, BelongsToOneInstance)
{
    LoadHistory history;
    for (int i = 0; i < 10; ++i)
        history.add (1, 50.0f);
    EXPECT_EQ (history.read (1).size(), 10u);
    EXPECT_TRUE (history.read (2).empty()); // the slot holds another instance now
    EXPECT_TRUE (history.read (0).empty()); // or none

    history.add (2, 20.0f);
    EXPECT_EQ (history.read (2), std::vector<float> { 20.0f });
    EXPECT_TRUE (history.read (1).empty());
}

// The audio thread writes while the message thread reads: every copy read is whole (a run of
// consecutive values, never a ring caught half written), and the writer never waits.
TEST (LoadHistory, AReaderAlwaysGetsAWholeCopyWhileTheAudioThreadWrites)
{
    LoadHistory history;
    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < 200000; ++i)
            history.add (3, static_cast<float> (i));
        done = true;
    });

    auto reads = 0;
    while (! done)
    {
        const auto values = history.read (3);
        for (size_t i = 1; i < values.size(); ++i)
            ASSERT_EQ (values[i], values[i - 1] + 1.0f) << "read " << reads << ", value " << i;
        ++reads;
    }
    writer.join();
    history.add (3, 200000.0f); // nobody reads now: this one finds the lock free
    const auto last = history.read (3);
    ASSERT_EQ (last.size(), 1024u);
    EXPECT_EQ (last.back(), 200000.0f);
    std::cout << reads << " whole copies read while 200000 values were written\n";
}
} // namespace

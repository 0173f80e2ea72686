#pragma once

#include "engine/NullTest.h"
#include "engine/ProgramAnalysis.h"
#include "jobs/Twin.h"
#include "jobs/WorkerThread.h"

#include <memory>

namespace trelka::plugin
{
// Nulls slot B's render of the program material against slot A's on its own thread, "Trelka
// null": B is lined up and gain-matched on A, and what is left is analysed against A's render.
// The main view owns one and hands it the twins' program-material results.
class ProgramNull
{
public:
    // Published behind a shared pointer and never changed afterwards. Its identity is the pair
    // of twin result ids it was made from.
    struct Result
    {
        int idA = 0;
        int idB = 0;
        trelka::NullTest test;          // its residual audio emptied
        trelka::ProgramAnalysis program; // A's render against the residual, its spectrograms emptied

        // Whether it nulled exactly these two twin results.
        bool isOf (const Twin::Result& a, const Twin::Result& b) const noexcept { return idA == a.id && idB == b.id; }
    };

    ProgramNull();
    ~ProgramNull();

    // Message thread: twin A's and twin B's program-material results. The pair already stored
    // changes nothing; a pair whose ids were nulled last is not nulled again.
    void setInputs (std::shared_ptr<const Twin::Result> a, std::shared_ptr<const Twin::Result> b);

    // The last published result, empty before the first. Any thread.
    std::shared_ptr<const Result> getResult() const;

private:
    struct State;
    std::shared_ptr<State> state;

public:
    // The view may equally store a pair into inputA and inputB under lock and signal wake
    // itself: the same protocol as setInputs. The thread publishes into result under lock.
    juce::CriticalSection& lock;
    std::shared_ptr<const Twin::Result>& inputA;
    std::shared_ptr<const Twin::Result>& inputB;
    std::shared_ptr<const Result>& result;

    // Wakes the thread when new inputs arrive.
    class Wake
    {
    public:
        explicit Wake (WorkerThread::State& s) : state (s) {}
        void signal() const noexcept { state.wake(); }

    private:
        WorkerThread::State& state;
    };
    const Wake wake;

private:
    WorkerThread thread;

    JUCE_DECLARE_NON_COPYABLE (ProgramNull)
};
} // namespace trelka::plugin

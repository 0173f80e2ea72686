/*
 * Subtracts one twin's program render from the other's on a worker thread and keeps the figures of
 * what remains. Inputs are stored under the lock and the thread is woken; its step copies the
 * pair, computes with the lock released, and publishes under the lock again. Pairs are told apart
 * by their result ids, so a wake without a new pair costs nothing.
 */
#include "jobs/ProgramNull.h"

#include "platform/ThreadContract.h"

namespace trelka::plugin
{
namespace
{
const juce::AudioBuffer<float>& outputOf (const Twin::Result& render)
{
    // Static, so the reference returned for a render without program output stays valid.
    static const juce::AudioBuffer<float> none;
    return render.programOutput != nullptr ? *render.programOutput : none;
}

std::shared_ptr<ProgramNull::Result> nullRenders (const Twin::Result& a, const Twin::Result& b)
{
    auto result = std::make_shared<ProgramNull::Result>();
    result->idA = a.id;
    result->idB = b.id;

    const auto& outputA = outputOf (a);
    result->test = trelka::nullTest (outputA, outputOf (b), a.sampleRate, true);

    auto& residual = result->test.residual;
    if (const auto n = residual.getNumSamples(); n > 0)
    {
        // The dry signal is A's render as it stands: the residual is lined up on A already.
        juce::AudioBuffer<float> dry (2, n);
        // A channel that A lacks, or has too few samples for, is analysed as silence: a mono
        // render leaves channel 1 clear.
        for (int c = 0; c < 2; ++c)
            if (c < outputA.getNumChannels() && outputA.getNumSamples() >= n)
                dry.copyFrom (c, 0, outputA, c, 0, n);
            else
                dry.clear (c, 0, n);

        result->program = trelka::analyseProgram (dry, residual, a.sampleRate);
        result->program.spectrogramIn = {};
        result->program.spectrogramOut = {};
    }
    // Emptied only now: `residual` refers to the result's own buffer, which the analysis above
    // reads.
    residual.setSize (0, 0);
    return result;
}
} // namespace

struct ProgramNull::State final : WorkerThread::State
{
    void step() override
    {
        std::shared_ptr<const Twin::Result> a, b;
        {
            const juce::ScopedLock sl (lock);
            if (inputA == nullptr || inputB == nullptr)
                return;
            const auto ids = std::pair { inputA->id, inputB->id };
            if ((result != nullptr && std::pair { result->idA, result->idB } == ids) || ids == failedIds)
                return;
            // These copies keep both renders alive while the lock is released, even if the inputs
            // are replaced meanwhile.
            a = inputA;
            b = inputB;
        }

        // Nothing leaves the thread: a pair that cannot be nulled (memory ran out, say) publishes
        // nothing and is not tried again until another pair arrives.
        std::shared_ptr<const Result> finished;
        try
        {
            finished = nullRenders (*a, *b);
        }
        catch (...)
        {
        }

        // If another pair arrived during the work, this result is still published; the next step
        // finds its ids differ from the inputs' and nulls again. A failure leaves the earlier
        // result in place.
        const juce::ScopedLock sl (lock);
        if (finished != nullptr)
            result = std::move (finished);
        else
            failedIds = { a->id, b->id };
    }

    juce::CriticalSection lock;
    std::shared_ptr<const Twin::Result> inputA, inputB;
    std::shared_ptr<const Result> result;
    std::pair<int, int> failedIds { -1, -1 };
};

// The references bind to members of the shared state, so `state` must be declared before them;
// `thread` is declared last, so all of them are set before it is constructed.
ProgramNull::ProgramNull()
    : state (std::make_shared<State>()),
      lock (state->lock),
      inputA (state->inputA),
      inputB (state->inputB),
      result (state->result),
      wake (*state),
      thread ("Trelka null", 500, 20000, state)
{
}

ProgramNull::~ProgramNull()
{
    thread.stop();
}

void ProgramNull::setInputs (std::shared_ptr<const Twin::Result> a, std::shared_ptr<const Twin::Result> b)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    {
        const juce::ScopedLock sl (state->lock);
        // Compares pointers, not ids; a pair with the same ids under new pointers is stored, and
        // the step turns it away.
        if (a == state->inputA && b == state->inputB)
            return;
        state->inputA = std::move (a);
        state->inputB = std::move (b);
    }
    state->wake();
}

std::shared_ptr<const ProgramNull::Result> ProgramNull::getResult() const
{
    const juce::ScopedLock sl (state->lock);
    return state->result;
}
} // namespace trelka::plugin

#pragma once

// The thread a function's comment names, checked where it is called. JUCE's own assertion is
// compiled out of the Release builds the tests run, so the project has its own: a call that
// breaks the contract ends the process with the function's place on standard error, while the
// contract is enforced. It is enforced in debug builds and from the moment a test program's main
// asks for it; the released program, like JUCE's own, goes on.
#define TRELKA_ASSERT_MESSAGE_THREAD trelka::checkMessageThread (__FILE__, __LINE__)

namespace trelka
{
// From now on, a broken thread contract ends the process. Any thread.
void enforceThreadContracts();

// Ends the process, when contracts are enforced and the calling thread is not JUCE's message
// thread (or no message thread exists). Use TRELKA_ASSERT_MESSAGE_THREAD.
void checkMessageThread (const char* file, int line);
} // namespace trelka

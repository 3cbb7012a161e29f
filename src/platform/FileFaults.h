#pragma once

#include <atomic>

namespace vexelto {

// The steps of WriteFileAtomically that a full, failing or read-only disk
// makes fail.
enum class FileStep { Write, Sync, Rename };

// For tests: while the object lives, the nth call (counting from 1) of step
// in WriteFileAtomically fails with error (ENOSPC, EIO, EDQUOT, EROFS …)
// without reaching the system; every other call goes through. One at a time;
// the writes it covers may run on any thread but must end before it does.
class ScopedFileFault {
public:
    ScopedFileFault(FileStep step, int nth, int error);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

    // Calls of the step seen so far, the failed one included.
    int calls() const { return m_calls.load(); }

private:
    friend int InjectedFileFault(FileStep step);

    const FileStep m_step;
    const int m_nth;
    const int m_error;
    std::atomic<int> m_calls{0};
};

// What the writer asks before each step: the error this call is to fail
// with, or 0. Without a ScopedFileFault it is one atomic load.
int InjectedFileFault(FileStep step);

} // namespace vexelto

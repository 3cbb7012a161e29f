#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace vexelto {

// The steps of the atomic writer (StagedFile, SyncFolder) that a full,
// failing or read-only disk makes fail. Write covers reserving the size too.
enum class FileStep { Write, Sync, Rename };

// For tests: while the object lives, the nth call (counting from 1) of step
// in the atomic writer fails with error (ENOSPC, EIO, EDQUOT, EROFS …)
// without reaching the system; every other call goes through. With
// pathEnding, only calls for a path (the one asked for, or the folder
// synced) that ends so are counted: files written on several threads at once
// make no fixed order. One at a time; the writes it covers may run on any
// thread but must end before it does.
// The second form races the writer instead: before the nth call, the action
// runs (on the writer's thread) and the call then goes through, as if
// another program had acted just then.
class ScopedFileFault {
public:
    // As nth: every call, for an action that slows the writer down.
    static constexpr int kEveryCall = 0;

    ScopedFileFault(FileStep step, int nth, int error, std::string pathEnding = {});
    ScopedFileFault(FileStep step, int nth, std::function<void()> action, std::string pathEnding = {});
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

    // Calls of the step seen so far, the failed one included.
    int calls() const { return m_calls.load(); }

private:
    friend int InjectedFileFault(FileStep step, const std::string& path);
    ScopedFileFault(FileStep step, int nth, int error, std::function<void()> action, std::string pathEnding);

    const FileStep m_step;
    const int m_nth;
    const int m_error;
    const std::function<void()> m_action;
    const std::string m_pathEnding;
    std::atomic<int> m_calls{0};
};

// What the writer asks before each step for path: the error this call is to
// fail with, or 0. Without a ScopedFileFault it is one atomic load.
int InjectedFileFault(FileStep step, const std::string& path);

} // namespace vexelto

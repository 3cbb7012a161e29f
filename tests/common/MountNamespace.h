#pragma once

#include <QString>

// Bind mounts and small memory file systems for a test, in a mount namespace
// of its own, so that nothing outside the test sees them.
//
//     RUN_REST_IN_PRIVATE_MOUNT_NAMESPACE();
//     ... the test, which may now mount (ScopedMount) ...
//
// Outside, the current test runs again in a new process under
// `unshare --mount` and its failures become this test's; where a namespace
// cannot be had, `skipped` says why. Inside, `inside` is true.
struct MountNamespaceRun {
    bool inside = false;
    QString skipped;
};
MountNamespaceRun RunInPrivateMountNamespace();

// In the test's own process: skips with the reason, or returns once the run
// inside has been reported. Inside the namespace: goes on.
#define RUN_REST_IN_PRIVATE_MOUNT_NAMESPACE()                                   \
    do {                                                                        \
        const MountNamespaceRun namespaceRun = RunInPrivateMountNamespace();   \
        if (!namespaceRun.inside) {                                             \
            if (!namespaceRun.skipped.isEmpty())                                \
                GTEST_SKIP() << namespaceRun.skipped.toStdString();             \
            return;                                                             \
        }                                                                       \
    } while (false)

// A mount for the object's lifetime (unmounted before the folders it lies in
// are removed, so that their removal cannot reach through it).
class ScopedMount {
public:
    // A bind mount of source on target.
    ScopedMount(const QString& source, const QString& target);
    // A memory file system of `kib` KiB on target.
    ScopedMount(const QString& target, int kib);
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    // Empty when mounted, else why not.
    const QString& error() const { return error_; }

private:
    QByteArray target_;
    QString error_;
};

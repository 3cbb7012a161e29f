/*
 * Re-runs the current GoogleTest test in a child process started under unshare with a private
 * mount namespace, and mounts bind or tmpfs file systems that go away with their object. The
 * parent marks the child through an environment variable, so inside the child the same call
 * returns at once and the test body continues there. The parent reads the child's merged output to
 * tell a run, a skip and a failure apart. ScopedMount keeps its target only while mounted, and its
 * destructor detaches that target.
 */
#include "MountNamespace.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Set only in the child's environment; that it is set at all, not its value, marks the process as
// the one inside.
const char* const kInsideVariable = "VEXELTO_IN_MOUNT_NAMESPACE";

QString ThisExecutable()
{
    char path[4096];
    // readlink does not terminate the text, so the returned length bounds the conversion; a failed
    // read gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? QString::fromLocal8Bit(path, length) : QString();
}

} // namespace

MountNamespaceRun RunInPrivateMountNamespace()
{
    if (qEnvironmentVariableIsSet(kInsideVariable))
        return {true, {}};
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return {false, QStringLiteral("no unshare program (util-linux) for a mount namespace of its own")};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Private propagation keeps mounts made in the child from reaching the parent's namespace.
    QStringList args{"--mount", "--propagation", "private"};
    if (::geteuid() != 0)
        args << "--map-root-user";  // where unprivileged user namespaces are allowed
    // The filter runs only this test, so a passing child prints one RUN line and "1 test" passed.
    args << ThisExecutable()
         << QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kInsideVariable, "1");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unshare, args);
    process.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(process.readAll());
    // No RUN line means the test never started, so unshare's own words become the skip reason.
    if (!output.contains("[ RUN      ]"))
        return {false, "cannot make a mount namespace of its own here: " + output.trimmed()};
    if (output.contains("[  SKIPPED ]")) {
        // The reason is the text between GoogleTest's "Skipped" message and its SKIPPED line.
        const QString reason = output.section("Skipped", 1).section("[  SKIPPED ]", 0, 0).trimmed();
        return {false, "in a mount namespace of its own: " + reason};
    }
    // A failure inside becomes this test's failure, with the child's whole output attached.
    EXPECT_TRUE(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
                && output.contains("[  PASSED  ] 1 test"))
        << "in a mount namespace of its own:\n" << output.toStdString();
    // Not inside and no reason: the macro returns, since the work was done in the child.
    return {false, {}};
}

ScopedMount::ScopedMount(const QString& source, const QString& target) : target_(target.toLocal8Bit())
{
    if (::mount(source.toLocal8Bit().constData(), target_.constData(), nullptr, MS_BIND, nullptr) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        // Clearing the target makes the destructor skip the unmount for a mount that never
        // happened.
        target_.clear();
    }
}

ScopedMount::ScopedMount(const QString& target, int kib) : target_(target.toLocal8Bit())
{
    const QByteArray options = "size=" + QByteArray::number(kib) + "k";
    if (::mount("vexelto-test", target_.constData(), "tmpfs", 0, options.constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        target_.clear();
    }
}

ScopedMount::~ScopedMount()
{
    // MNT_DETACH unmounts lazily, so a file still open below the target does not make the unmount
    // fail.
    if (!target_.isEmpty())
        ::umount2(target_.constData(), MNT_DETACH);
}

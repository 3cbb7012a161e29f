#include "platform/Terminal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

constexpr char kChildVariable[] = "VEXELTO_INTERRUPT_CHILD";
std::atomic<int> g_interrupts{0};

// Runs as the child of the test below, on a console of its own: presses
// Ctrl-C twice.
TEST(InterruptGuard, ChildOnItsOwnConsole)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "only run by InterruptGuard.FirstInterruptIsReportedTheSecondEndsTheProgram";
    vexelto::InterruptGuard guard([] { ++g_interrupts; });
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_interrupts.load() == 0 && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(10);
    if (g_interrupts.load() != 1)
        ::ExitProcess(1);
    std::fputs("first interrupt reported\n", stdout);
    std::fflush(stdout);
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    QThread::sleep(60); // the program ends before this does
    ::ExitProcess(2);
}

// The first interrupt asks the run to stop between files; a second one must
// end the program even while a file takes long (a hung network folder).
// Ctrl-Break takes the same way through the handler; wine cannot send it.
TEST(InterruptGuard, FirstInterruptIsReportedTheSecondEndsTheProgram)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    // A console of its own, without a window, which no other program shares.
    child.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InterruptGuard.ChildOnItsOwnConsole"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_TRUE(child.readAllStandardOutput().contains("first interrupt reported"));
    // Ended by the system's own handler: Windows gives STATUS_CONTROL_C_EXIT, wine 0.
    const DWORD code = DWORD(child.exitCode());
    EXPECT_TRUE(code == STATUS_CONTROL_C_EXIT || code == 0) << code;
}

} // namespace

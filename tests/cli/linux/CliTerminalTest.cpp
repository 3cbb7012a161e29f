#include "platform/Terminal.h"
#include "common/TempDir.h"
#include "common/TestImages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

QByteArray SmallPng()
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return PngBytes(image);
}

struct TerminalOutcome {
    int exitCode = -1;
    QString out;      // stdout, a pipe
    QString terminal; // what the program wrote to its terminal (stdin and stderr)
};

// Runs the program with stdin and stderr on a pseudo terminal that already
// holds typed, as a user at a terminal would have it.
TerminalOutcome RunOnTerminal(const QStringList& args, const QByteArray& typed)
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    if (!typed.isEmpty())
        (void)!::write(master, typed.constData(), static_cast<size_t>(typed.size()));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C");
    env.remove("LC_ALL");
    env.remove("LANGUAGE");
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([slave] {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDERR_FILENO);
    });
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VEXELTO_CLI_PATH), args);
    const bool done = process.waitForFinished(60000);
    ::close(slave);
    QByteArray terminal;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char chunk[4096];
    for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;)
        terminal.append(chunk, n);
    ::close(master);
    if (!done)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(terminal)};
}

TEST(CliOnATerminal, AsksBeforeCreatingTheTargetAndShowsAProgressBar)
{
    TempDir src, out;
    src.write("a.png", SmallPng());
    src.write("b.png", SmallPng());
    const QString target = out.file("new");

    TerminalOutcome r = RunOnTerminal({src.path(), target}, "n\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.terminal.contains("BMP directory: \r\n " + target + " \r\ndoes not exist - Create? [y/N]"))
        << r.terminal.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    r = RunOnTerminal({src.path(), target}, "y\n");
    EXPECT_EQ(r.exitCode, 0) << r.terminal.toStdString();
    EXPECT_EQ(QDir(target).entryList({"*.bmp"}, QDir::Files, QDir::Name), (QStringList{"a.bmp", "b.bmp"}));
    EXPECT_TRUE(r.terminal.contains("Converting: [")) << r.terminal.toStdString();
    // The bar replaces the per-file lines; the summary still goes to stdout.
    EXPECT_EQ(r.out, "2 images converted!\n");
}

// The bar shows each file's name: escaped, so that the name cannot act on
// the terminal (here: set its title).
TEST(CliOnATerminal, TheProgressBarShowsNamesEscaped)
{
    TempDir src, out;
    src.write("\x1b]0;owned\x07.png", SmallPng());
    const TerminalOutcome r = RunOnTerminal({src.path(), out.path()}, {});
    EXPECT_EQ(r.exitCode, 0) << r.terminal.toStdString();
    EXPECT_TRUE(r.terminal.contains("\\033]0;owned\\007.png")) << r.terminal.toStdString();
    EXPECT_FALSE(r.terminal.contains("\x1b]") || r.terminal.contains(u'\x07')) << r.terminal.toStdString();
}

std::atomic<int> g_interrupts{0};

sighandler_t CurrentSigintHandler()
{
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
}

// The first interrupt asks the run to stop between files; a second one must
// end the program even while a file takes long (a hung network folder).
TEST(InterruptGuard, FirstInterruptIsReportedTheSecondEndsTheProgram)
{
    const sighandler_t before = std::signal(SIGINT, SIG_IGN);
    {
        vexelto::InterruptGuard guard([] { ++g_interrupts; });
        ASSERT_EQ(std::raise(SIGINT), 0);
        EXPECT_EQ(g_interrupts.load(), 1);
        EXPECT_EQ(CurrentSigintHandler(), SIG_DFL);
    }
    EXPECT_EQ(CurrentSigintHandler(), SIG_IGN); // the handler from before the guard is back
    std::signal(SIGINT, before);
}

} // namespace

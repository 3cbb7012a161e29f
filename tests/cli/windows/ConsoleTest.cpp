#include "common/TempDir.h"
#include "common/TestImages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>

namespace {

QByteArray SmallPng(int seed)
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(QColor(seed * 40 % 256, 90, 200));
    return PngBytes(image);
}

// A name that no ANSI code page holds all of.
const QString kWideName = QString::fromUtf8("Bilder\xC3\xA4 \xE5\x9B\xBE\xE7\x89\x87 \xF0\x9F\x98\x80");

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(20);
    }
    return true;
}

HANDLE OpenConsole(const wchar_t* name, bool inheritable = false)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, inheritable};
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                         OPEN_EXISTING, 0, nullptr);
}

std::wstring CommandLine(const QStringList& args)
{
    QString line = '"' + QDir::toNativeSeparators(QStringLiteral(VEXELTO_CLI_PATH)) + '"';
    for (const QString& arg : args)
        line += QStringLiteral(" \"") + arg + '"'; // no argument here holds a quote
    return line.toStdWString();
}

// A console without a window, as a user's console is to the programs on it.
// The test shares it with vexelto-cli to read the screen, type, and press
// Ctrl-C as the user would.
class TestConsole {
public:
    TestConsole()
    {
        // Wine makes a console without a window for a program started so; the
        // test takes it over from one that waits (a program still suspended
        // has no console yet), then blanks what that one wrote.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION holder{};
        std::wstring line = (QDir::toNativeSeparators(QDir(qEnvironmentVariable("SystemRoot")).filePath(
                                 "system32/cmd.exe"))
                             + " /c pause")
                                .toStdWString();
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                              &startup, &holder))
            return;
        ::FreeConsole();
        m_attached = WaitUntil([&] { return ::AttachConsole(holder.dwProcessId) != FALSE; });
        ::TerminateProcess(holder.hProcess, 0);
        ::CloseHandle(holder.hThread);
        ::CloseHandle(holder.hProcess);
        if (m_attached)
            clear();
    }

    ~TestConsole()
    {
        if (m_program.hProcess) {
            if (::WaitForSingleObject(m_program.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(m_program.hProcess, 99);
            ::CloseHandle(m_program.hProcess);
            ::CloseHandle(m_program.hThread);
        }
        if (m_attached)
            ::FreeConsole();
        ::SetConsoleCtrlHandler(nullptr, FALSE);
    }

    bool ready() const { return m_attached; }

    // vexelto-cli with its input and error on the console, and its output
    // there too or in outputFile.
    bool start(const QStringList& args, const QString& outputFile = {})
    {
        const HANDLE input = OpenConsole(L"CONIN$", true);
        const HANDLE error = OpenConsole(L"CONOUT$", true);
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        const HANDLE output = outputFile.isEmpty()
                                  ? OpenConsole(L"CONOUT$", true)
                                  : ::CreateFileW(QDir::toNativeSeparators(outputFile).toStdWString().c_str(),
                                                  GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                                  CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
        std::wstring line = CommandLine(args);
        const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                              &startup, &m_program);
        for (HANDLE handle : {input, output, error})
            ::CloseHandle(handle);
        return started;
    }

    // The screen's rows, blanks at their ends removed.
    QString screen() const
    {
        const HANDLE console = OpenConsole(L"CONOUT$");
        CONSOLE_SCREEN_BUFFER_INFO info{};
        QStringList rows;
        if (::GetConsoleScreenBufferInfo(console, &info)) {
            std::wstring row(std::size_t(info.dwSize.X), L' ');
            for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
                DWORD read = 0;
                ::ReadConsoleOutputCharacterW(console, row.data(), DWORD(row.size()), COORD{0, y}, &read);
                rows << QString::fromStdWString(row.substr(0, read)).trimmed();
            }
        }
        ::CloseHandle(console);
        return rows.join('\n');
    }

    bool waitForScreen(const QString& text) const
    {
        return WaitUntil([&] { return screen().contains(text); });
    }

    // Keys as typed, each pressed and released.
    void type(const QString& text) const
    {
        const HANDLE input = OpenConsole(L"CONIN$");
        for (const QChar c : text) {
            INPUT_RECORD keys[2]{};
            for (int i = 0; i < 2; ++i) {
                keys[i].EventType = KEY_EVENT;
                keys[i].Event.KeyEvent.bKeyDown = i == 0;
                keys[i].Event.KeyEvent.wRepeatCount = 1;
                keys[i].Event.KeyEvent.wVirtualKeyCode = c == '\r' ? VK_RETURN : 0;
                keys[i].Event.KeyEvent.uChar.UnicodeChar = c.unicode();
            }
            DWORD written = 0;
            ::WriteConsoleInputW(input, keys, 2, &written);
        }
        ::CloseHandle(input);
    }

    // Ctrl-C reaches every program on the console; the test ignores it.
    void pressCtrlC() const
    {
        ::SetConsoleCtrlHandler(nullptr, TRUE);
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }

    std::optional<DWORD> waitForExit() const
    {
        if (!m_program.hProcess || ::WaitForSingleObject(m_program.hProcess, 60000) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        ::GetExitCodeProcess(m_program.hProcess, &code);
        return code;
    }

private:
    void clear() const
    {
        const HANDLE console = OpenConsole(L"CONOUT$");
        CONSOLE_SCREEN_BUFFER_INFO info{};
        DWORD written = 0;
        if (::GetConsoleScreenBufferInfo(console, &info))
            ::FillConsoleOutputCharacterW(console, L' ', DWORD(info.dwSize.X) * DWORD(info.dwSize.Y), COORD{0, 0},
                                          &written);
        ::SetConsoleCursorPosition(console, COORD{0, 0});
        ::CloseHandle(console);
    }

    bool m_attached = false;
    PROCESS_INFORMATION m_program{};
};

QStringList Bmps(const QString& folder)
{
    return QDir(folder).entryList({"*.bmp"}, QDir::Files, QDir::Name);
}

// Paths typed in any script reach the program whole (it reads the command
// line the system keeps in UTF-16), and a pipe gets the names as UTF-8 with
// the same line ends as on Linux.
TEST(WindowsCli, WideNamesReachTheProgramAndAPipeGetsUtf8)
{
    TempDir root;
    const QString src = root.mkdir(kWideName);
    root.write(kWideName + "/a.png", SmallPng(1));
    const QString out = root.file(kWideName + " out");
    QProcess process;
    process.start(QStringLiteral(VEXELTO_CLI_PATH), {"--yes", src, out});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray output = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(Bmps(out), QStringList{"a.bmp"});
    EXPECT_TRUE(output.contains(kWideName.toUtf8())) << output.toStdString();
    EXPECT_TRUE(output.endsWith('\n'));
    EXPECT_FALSE(output.contains('\r')) << output.toStdString();
}

// On a console: the question names the folder in its own letters, the
// answer typed there is read, and the result line shows the file's name.
TEST(WindowsCli, AConsoleShowsWideNamesAndTakesTheAnswer)
{
    TestConsole console;
    if (!console.ready())
        GTEST_SKIP() << "no console without a window to be had here";
    TempDir root;
    const QString src = root.mkdir(kWideName);
    root.write(kWideName + "/a.png", SmallPng(1));
    const QString target = root.file(kWideName + " out");
    ASSERT_TRUE(console.start({src, target}));
    ASSERT_TRUE(console.waitForScreen("Create? [y/N]")) << console.screen().toStdString();
    EXPECT_TRUE(console.screen().contains(kWideName + " out")) << console.screen().toStdString();
    console.type("y\r");
    EXPECT_EQ(console.waitForExit(), 0u) << console.screen().toStdString();
    EXPECT_EQ(Bmps(target), QStringList{"a.bmp"});
    EXPECT_TRUE(console.screen().contains("Converted: ")) << console.screen().toStdString();
    EXPECT_TRUE(console.screen().contains(kWideName)) << console.screen().toStdString();
}

// Ctrl-C while the bar runs: the run stops between files, every file
// reported as written is whole, nothing else is left in the folder, and the
// program ends with 130.
TEST(WindowsCli, CtrlCOnTheConsoleStopsTheRunCleanly)
{
    TestConsole console;
    if (!console.ready())
        GTEST_SKIP() << "no console without a window to be had here";
    TempDir src, out, records;
    constexpr int total = 400;
    for (int i = 0; i < total; ++i)
        src.write(QStringLiteral("f%1.png").arg(i, 4, 10, QLatin1Char('0')), SmallPng(i));
    const QString recordFile = records.file("records");
    ASSERT_TRUE(console.start({"-0", "-j", "1", src.path(), out.path()}, recordFile));
    // Once the bar is drawn and a file is written, as a user would press it.
    ASSERT_TRUE(console.waitForScreen("Converting: [")) << console.screen().toStdString();
    const auto recordFields = [&] { return ReadFileBytes(recordFile).split('\0'); };
    ASSERT_TRUE(WaitUntil([&] { return recordFields().contains("converted"); }));
    console.pressCtrlC();
    EXPECT_EQ(console.waitForExit(), 130u) << console.screen().toStdString();

    const QStringList bmps = Bmps(out.path());
    EXPECT_LT(bmps.size(), total);
    EXPECT_EQ(recordFields().count("converted"), bmps.size());
    for (const QString& bmp : bmps) // 54 header bytes, three rows of 9 bytes padded to 12
        EXPECT_EQ(QFileInfo(out.file(bmp)).size(), 90) << bmp.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              bmps);
    EXPECT_TRUE(console.screen().contains(
        QStringLiteral("vexelto-cli: interrupted: %1 images were not converted").arg(total - bmps.size())))
        << console.screen().toStdString();
}

} // namespace

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cstring>
#include <vector>

#include <windows.h>
#include <shellapi.h>

namespace {

// What Explorer and the task bar show for the programs.
TEST(ProgramIcon, BothProgramsCarryTheIcon)
{
    std::vector<const char*> programs{VEXELTO_CLI_FILE};
#ifdef VEXELTO_APP_FILE // while the window program links on Linux only
    programs.push_back(VEXELTO_APP_FILE);
#endif
    for (const char* program : programs) {
        const std::wstring file = QDir::toNativeSeparators(QString::fromUtf8(program)).toStdWString();
        HICON large = nullptr;
        EXPECT_EQ(::ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0), 1u) << program;
        ASSERT_EQ(::ExtractIconExW(file.c_str(), 0, &large, nullptr, 1), 1u) << program;
        ICONINFO info{};
        EXPECT_TRUE(::GetIconInfo(large, &info)) << program;
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(large);
    }
}

// The subsystem a program's header names: whether Windows opens a console
// beside it.
WORD SubsystemOf(const char* program)
{
    QFile file(QString::fromUtf8(program));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.read(4096);
    IMAGE_DOS_HEADER dos{};
    if (bytes.size() < qsizetype(sizeof dos))
        return 0;
    std::memcpy(&dos, bytes.constData(), sizeof dos);
    IMAGE_NT_HEADERS64 nt{};
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 || bytes.size() < dos.e_lfanew + qsizetype(sizeof nt))
        return 0;
    std::memcpy(&nt, bytes.constData() + dos.e_lfanew, sizeof nt);
    return nt.Signature == IMAGE_NT_SIGNATURE ? nt.OptionalHeader.Subsystem : 0;
}

// The window program opens no console beside its window; the command-line
// program is one.
TEST(ProgramIcon, TheWindowProgramHasNoConsoleAndTheCommandLineProgramHas)
{
    EXPECT_EQ(SubsystemOf(VEXELTO_CLI_FILE), IMAGE_SUBSYSTEM_WINDOWS_CUI);
#ifdef VEXELTO_APP_FILE
    EXPECT_EQ(SubsystemOf(VEXELTO_APP_FILE), IMAGE_SUBSYSTEM_WINDOWS_GUI);
#endif
}

} // namespace

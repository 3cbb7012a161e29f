#include <gtest/gtest.h>

#include <QDir>
#include <QString>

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

} // namespace

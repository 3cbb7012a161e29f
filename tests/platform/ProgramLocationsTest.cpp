/*
 * InitProgramLocations is checked against a given executable path. ProgramDir must come back with
 * native separators and a trailing separator, ProgramName must be the file name without its last
 * extension, and the vendor folder must be cleared. Without an argument, the running executable is
 * used.
 */
#include "platform/ProgramLocations.h"

#include "common/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace vexelto;

namespace {

TEST(ProgramLocationsTest, ProgramDirAndNameComeFromTheExecutablePath)
{
    struct Case {
        const char* executable;
        const char* dir;
        const char* name;
    };
    const Case cases[] = {
#ifdef Q_OS_WIN
        {"C:\\Tools\\Vexelto.beta.exe", "C:\\Tools\\", "Vexelto.beta"},
        {"C:/Tools/vexelto.exe", "C:\\Tools\\", "vexelto"},
        {"D:\\vexelto.exe", "D:\\", "vexelto"},
        {"\\\\server\\share\\bin\\Vexelto.exe", "\\\\server\\share\\bin\\", "Vexelto"},
#else
        {"/opt/tools/Vexelto.beta.exe", "/opt/tools/", "Vexelto.beta"},
        {"/usr/bin/vexelto", "/usr/bin/", "vexelto"},
        {"/vexelto.exe", "/", "vexelto"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        // Set before each call, so the empty VendorFolder below shows that InitProgramLocations
        // cleared it.
        SetVendorFolder("Kestrelworks");
        InitProgramLocations(c.executable);
        EXPECT_EQ(ProgramDir(), QString(c.dir));
        EXPECT_EQ(ProgramName(), QString(c.name));
        EXPECT_EQ(VendorFolder(), QString());
    }
    // Restores the running executable's location for later tests.
    InitProgramLocations();
}

TEST(ProgramLocationsTest, TheRunningExecutableIsFound)
{
    InitProgramLocations();
    EXPECT_EQ(ProgramDir(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator());
    EXPECT_EQ(ProgramName(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

} // namespace

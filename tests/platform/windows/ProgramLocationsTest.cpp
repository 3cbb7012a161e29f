#include "platform/ProgramLocations.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>

using namespace vexelto;

namespace {

QString Environment(const char* name)
{
    return QDir::toNativeSeparators(qEnvironmentVariable(name));
}

// The shell's folders, which the system also announces in the environment.
TEST(ProgramLocationsTest, SpecialFoldersComeFromTheShell)
{
    const std::pair<int, const char*> folders[] = {
        {CSIDL_APPDATA, "APPDATA"},
        {CSIDL_LOCAL_APPDATA, "LOCALAPPDATA"},
        {CSIDL_PROFILE, "USERPROFILE"},
        {CSIDL_PROGRAM_FILES, "ProgramFiles"},
        {CSIDL_PROGRAM_FILES_COMMON, "CommonProgramFiles"},
    };
    for (const auto& [csidl, variable] : folders) {
        SCOPED_TRACE(variable);
        const QString path = SpecialFolderPath(csidl);
        ASSERT_FALSE(Environment(variable).isEmpty());
        EXPECT_EQ(path.compare(Environment(variable), Qt::CaseInsensitive), 0) << path.toStdString();
        EXPECT_FALSE(path.endsWith('\\'));
    }
    for (int csidl : {CSIDL_DESKTOP, CSIDL_PERSONAL}) {
        const QString path = SpecialFolderPath(csidl);
        EXPECT_TRUE(path.startsWith(SpecialFolderPath(CSIDL_PROFILE), Qt::CaseInsensitive)) << path.toStdString();
    }
    // 17 is "My Computer": a shell folder, but not one of the file system.
    for (int unknown : {-1, 17, 1000})
        EXPECT_EQ(SpecialFolderPath(unknown), QString()) << unknown;
}

// The settings folder: the vendor folder below the roaming application data.
class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { InitProgramLocations("C:\\Tools\\Vexelto.exe"); }
    void TearDown() override
    {
        QDir(appData + "\\" + vendor).removeRecursively();
        InitProgramLocations();
    }

    const QString appData = SpecialFolderPath(CSIDL_APPDATA);
    // A folder of this test's own, so that nothing of a user's is touched.
    const QString vendor = "Vexelto-test-" + QUuid::createUuid().toString(QUuid::Id128);
};

TEST_F(UserFoldersTest, TheSettingsFolderIsCreatedBelowTheApplicationData)
{
    QString appPath, docPath, programFilesPath;
    GetUserFolders(appPath, docPath, programFilesPath, false);
    EXPECT_EQ(appPath, appData + "\\"); // before the vendor folder is fixed
    // One "\\" at the end, whether the shell gave one or not.
    const auto withDelimiter = [](const QString& path) { return path.endsWith('\\') ? path : path + "\\"; };
    EXPECT_EQ(docPath, withDelimiter(SpecialFolderPath(CSIDL_PERSONAL)));
    EXPECT_EQ(programFilesPath, withDelimiter(SpecialFolderPath(CSIDL_PROGRAM_FILES)));

    SetVendorFolder(vendor);
    GetUserFolders(appPath, docPath, programFilesPath, false);
    EXPECT_EQ(appPath, appData + "\\" + vendor);
    EXPECT_FALSE(QFileInfo::exists(appPath));

    QString shortAppPath, shortDocPath;
    GetUserFolders(shortAppPath, shortDocPath);
    EXPECT_EQ(shortAppPath, appData + "\\" + vendor);
    EXPECT_TRUE(QFileInfo(shortAppPath).isDir());
    EXPECT_EQ(AppDataSubFolder(vendor + "\\Sub", true), appData + "\\" + vendor + "\\Sub");
    EXPECT_TRUE(QFileInfo(shortAppPath + "\\Sub").isDir());
}

TEST_F(UserFoldersTest, AFileInTheWayGivesTheProgramFolder)
{
    QFile blocker(appData + "\\" + vendor);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(AppDataSubFolder(vendor, true), QString("C:\\Tools\\"));
    EXPECT_TRUE(blocker.remove());
}

} // namespace

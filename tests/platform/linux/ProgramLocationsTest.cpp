/*
 * Checks how the Linux build places user and program folders. SpecialFolderPath turns CSIDL
 * constants into paths under the home and XDG folders, or an empty string for those it does not
 * know. AppDataSubFolder and GetUserFolders build on the application-data folder and may create
 * it. Each test runs with its own temporary HOME and XDG variables and a fixed program path.
 */
#include "platform/ProgramLocations.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace vexelto;

namespace {

// A home of its own, with XDG folders inside it, for each test.
class UserFoldersTest : public ::testing::Test {
protected:
    // The program path fixes the program-files folder to /opt and the fallback folder to the
    // program's own folder; TearDown calls it with no argument after each test.
    void SetUp() override { InitProgramLocations("/opt/vexelto/vexelto"); }
    void TearDown() override { InitProgramLocations(); }

    QString config() const { return home.file("cfg"); }

    TempDir home;
    // These members are declared after home, so home is built before its path is read for the
    // variables.
    ScopedEnv homeVar{"HOME", home.path().toLocal8Bit()};
    ScopedEnv configVar{"XDG_CONFIG_HOME", home.file("cfg").toLocal8Bit()};
    ScopedEnv dataVar{"XDG_DATA_HOME", home.file("data").toLocal8Bit()};
};

TEST_F(UserFoldersTest, SpecialFoldersFollowTheEnvironment)
{
    EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), config());
    EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), home.file("data"));
    EXPECT_EQ(SpecialFolderPath(CSIDL_PROFILE), home.path());
    EXPECT_EQ(SpecialFolderPath(CSIDL_PROGRAM_FILES), QString("/opt"));
    EXPECT_EQ(SpecialFolderPath(CSIDL_PROGRAM_FILES_COMMON), QString("/usr/share"));
    EXPECT_EQ(SpecialFolderPath(CSIDL_FAVORITES), QString());
    // Numbers with no mapping all give an empty string.
    for (int unknown : {-1, 1, 2, 35, 41, 1000})
        EXPECT_EQ(SpecialFolderPath(unknown), QString()) << unknown;
}

TEST_F(UserFoldersTest, UnsetOrRelativeXdgFoldersFallBackBelowHome)
{
    // An empty or relative value is ignored, and the folders fall back to .config and .local/share
    // below HOME.
    for (const char* value : {"", "relative/cfg"}) {
        SCOPED_TRACE(value);
        ScopedEnv config("XDG_CONFIG_HOME", value);
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), home.file(".config"));
        EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), home.file(".local/share"));
    }
    // A trailing slash in the variable is dropped.
    ScopedEnv trailing("XDG_CONFIG_HOME", (home.path() + "/cfg/").toLocal8Bit());
    EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), config());
}

TEST_F(UserFoldersTest, DocumentsAndDesktopComeFromTheUserDirs)
{
    home.mkdir("My Docs");
    home.mkdir("Desk");
    // user-dirs.dirs is read from the config folder, and $HOME in it is expanded.
    home.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n"
                                     "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), home.file("My Docs"));
    EXPECT_EQ(SpecialFolderPath(CSIDL_DESKTOP), home.file("Desk"));
}

TEST_F(UserFoldersTest, AppDataSubFolderIsCreatedWithItsParents)
{
    const QString expected = config() + "/Kestrelworks/Sub";
    // With create set, the missing cfg folder and both levels below it are made.
    EXPECT_EQ(AppDataSubFolder("Kestrelworks/Sub", true), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // Existing already: the same path, no error.
    EXPECT_EQ(AppDataSubFolder("Kestrelworks/Sub", true), expected);
}

TEST_F(UserFoldersTest, AppDataSubFolderWithoutCreateOnlyNamesTheFolder)
{
    // Without create the path is only named: neither the sub folder nor cfg itself is made.
    EXPECT_EQ(AppDataSubFolder("Kestrelworks", false), config() + "/Kestrelworks");
    EXPECT_FALSE(QFileInfo::exists(config() + "/Kestrelworks"));
    EXPECT_FALSE(QFileInfo::exists(config()));
}

TEST_F(UserFoldersTest, AFileInTheWayGivesTheProgramFolder)
{
    home.write("cfg/Kestrelworks", "not a folder");
    // When a file is in the way, the program's folder with a trailing slash comes back, and the
    // file is left as it was.
    EXPECT_EQ(AppDataSubFolder("Kestrelworks", true), QString("/opt/vexelto/"));
    EXPECT_TRUE(QFileInfo(config() + "/Kestrelworks").isFile());
}

TEST_F(UserFoldersTest, GetUserFoldersUsesTheVendorFolder)
{
    home.mkdir("Documents");
    QString appPath, docPath, programFilesPath;

    // Before the vendor folder is fixed: the application-data folder itself.
    GetUserFolders(appPath, docPath, programFilesPath, false);
    // Before a vendor folder is set, the application-data path ends in "/"; after it is set, the
    // path has no trailing slash.
    EXPECT_EQ(appPath, config() + "/");
    EXPECT_EQ(docPath, home.file("Documents") + "/");
    EXPECT_EQ(programFilesPath, QString("/opt/"));

    SetVendorFolder("Kestrelworks");
    GetUserFolders(appPath, docPath, programFilesPath, false);
    EXPECT_EQ(appPath, config() + "/Kestrelworks");
    // Passing false does not make the vendor folder.
    EXPECT_FALSE(QFileInfo::exists(appPath));

    QString shortAppPath, shortDocPath;
    // The two-argument form makes the vendor folder and gives the same documents path.
    GetUserFolders(shortAppPath, shortDocPath);
    EXPECT_EQ(shortAppPath, config() + "/Kestrelworks");
    EXPECT_TRUE(QFileInfo(shortAppPath).isDir());
    EXPECT_EQ(shortDocPath, docPath);
}

} // namespace

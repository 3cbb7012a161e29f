/*
 * Windows counterpart of the settings-file tests, with options written with "/" and paths with "\"
 * separators. The per-user file lies under the user's real application data, in a vendor folder
 * made for this run. TearDown restores the working folder and program location and deletes that
 * vendor folder. init() reruns InitTranslation with the given arguments and returns the settings
 * file it chose.
 */
#include "common/CatalogueFixture.h"

#include "localization/LanguageSelection.h"
#include "localization/Translation.h"
#include "platform/ProgramLocations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>

using namespace vexelto;

namespace {

struct PathCase {
    QStringList arguments;
    QString expected;
};

// A program installed in <tmp>\tools, run from <tmp>\work, with a vendor
// folder of the test's own below the user's real application data.
class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.mkdir("tools");
        dir.mkdir("work/sub");
        root = QDir::toNativeSeparators(QDir(dir.path()).canonicalPath());
        InitProgramLocations(root + "\\tools\\Vexelto.exe");
        previousDir = QDir::currentPath();
        QDir::setCurrent(root + "\\work");
    }
    void TearDown() override
    {
        QDir::setCurrent(previousDir);
        QDir(appData + "\\" + vendor).removeRecursively();
        InitProgramLocations();
        UseLanguage("zz");
    }
    QString init(const QStringList& arguments)
    {
        InitTranslation(vendor, "", {}, arguments);
        return LanguageSettingsFile();
    }

    TempDir dir;
    QString root;
    QString previousDir;
    const QString appData = SpecialFolderPath(CSIDL_APPDATA);
    // A fresh UUID in the name keeps the test from reading or deleting any existing vendor folder
    // under application data.
    const QString vendor = "Vexelto-test-" + QUuid::createUuid().toString(QUuid::Id128);
    LocaleFixture noCatalogueOnDisk;
};

TEST_F(Selection, SettingsFileFollowsTheOptions)
{
    const QString initial = appData + "\\" + vendor + "\\Vexelto.cfg";
    // %APPDATA% and %progpath% expand to application data and the program folder. As on Linux, a
    // relative -ini path starts from the working folder unless /portable is given.
    const PathCase cases[] = {
        {{}, initial},
        {{"/portable"}, root + "\\tools\\Vexelto.cfg"},
        {{"/ini:" + root + "\\conf\\my.ini", "/portable"}, root + "\\conf\\my.cfg"},
        {{"/ini:my.ini"}, initial},
        {{"/ini:sub\\my.ini"}, root + "\\work\\sub\\Vexelto.cfg"},
        {{"/portable", "/ini:sub\\my.ini"}, root + "\\tools\\sub\\my.cfg"},
        {{"/ini:%APPDATA%\\Other\\"}, appData + "\\Other\\Vexelto.cfg"},
        {{"/ini:%progpath%\\conf\\"}, root + "\\tools\\conf\\Vexelto.cfg"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(init(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(VendorFolder(), vendor);
    EXPECT_FALSE(QFileInfo::exists(appData + "\\" + vendor)); // nothing created
}

TEST_F(Selection, PortableModeReadsTheLanguageBesideTheProgram)
{
    dir.write("tools/Vexelto.cfg", "[Language]\r\nLangID=de\r\n");
    dir.write("tools/mine.cfg", "[Language]\r\nLangID=fr\r\n");
    // The per-user file has to be written outside dir, under application data, where TearDown
    // removes it.
    QDir().mkpath(appData + "\\" + vendor);
    QFile perUser(appData + "\\" + vendor + "\\Vexelto.cfg");
    ASSERT_TRUE(perUser.open(QIODevice::WriteOnly));
    perUser.write("[Language]\r\nLangID=it\r\n");
    perUser.close();

    init({});
    EXPECT_EQ(LanguageCode(), "it");
    init({"/portable"});
    EXPECT_EQ(LanguageCode(), "de");
    // "-P" with a bare ini name reads tools\mine.cfg, so here it acts like /portable.
    init({"-P", "-ini:mine.ini"});
    EXPECT_EQ(LanguageCode(), "fr");
}

} // namespace

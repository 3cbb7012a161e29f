/*
 * Tests how InitTranslation picks the language settings file and the language from command-line
 * options. SetUp places the program at a fake executable in <tmp>/tools, sends per-user
 * configuration to <tmp>/config and runs from <tmp>/work. TearDown restores the working folder and
 * the real program location. init() reruns InitTranslation on the same fixture and returns the
 * chosen file, so each test checks its cases one after another with a single SetUp.
 */
#include "common/CatalogueFixture.h"

#include "localization/LanguageSelection.h"
#include "localization/Translation.h"
#include "platform/ProgramLocations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace vexelto;

namespace {

struct PathCase {
    QStringList arguments;
    QString expected;
};

// A program installed in <tmp>/tools, settings below <tmp>/config, run from
// <tmp>/work.
class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.mkdir("tools");
        dir.mkdir("work/sub");
        // Canonical, so expected paths built from root match paths resolved from the working
        // folder even when the temporary folder lies under a link.
        root = QDir(dir.path()).canonicalPath();
        InitProgramLocations(root + "/tools/vexelto");
        previousDir = QDir::currentPath();
        QDir::setCurrent(root + "/work");
        // Cleared so that a vendor folder left by an earlier test cannot decide the result.
        SetVendorFolder(QString());
    }
    void TearDown() override
    {
        QDir::setCurrent(previousDir);
        InitProgramLocations();
        UseLanguage("zz");
    }
    QString init(const QStringList& arguments)
    {
        InitTranslation("Kestrelworks", "", {}, arguments);
        return LanguageSettingsFile();
    }

    TempDir dir;
    QString root;
    QString previousDir;
    // Declared after dir because its value is built from dir.path(), and members are initialized
    // in declaration order.
    ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8()};
    LocaleFixture noCatalogueOnDisk;
};

TEST_F(Selection, SettingsFileFollowsTheOptions)
{
    const QString initial = root + "/config/Kestrelworks/vexelto.cfg";
    // Without -portable, only the folder of an -ini path counts, and a bare name is ignored. With
    // -portable, in either order, relative paths start from the program folder and the ini's base
    // name replaces vexelto. For example, "-ini:sub/my.ini" gives <tmp>/work/sub/vexelto.cfg alone
    // but <tmp>/tools/sub/my.cfg with -portable.
    const PathCase cases[] = {
        {{}, initial},
        {{"-portable"}, root + "/tools/vexelto.cfg"},
        {{"-ini:" + root + "/conf/"}, root + "/conf/vexelto.cfg"},
        {{"-ini:" + root + "/conf/my.ini"}, root + "/conf/vexelto.cfg"},
        {{"-ini:" + root + "/conf/my.ini", "-portable"}, root + "/conf/my.cfg"},
        {{"-portable", "-ini:" + root + "/conf/my.ini"}, root + "/conf/my.cfg"},
        {{"-ini:" + root + "/conf"}, root + "/vexelto.cfg"},
        {{"-ini:my.ini"}, initial},
        {{"-ini:my.ini", "-portable"}, root + "/tools/my.cfg"},
        {{"-ini:sub/my.ini"}, root + "/work/sub/vexelto.cfg"},
        {{"-portable", "-ini:sub/my.ini"}, root + "/tools/sub/my.cfg"},
        {{"-ini:%appdata%/Other/"}, root + "/config/Other/vexelto.cfg"},
        {{"--ini", "../conf/x.ini"}, root + "/conf/vexelto.cfg"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(init(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(VendorFolder(), "Kestrelworks");
    EXPECT_FALSE(QFileInfo::exists(root + "/config/Kestrelworks")); // nothing created
}

TEST_F(Selection, AbsoluteVendorPathLeavesVendorFolderEmpty)
{
    InitTranslation(root + "/vendor", "lang.cfg", {}, {});
    EXPECT_EQ(LanguageSettingsFile(), root + "/vendor/lang.cfg");
    EXPECT_EQ(VendorFolder(), "");
}

TEST_F(Selection, CommandLineBeatsSettingsFile)
{
    dir.write("config/Kestrelworks/vexelto.cfg", "[Language]\nLangID=fr\n");
    // The section and key differ in letter case, there are spaces around "=", and the value is a
    // language name rather than a code, yet it is still read as "en".
    dir.write("conf/vexelto.cfg", "[language]\nlangid = english\n");

    init({});
    EXPECT_EQ(LanguageCode(), "fr");
    EXPECT_EQ(CurrentLanguage(), "fr");
    init({"/lang:de"});
    EXPECT_EQ(LanguageCode(), "de");
    init({"-ini:" + root + "/conf/"});
    EXPECT_EQ(LanguageCode(), "en");
    // An empty value is no choice: the file decides.
    init({"-lang:", "-ini:" + root + "/conf/"});
    EXPECT_EQ(LanguageCode(), "en");
}

TEST_F(Selection, DomainsAreRegisteredAndTheLanguageIsUsed)
{
    InitTranslation("Kestrelworks", "", {"formkit", "units"}, {"--lang=de"});
    EXPECT_EQ(CurrentLanguage(), "de");
    EXPECT_EQ(QCoreApplication::translate("BuiltIn", "Version"), "Vers.");
    EXPECT_EQ(QCoreApplication::translate("BuiltIn", "Warning"), "Warnung");
}

} // namespace

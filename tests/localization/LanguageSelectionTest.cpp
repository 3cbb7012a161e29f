/*
 * Checks the command-line rules that pick the language and the settings file: option names match
 * as prefixes in any case, values are taken from /, - and GNU spellings, Windows language ids map
 * to two-letter codes, and -ini and -portable move the settings file. Each test runs a table of
 * cases through one function and reports every mismatch together with the input that caused it.
 */
#include "common/QtPrinters.h"

#include "localization/LanguageSelection.h"

#include <gtest/gtest.h>

using namespace vexelto;

namespace {

// An empty argument counts as a prefix of every name. An argument longer than the name, or one
// that does not start it, does not match.
TEST(MatchOption, PrefixesInAnyCaseSelectTheOption)
{
    struct Case {
        const char* argument;
        bool matches;
    } cases[] = {{"p", true},          {"Port", true},      {"PORTABLE", true}, {"", true},
                 {"portables", false}, {"x", false},        {"ortable", false}};
    for (const Case& c : cases)
        EXPECT_EQ(MatchOption(c.argument, "portable"), c.matches) << c.argument;

    // MatchOptionValue needs a key, a colon and a value. On a match it cuts the argument down to
    // its value. Without a colon, or with a key that is not a prefix of the name, it returns
    // false, and a foreign key leaves the argument as it was.
    QString argument = "L:C:\\x:y";
    EXPECT_TRUE(MatchOptionValue(argument, "lang"));
    EXPECT_EQ(argument, "C:\\x:y"); // everything after the first colon
    argument = "lang";
    EXPECT_FALSE(MatchOptionValue(argument, "lang"));
    argument = "ini:x";
    EXPECT_FALSE(MatchOptionValue(argument, "lang"));
    EXPECT_EQ(argument, "ini:x");
}

struct OptionCase {
    QStringList arguments;
    QString code;
    QString settingPath;
    bool portable;
};

TEST(CommandLineOptions, RulesOfTheOptions)
{
    const QString program = "/opt/vexelto/";
    // The expected values show the rules. A code keeps only its first two letters (pt_BR gives pt,
    // german gives ge). A later option overrides an earlier one. An argument without a leading /
    // or - is no option, and nothing after -- is one either. /portable with a value is ignored.
    // Portable without -ini puts the program folder into settingPath.
    const OptionCase cases[] = {
        {{"/lang:de"}, "de", "", false},
        {{"/LANG:DE"}, "DE", "", false}, // key without regard to case, value kept
        {{"/lang:pt_BR"}, "pt", "", false},
        {{"/lang:german"}, "ge", "", false},
        {{"/lang:"}, "", "", false},
        {{"/l:fr"}, "fr", "", false},
        {{"/:fr"}, "fr", "", false}, // an empty key abbreviates "lang", tried first
        {{"/"}, "", program, true},  // an empty name abbreviates "portable"
        {{"-"}, "", program, true},
        {{"/lang"}, "", "", false},
        {{"/lang:de", "-lang:fr"}, "fr", "", false},
        {{"lang:de", "image.png"}, "", "", false},
        {{"/portable:yes"}, "", "", false},
        {{"/ini:a.ini", "/p"}, "", "a.ini", true},
        {{"/p", "/ini:a.ini"}, "", "a.ini", true},
        {{"/ini:a.ini", "/i:%x%/b.ini"}, "", "X/b.ini", false},
        // GNU spellings
        {{"--lang=de"}, "de", "", false},
        {{"--lang", "de"}, "de", "", false},
        {{"--ini=/etc/v/"}, "", "/etc/v/", false},
        {{"--portable"}, "", program, true},
        {{"--", "/lang:de"}, "", "", false},
        {{"--lang"}, "", "", false},
    };
    // Expands only %x%, which is enough to show that -ini values pass through the expander:
    // /i:%x%/b.ini gives X/b.ini.
    const auto expand = [](QString text) { return text.replace("%x%", "X"); };
    for (const OptionCase& c : cases) {
        const CommandLineOptions options = ParseCommandLineOptions(c.arguments, expand, program);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.code, c.code) << name;
        EXPECT_EQ(options.settingPath, c.settingPath) << name;
        EXPECT_EQ(options.portable, c.portable) << name;
    }
}

TEST(LanguageIds, TableAndPrimaryIds)
{
    // Windows primary language ids and the codes they map to; gaps such as 3, 4 or 13 have no
    // code.
    const std::pair<quint16, const char*> table[] = {
        {2, "bg"},  {5, "cs"},  {6, "da"},  {7, "de"},  {8, "el"},  {9, "en"},  {10, "es"},
        {11, "fi"}, {12, "fr"}, {14, "hu"}, {16, "it"}, {19, "nl"}, {20, "no"}, {21, "pl"},
        {22, "pt"}, {24, "ro"}, {25, "ru"}, {26, "hr"}, {27, "sk"}, {28, "sq"}, {29, "sv"},
        {31, "tr"}, {34, "uk"}, {36, "sl"}, {37, "et"}, {38, "lv"}, {39, "lt"}};
    for (const auto& [id, code] : table)
        EXPECT_EQ(LanguageIdToCode(id), code) << id;
    for (quint16 id : {0, 1, 3, 4, 13, 15, 17, 18, 40, 1023})
        EXPECT_EQ(LanguageIdToCode(id), "") << id;
    // Only the primary id (low 10 bits) counts: de-AT, en-GB.
    EXPECT_EQ(LanguageIdToCode(0x0c07), "de");
    // 0x0809 & 0x3ff = 9, which maps to en. 0x0411 has primary id 0x11 = 17, which is not in the
    // table, so it gives an empty code.
    EXPECT_EQ(LanguageIdToCode(0x0809), "en");
    EXPECT_EQ(LanguageIdToCode(0x0411), "");
}

TEST(SettingPaths, AbsolutePathRules)
{
    // Windows style counts a leading backslash, a UNC path and any drive letter as absolute, even
    // when no backslash follows the colon. A path starting with a forward slash does not count.
    for (const char* path : {"\\x", "\\\\server\\share", "C:\\x", "C:x", "a:b"})
        EXPECT_TRUE(IsAbsoluteSettingPath(path, PathStyle::Windows)) << path;
    for (const char* path : {"", "x", "sub\\x", "/x"})
        EXPECT_FALSE(IsAbsoluteSettingPath(path, PathStyle::Windows)) << path;
    EXPECT_TRUE(IsAbsoluteSettingPath("/etc/x", PathStyle::Posix));
    for (const char* path : {"", "x", "sub/x", "C:x"})
        EXPECT_FALSE(IsAbsoluteSettingPath(path, PathStyle::Posix)) << path;
}

struct PathCase {
    QStringList arguments;
    QString expected;
};

TEST(SettingPaths, WindowsExamples)
{
    const QString initial = "C:\\Users\\ann\\AppData\\Roaming\\Kestrelworks\\Vexelto.cfg";
    const SettingPathContext context{"C:\\Tools\\", "D:\\Work", PathStyle::Windows};
    // initial is where the file stays when no option moves it. An -ini folder keeps the name
    // Vexelto.cfg. The -ini file name is used only together with portable, in either order, and
    // gets the .cfg extension. A path without a trailing backslash loses its last part (E:\Conf
    // gives E:\). A relative path resolves against the working folder, or against the program
    // folder with portable, and .. is resolved.
    const PathCase cases[] = {
        {{}, initial},
        {{"/portable"}, "C:\\Tools\\Vexelto.cfg"},
        {{"/ini:E:\\Conf\\"}, "E:\\Conf\\Vexelto.cfg"},
        {{"/ini:E:\\Conf\\my.ini"}, "E:\\Conf\\Vexelto.cfg"},
        {{"/ini:E:\\Conf\\my.ini", "/portable"}, "E:\\Conf\\my.cfg"},
        {{"/portable", "/ini:E:\\Conf\\my.ini"}, "E:\\Conf\\my.cfg"},
        {{"/ini:E:\\Conf"}, "E:\\Vexelto.cfg"},
        {{"/ini:my.ini"}, initial},
        {{"/ini:my.ini", "/portable"}, "C:\\Tools\\my.cfg"},
        {{"/ini:sub\\my.ini"}, "D:\\Work\\sub\\Vexelto.cfg"},
        {{"/portable", "/ini:sub\\my.ini"}, "C:\\Tools\\sub\\my.cfg"},
        {{"/ini:%appdata%\\Other\\"}, "C:\\Users\\ann\\AppData\\Roaming\\Other\\Vexelto.cfg"},
        {{"/ini:..\\conf\\my.ini"}, "D:\\conf\\Vexelto.cfg"},
    };
    const auto expand = [](QString text) {
        return text.replace("%appdata%", "C:\\Users\\ann\\AppData\\Roaming");
    };
    for (const PathCase& c : cases) {
        const auto options = ParseCommandLineOptions(c.arguments, expand, context.programDir);
        // An empty settingPath means no option moved the file, so MovedSettingsFile is not called.
        const QString file = options.settingPath.isEmpty()
                                 ? initial
                                 : MovedSettingsFile(initial, options.settingPath,
                                                     options.portable, context);
        EXPECT_EQ(file, c.expected) << c.arguments.join(' ').toStdString();
    }
}

} // namespace

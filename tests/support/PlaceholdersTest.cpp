#include "support/Placeholders.h"

#include "common/TempDir.h"
#include "platform/ProgramLocations.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <QDir>

#include <QMap>
#include <QStringList>

using namespace vexelto;

namespace {

// Values as a Windows system would give them, and a record of every lookup.
struct FakeSystem {
    // Keys are lower case. Folder values lose one trailing backslash: "%progpath%a" gives
    // "C:\\Toolsa" and "C:\\" followed by "\\x" gives "C:\\x". The name "me\\" keeps its ending.
    // The entries for user and computer are never asked for.
    QMap<QString, QString> values = {
        {"%apppath%", "C:\\Users\\me\\AppData\\Roaming"},
        {"%appdata%", "C:\\Users\\me\\AppData\\Roaming\\"},
        {"%progfiles%", "C:\\"},
        {"%progpath%", "C:\\Tools\\"},
        {"%username%", "me\\"},
        {"%computername%", "PC"},
        {"%user%", "me"},
        {"%computer%", "PC"},
    };
    // Every name passed to the lookup, in call order.
    QStringList asked;

    PlaceholderValueFunction function()
    {
        return [this](const QString& name) {
            asked << name;
            return values.value(name);
        };
    }
    // Always the Windows style, so folder values lose a trailing backslash.
    QString expand(const QString& text) { return ExpandPlaceholders(text, function(), PathStyle::Windows); }
};

TEST(PlaceholdersTest, ReplacesInAnyLetterCase)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Unknown names such as "%temp%" and a lone "%" stay as text, "%%appdata%%" keeps its outer
    // percent signs, and "%user%" and "%computer%" expand to nothing.
    const Case cases[] = {
        {"", ""},
        {"C:\\plain\\path", "C:\\plain\\path"},
        {"%APPDATA%\\Tools\\", "C:\\Users\\me\\AppData\\Roaming\\Tools\\"},
        {"%AppData%\\Tools\\", "C:\\Users\\me\\AppData\\Roaming\\Tools\\"},
        {"%appdata%\\Tools\\", "C:\\Users\\me\\AppData\\Roaming\\Tools\\"},
        {"%progfiles%\\x", "C:\\x"},
        {"%progpath%a;%PROGPATH%b", "C:\\Toolsa;C:\\Toolsb"},
        {"%username%@%ComputerName%", "me\\@PC"},
        {"[%user%|%COMPUTER%]", "[|]"},
        {"%temp%\\100% %", "%temp%\\100% %"},
        {"%%appdata%%", "%C:\\Users\\me\\AppData\\Roaming%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeSystem system;
        EXPECT_EQ(system.expand(c.text), QString(c.expected));
    }
}

TEST(PlaceholdersTest, LooksUpOnlyThePlaceholdersThatOccurOnce)
{
    FakeSystem system;
    // Both spellings of progpath share one lookup, and user and computer expand without any
    // lookup.
    system.expand("%progpath%\\%PROGPATH%\\%user%\\%computer%");
    EXPECT_EQ(system.asked, QStringList{"%progpath%"});

    FakeSystem quiet;
    // Text without a placeholder asks for nothing.
    quiet.expand("");
    quiet.expand("C:\\nothing\\here");
    EXPECT_TRUE(quiet.asked.isEmpty());
}

TEST(PlaceholdersTest, LaterEntriesSearchWhatEarlierOnesInserted)
{
    FakeSystem system;
    // "%progpath%" comes before "%appdata%" in the tables, "%apppath%" before
    // "%progpath%"; no entry searches its own values again.
    system.values["%progpath%"] = "%appdata%|%apppath%|%progpath%";
    // The inserted "%appdata%" is expanded by a later entry. "%apppath%" and "%progpath%" belong
    // to entries already run, so they stay as text.
    EXPECT_EQ(system.expand("%progpath%"), QString("C:\\Users\\me\\AppData\\Roaming|%apppath%|%progpath%"));
}

TEST(PlaceholdersTest, PosixFolderValuesLoseOneTrailingSlash)
{
    // Returns "/" for every name but progpath.
    const auto valueOf = [](const QString& name) {
        return name == "%progpath%" ? QString("/opt/vexelto/") : QString("/");
    };
    EXPECT_EQ(ExpandPlaceholders("%progpath%/x", valueOf, PathStyle::Posix), QString("/opt/vexelto/x"));
    // A value of "/" loses its one slash, so "%profile%/x" becomes "/x" rather than "//x".
    EXPECT_EQ(ExpandPlaceholders("%profile%/x", valueOf, PathStyle::Posix), QString("/x"));
    // A name is no folder: it keeps what it ends with.
    EXPECT_EQ(ExpandPlaceholders("%username%", valueOf, PathStyle::Posix), QString("/"));
}

// Removes a variable for the lifetime of the object.
class ScopedUnset {
public:
    // Records whether the variable was set, and its value, before removing it. A variable that was
    // unset before stays unset after destruction.
    explicit ScopedUnset(const char* name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qunsetenv(name);
    }
    ~ScopedUnset()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
    }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// The real system's values, in a home of its own.
class SystemPlaceholdersTest : public ::testing::Test {
protected:
    void SetUp() override { InitProgramLocations("/opt/vexelto/vexelto"); }
    void TearDown() override { InitProgramLocations(); }

    // Declared before the ScopedEnv members that read its path, since members are constructed in
    // declaration order.
    TempDir home;
    ScopedEnv homeVar{"HOME", home.path().toLocal8Bit()};
    ScopedEnv configVar{"XDG_CONFIG_HOME", home.file("cfg/").toLocal8Bit()};
    ScopedEnv dataVar{"XDG_DATA_HOME", home.file("data").toLocal8Bit()};
    // The Windows folder variables are removed so the cases see them unset whatever the test
    // machine has.
    ScopedUnset noPublic{"PUBLIC"};
    ScopedUnset noAllUsers{"ALLUSERSPROFILE"};
    ScopedUnset noProgramW6432{"ProgramW6432"};
    ScopedUnset noCommonProgramW6432{"CommonProgramW6432"};
    ScopedUnset noProgramFilesX86{"ProgramFiles(x86)"};
    ScopedUnset noCommonProgramFilesX86{"CommonProgramFiles(x86)"};
};

TEST_F(SystemPlaceholdersTest, FoldersOfThisSystem)
{
#ifdef _WIN32
    GTEST_SKIP() << "Linux's stand-ins for the shell's folders; Windows' own are tested with ProgramLocations";
#endif
    const QString h = home.path();
    struct Case {
        QString text;
        QString expected;
    };
    // On Linux, APPDATA and apppath take XDG_CONFIG_HOME, localappdata takes XDG_DATA_HOME, and
    // profile takes HOME. Unset PUBLIC and ALLUSERSPROFILE stay as placeholder text in capitals,
    // and programdata reads ALLUSERSPROFILE. favorites gives "/", so "%favorites%/x" becomes "/x".
    const Case cases[] = {
        {"%APPDATA%/Tools/", h + "/cfg/Tools/"},
        {"%apppath%/Tools/", h + "/cfg/Tools/"},
        {"%localappdata%/x", h + "/data/x"},
        {"%profile%|%userprofile%", h + "|" + h},
        {"%progpath%/lang", "/opt/vexelto/lang"},
        {"%progfiles%|%programfiles%|%programfiles(x86)%", "/opt|/opt|/opt"},
        {"%commonprogramfiles%|%commonprogramfiles(x86)%", "/usr/share|/usr/share"},
        {"%favorites%/x", "/x"},
        {"%public%/x", "%PUBLIC%/x"},
        {"%allusersprofile%|%programdata%", "%ALLUSERSPROFILE%|%ALLUSERSPROFILE%"},
        {"%username%@%computername%", CurrentUserName() + "@" + CurrentComputerName()},
        {"%user%%computer%", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ExpandPlaceholders(c.text), c.expected);
    }
}

TEST_F(SystemPlaceholdersTest, EnvironmentVariablesThatAreSet)
{
    // Paths with the system's delimiters.
    const auto native = [](const char* path) { return QDir::toNativeSeparators(path); };
    // Set variables are used as given; the trailing delimiter of PUBLIC is dropped before "/x" is
    // joined.
    ScopedEnv pub("PUBLIC", native("/srv/public/").toLocal8Bit());
    ScopedEnv allUsers("ALLUSERSPROFILE", native("/srv/all").toLocal8Bit());
    ScopedEnv programs("ProgramW6432", native("/srv/programs").toLocal8Bit());
    EXPECT_EQ(ExpandPlaceholders(native("%PUBLIC%/x")), native("/srv/public/x"));
    EXPECT_EQ(ExpandPlaceholders("%programdata%"), native("/srv/all"));
    // "%progfiles%" is the shell's folder, "%programfiles%" the variable's.
    EXPECT_EQ(ExpandPlaceholders("%progfiles%|%programfiles%"), ProgramFilesFolder(0) + native("|/srv/programs"));
}

TEST_F(SystemPlaceholdersTest, ProgramFilesFolderByKind)
{
#ifndef _WIN32 // Linux's stand-ins for the shell's folders
    // Kinds 0 and 1 are the shell's program and common-program folders. Kinds 2 to 5 read the
    // named variable and fall back to kind 0 or 1, and kinds outside 0 to 5 give an empty string.
    EXPECT_EQ(ProgramFilesFolder(0), QString("/opt"));
    EXPECT_EQ(ProgramFilesFolder(1), QString("/usr/share"));
#endif
    // Unset or empty, a variable gives the shell's folder of its kind.
    const QString programs = ProgramFilesFolder(0);
    const QString common = ProgramFilesFolder(1);
    const struct {
        int kind;
        const char* variable;
        QString fallback;
    } variables[] = {
        {2, "ProgramFiles(x86)", programs},
        {3, "CommonProgramFiles(x86)", common},
        {4, "ProgramW6432", programs},
        {5, "CommonProgramW6432", common},
    };
    for (const auto& v : variables) {
        SCOPED_TRACE(v.variable);
        EXPECT_EQ(ProgramFilesFolder(v.kind), v.fallback);
        {
            // In its own block so this ScopedEnv ends before the next one is made for the same
            // variable.
            ScopedEnv empty(v.variable, "");
            EXPECT_EQ(ProgramFilesFolder(v.kind), v.fallback);
        }
        ScopedEnv set(v.variable, "/srv/x");
        EXPECT_EQ(ProgramFilesFolder(v.kind), QString("/srv/x"));
    }
    EXPECT_EQ(ProgramFilesFolder(-1), QString());
    EXPECT_EQ(ProgramFilesFolder(6), QString());
}

} // namespace

/*
 * Checks reading a version record from fixture executables, cutting the version to a count of
 * parts, and GetProgramVersionOf. That call fills the shared ProgramVersionInfo record and returns
 * a display name and a date in the default locale. filled() prefills every field so a test can see
 * what a read clears. datedCopy gives a copy a fixed modification time so the date text can be
 * compared. ScopedLocale and GermanBuiltIns change the locale and the built-in translation for one
 * scope.
 */
#include "support/VersionInfo.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

#include <climits>

using namespace vexelto;

namespace {

// A copy of an executable last changed on 2 January 2024, at noon local time.
QString datedCopy(const TempDir& dir, const QString& executable)
{
    // Copies the whole file into dir under the same name. A failure to open it or set its time is
    // recorded as a test failure, but the path is still returned.
    const QString copy = dir.write(QFileInfo(executable).fileName(), ReadFileBytes(executable));
    QFile f(copy);
    if (!f.open(QIODevice::ReadWrite)
        || !f.setFileTime(QDateTime(QDate(2024, 1, 2), QTime(12, 0)),
                          QFileDevice::FileModificationTime))
        ADD_FAILURE() << "cannot date " << copy.toStdString();
    return copy;
}

class ScopedLocale {
public:
    // m_old is default-constructed before the body runs, so it holds the previous default locale,
    // which the destructor restores.
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

class GermanBuiltIns : public QTranslator {
public:
    // Reports non-empty so that the translator is consulted. Only the built-in word "Version" is
    // translated; any other text gets an empty answer, which Qt treats as untranslated.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* text, const char*, int) const override
    {
        if (qstrcmp(context, "BuiltIn") == 0 && qstrcmp(text, "Version") == 0)
            return QStringLiteral("Vers.");
        return {};
    }
};

TFileVersionInfo filled()
{
    // Every field is non-empty, so a read that leaves or clears a field shows in the checks.
    return {"c", "d", "v", "i", "r", "m"};
}

} // namespace

TEST(VersionInfo, ReadsTheRecordBackFromTheFile)
{
    TFileVersionInfo info = filled();
    ASSERT_TRUE(ReadFileVersionInfo(VERSION_FIXTURE_FULL, info));
    EXPECT_EQ(info.Company, "Fixture Works");
    EXPECT_EQ(info.Description, QString::fromUtf8("Fixture with \"quotes\", C:\\dir\\0 and Grüße"));
    EXPECT_EQ(info.Version, "3.4.5.6");
    EXPECT_EQ(info.InternalName, "");  // left out of this record
    EXPECT_EQ(info.Copyright, "(c) 2024 Fixture Works");
    EXPECT_EQ(info.Comments, "fixture comment");
}

TEST(VersionInfo, OtherLanguageTableGivesEmptyFields)
{
    TFileVersionInfo info = filled();
    // A record whose string table is in another language still returns true, but every field comes
    // back empty.
    EXPECT_TRUE(ReadFileVersionInfo(VERSION_FIXTURE_OTHER_LANGUAGE, info));
    EXPECT_EQ(info.Company + info.Description + info.Version + info.InternalName
                  + info.Copyright + info.Comments,
              "");
}

TEST(VersionInfo, FilesWithoutAUsableRecordGiveFalseAndEmptyFields)
{
    TempDir dir;
    const QString files[] = {
        VERSION_FIXTURE_NO_TRANSLATION,  // no language to find the string table
        VERSION_FIXTURE_PLAIN,           // an executable without a record
        dir.file("missing"),
        dir.path(),
        dir.write("empty", ""),
        dir.write("text", "#!/bin/sh\necho hi\n"),
        dir.write("elf-header-only", QByteArray("\x7F" "ELF\x02\x01\x01", 7)),
    };
    for (const QString& file : files) {
        TFileVersionInfo info = filled();
        // Each failure also empties the prefilled fields.
        EXPECT_FALSE(ReadFileVersionInfo(file, info)) << file.toStdString();
        EXPECT_EQ(info.Version + info.Company + info.InternalName, "") << file.toStdString();
    }
}

TEST(VersionInfo, VersionTextCutsLikeAVersionNumber)
{
    struct Case {
        const char* version;
        int parts;
        const char* expected;
    };
    // A count below 1, even INT_MIN, keeps one part, and a count above the number of parts keeps
    // all four. A version with fewer parts than asked for, "2.1" with 3, gives only its first
    // part, and an empty version gives "Version ".
    const Case cases[] = {
        {"3.4.5.6", 3, "Version 3.4.5"}, {"3.4.5.6", 2, "Version 3.4"},
        {"3.4.5.6", 4, "Version 3.4.5.6"}, {"3.4.5.6", 9, "Version 3.4.5.6"},
        {"3.4.5.6", 1, "Version 3"},     {"3.4.5.6", 0, "Version 3"},
        {"3.4.5.6", INT_MIN, "Version 3"}, {"2.1", 3, "Version 2"},
        {"7", 1, "Version 7"},           {"", 3, "Version "},
    };
    for (const Case& c : cases) {
        // VersionText reads the shared record, so its Version is set before each call.
        ProgramVersionInfo().Version = c.version;
        EXPECT_EQ(VersionText(c.parts), c.expected) << c.version << " " << c.parts;
    }
}

TEST(VersionInfo, VersionWordIsABuiltInText)
{
    GermanBuiltIns german;
    QCoreApplication::installTranslator(&german);
    ProgramVersionInfo().Version = "3.4.5.6";
    const QString text = VersionText(3);
    // Removed before german goes out of scope, since the application keeps only a pointer to it.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(text, "Vers. 3.4.5");
}

TEST(VersionInfo, ProgramVersionFollowsTheWorkedExample)
{
    TempDir dir;
    const QString executable = datedCopy(dir, VERSION_FIXTURE_FULL);
    QString name;
    QString date;
    {
        ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
        GetProgramVersionOf(executable, "Sample Tool", "9.9.9.9", "(c) default", 3, name, date);
        EXPECT_EQ(name, "Sample Tool (Version 3.4.5)");
        EXPECT_EQ(date, "02.01.2024");
    }
    const TFileVersionInfo& info = ProgramVersionInfo();
    EXPECT_EQ(info.InternalName, "Sample Tool");
    EXPECT_EQ(info.Version, "3.4.5.6");
    EXPECT_EQ(info.Copyright, "(c) 2024 Fixture Works");  // the record's own
    EXPECT_EQ(info.Comments, "Version 3.4.5");            // overwritten

    ScopedLocale american(QLocale(QLocale::English, QLocale::UnitedStates));
    // US English prints month/day/year without leading zeros, and two parts cut the version to
    // 3.4.
    GetProgramVersionOf(executable, "Sample Tool", "9.9.9.9", "(c) default", 2, name, date);
    EXPECT_EQ(name, "Sample Tool (Version 3.4)");
    EXPECT_EQ(date, "1/2/2024");
}

TEST(VersionInfo, ProgramVersionFallsBackToTheDefaults)
{
    TempDir dir;
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    QString name;
    QString date;
    GetProgramVersionOf(datedCopy(dir, VERSION_FIXTURE_PLAIN), "Sample Tool", "1.2.3.4",
                        "(c) default", 3, name, date);
    EXPECT_EQ(name, "Sample Tool (Version 1.2.3)");
    EXPECT_EQ(date, "02.01.2024");
    EXPECT_EQ(ProgramVersionInfo().Copyright, "(c) default");

    // The running test program carries no record of its own.
    GetProgramVersion("Tester", "5.6.7.8", "(c) t", 3, name, date);
    EXPECT_EQ(name, "Tester (Version 5.6.7)");
    // The date comes from the running test program's own modification time, printed in the German
    // format still in force.
    EXPECT_EQ(date, QFileInfo(QCoreApplication::applicationFilePath())
                        .lastModified()
                        .date()
                        .toString("dd.MM.yyyy"));
}

#ifdef VEXELTO_VERSION
// Both programs carry their own record, with the build's version.
TEST(VersionInfo, TheProgramsCarryTheirRecords)
{
    const std::pair<const char*, const char*> programs[] = {
#ifdef VEXELTO_APP_FILE
        {VEXELTO_APP_FILE, "Vexelto"},
#endif
#ifdef VEXELTO_CLI_FILE
        {VEXELTO_CLI_FILE, "vexelto-cli"},
#endif
    };
    for (const auto& [file, name] : programs) {
        SCOPED_TRACE(file);
        TFileVersionInfo info;
        ASSERT_TRUE(ReadFileVersionInfo(file, info));
        EXPECT_EQ(info.InternalName, name);
        EXPECT_EQ(info.Version, QString(VEXELTO_VERSION ".0.0.0").section(u'.', 0, 3));
        EXPECT_FALSE(info.Company.isEmpty());
        EXPECT_FALSE(info.Copyright.isEmpty());
    }
}
#endif

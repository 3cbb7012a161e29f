/*
 * Tests TIniFile and the free WriteIni, EraseIniSection and FlushIniFile helpers on files made in
 * a TempDir. It covers how keys and values are read, how integers and booleans are parsed, the cut
 * at 2047 characters and when a section counts as present. Writes are compared byte for byte, so
 * untouched lines, line endings, encodings and damaged bytes must survive a save. Names that would
 * break the file raise IniNameError. A failed save raises IniWriteError, leaves the old file in
 * place and leaves no temporary file; ScopedFileFault injects disk errors at each step of the
 * save. The free helpers report the same failures by returning false.
 */
#include "support/IniFile.h"

#include "common/TempDir.h"
#include "platform/FileFaults.h"
#include "platform/SystemErrors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <cstring>

using namespace vexelto;

namespace {

// Shared sample with CRLF endings, a key before any section, padded and quoted values, a
// comment-only section and a comment inside [Config]. Several tests rewrite this text and compare
// bytes, so any change to it changes their expected output.
const QByteArray kSample = "; settings of the tool\r\n"
                           "orphan=before any section\r\n"
                           "[Config]\r\n"
                           "  Left = 120  \r\n"
                           "Quoted=\"  padded  \"\r\n"
                           "Single='x'\r\n"
                           "Empty=\r\n"
                           "Colour=0x1F\r\n"
                           "; a comment inside\r\n"
                           "\r\n"
                           "[Comments only]\r\n"
                           "; nothing here\r\n"
                           "[Source]\r\n"
                           "History0=C:\\Pics\r\n";

} // namespace

TEST(IniFile, ReadsWithProfileStringRules)
{
    TempDir dir;
    TIniFile ini(dir.write("s.ini", kSample));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Config", "Left", "120"},           // blanks around name and value dropped
        {"CONFIG", "left", "120"},           // names ignore letter case
        {"Config", "Quoted", "  padded  "},  // one pair of quotes removed, inside kept
        {"Config", "Single", "x"},
        {"Config", "Empty", ""},             // present but empty: not the default
        {"Source", "History0", "C:\\Pics"},  // backslashes are raw text
        {"Config", "Missing", "dflt"},
        {"Nowhere", "Left", "dflt"},
        {"", "orphan", "dflt"},              // keys before the first section belong nowhere
        {"Config", "; a comment inside", "dflt"},
    };
    // Every lookup passes "dflt" as its default, so a case that expects "dflt" shows the key was
    // not found. The comment line is not read as a key, and orphan cannot be reached through any
    // section name.
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, ReadsIntegersAndBooleans)
{
    TempDir dir;
    const QString path = dir.file("n.ini");
    struct Case {
        const char* text;
        int expected;
    };
    // Integers are read as decimal with an optional sign or as 0x hex. Trailing text, blanks, an
    // empty value or a value outside 32 bits gives the default -7. Hex is read as 32 unsigned
    // bits, so 0xFFFFFFFF gives -1, while decimal 2147483648 overflows int and falls back to the
    // default.
    const Case cases[] = {
        {"0x1F", 31},      {"0X1f", 31},  {"abc", -7},          {"0x", -7},
        {"42", 42},        {"-5", -5},    {"+6", 6},            {"12abc", -7},
        {"2147483647", 2147483647},       {"2147483648", -7},   {"-2147483648", -2147483647 - 1},
        {"0xFFFFFFFF", -1}, {"0x100000000", -7},               {"0x0x5", -7},
        {"", -7},          {"1 2", -7},
    };
    for (const Case& c : cases) {
        // The file is rewritten for each case and read through a new TIniFile.
        dir.write("n.ini", QByteArray("[N]\nv=") + c.text + "\n");
        EXPECT_EQ(TIniFile(path).ReadInteger("N", "v", -7), c.expected) << c.text;
    }
    EXPECT_EQ(TIniFile(path).ReadInteger("N", "absent", 9), 9);

    dir.write("n.ini", "[B]\nzero=0\ntwo=2\nneg=-1\njunk=yes\n");
    TIniFile ini(path);
    // Booleans: 0 is false and any other integer is true. Text that is not an integer gives the
    // default, so junk comes back as true or false depending on the default passed.
    EXPECT_FALSE(ini.ReadBool("B", "zero", true));
    EXPECT_TRUE(ini.ReadBool("B", "two", false));
    EXPECT_TRUE(ini.ReadBool("B", "neg", false));
    EXPECT_TRUE(ini.ReadBool("B", "junk", true));
    EXPECT_FALSE(ini.ReadBool("B", "junk", false));
    EXPECT_TRUE(ini.ReadBool("B", "absent", true));
}

TEST(IniFile, ReadStringIsCutAt2047Characters)
{
    TempDir dir;
    TIniFile ini(dir.write("long.ini", "[S]\nv=" + QByteArray(5000, 'a') + "\n"));
    // 5000 characters are stored and 2047 come back: the value is cut, not refused.
    EXPECT_EQ(ini.ReadString("S", "v"), QString(2047, u'a'));
}

TEST(IniFile, SectionExistsOnlyWithAKey)
{
    TempDir dir;
    TIniFile ini(dir.write("s.ini", kSample + "[Empty]\n"));
    EXPECT_TRUE(ini.SectionExists("config"));
    EXPECT_TRUE(ini.SectionExists("Source"));
    // A section that holds only comments, a header with no key after it, and a missing section all
    // count as absent. Section names are matched with letter case ignored.
    EXPECT_FALSE(ini.SectionExists("Comments only"));
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
}

TEST(IniFile, MissingFileReadsAsDefaults)
{
    TempDir dir;
    // The folder "absent" does not exist, so each read returns its default and no error is raised.
    TIniFile ini(dir.file("absent/none.ini"));
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("S", "k", 3), 3);
    EXPECT_FALSE(ini.SectionExists("S"));
    // A folder where the file should be cannot be read either.
    TIniFile folder(dir.mkdir("folder.ini"));
    EXPECT_EQ(folder.ReadString("S", "k", "d"), "d");
}

TEST(IniFile, WritesKeepUntouchedLinesExactly)
{
    TempDir dir;
    const QString path = dir.write("s.ini", kSample);
    TIniFile ini(path);
    ini.WriteString("config", "LEFT", "300");        // replaced in place, old spelling kept
    ini.WriteInteger("Config", "Depth", -6);          // new key after the section's last key
    ini.WriteBool("Source", "Flag", true);            // new key at the end of the file
    ini.WriteString("Dest", "History0", "/tmp/out");  // new section appended

    // Only the Left line changes, and its blanks are gone. Depth is placed after Colour but above
    // the comment and the blank line, so a section's trailing comment stays below its keys. The
    // added lines end in CRLF like the rest of this file.
    const QByteArray expected = "; settings of the tool\r\n"
                                "orphan=before any section\r\n"
                                "[Config]\r\n"
                                "Left=300\r\n"
                                "Quoted=\"  padded  \"\r\n"
                                "Single='x'\r\n"
                                "Empty=\r\n"
                                "Colour=0x1F\r\n"
                                "Depth=-6\r\n"
                                "; a comment inside\r\n"
                                "\r\n"
                                "[Comments only]\r\n"
                                "; nothing here\r\n"
                                "[Source]\r\n"
                                "History0=C:\\Pics\r\n"
                                "Flag=1\r\n"
                                "[Dest]\r\n"
                                "History0=/tmp/out\r\n";
    EXPECT_EQ(ReadFileBytes(path), expected);
    // Reads through the same object see the values just written.
    EXPECT_EQ(ini.ReadInteger("Config", "Depth", 0), -6);
    EXPECT_TRUE(ini.ReadBool("Source", "Flag", false));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.ini"});
}

TEST(IniFile, WriteStringsSavesASectionInOneGo)
{
    TempDir dir;
    const QString path = dir.write("w.ini", "[A]\nx=1\n[List]\nH0=old\nH9=stale\n[C]\nz=3\n");
    TIniFile ini(path);
    // "list" matches [List]. H0 is replaced, H9 is kept and H1 is added after the last key.
    ini.WriteStrings("list", {{"H0", "new"}, {"H1", "two"}});
    EXPECT_EQ(ReadFileBytes(path), "[A]\nx=1\n[List]\nH0=new\nH9=stale\nH1=two\n[C]\nz=3\n");
    // The true flag erases the section first, so its old keys go and it is written again at the
    // end of the file, after [C].
    ini.WriteStrings("List", {{"H0", "only"}}, true);
    EXPECT_EQ(ReadFileBytes(path), "[A]\nx=1\n[C]\nz=3\n[List]\nH0=only\n");
    // A missing folder raises the same IniWriteError as a single write does.
    EXPECT_THROW(TIniFile(dir.file("no/w.ini")).WriteStrings("S", {{"k", "v"}}), IniWriteError);
}

TEST(IniFile, CreatesAMissingFileInAnExistingFolder)
{
    TempDir dir;
    const QString path = dir.file("new.ini");
    TIniFile ini(path);
    ini.WriteString("Config", "Name", QString::fromUtf8("Jürgen ✓"));
    // A new file gets LF endings and UTF-8 text. Its folder must already exist.
    EXPECT_EQ(ReadFileBytes(path), QString::fromUtf8("[Config]\nName=Jürgen ✓\n").toUtf8());
    EXPECT_EQ(ini.ReadString("config", "name"), QString::fromUtf8("Jürgen ✓"));
}

TEST(IniFile, ValuesWithBlanksOrQuotesAtTheEndsRoundTrip)
{
    TempDir dir;
    const QString path = dir.file("r.ini");
    TIniFile ini(path);
    // Leading or trailing blanks and quotes would be trimmed or unquoted on read, so the writer
    // has to protect them. A lone quote and quotes in the middle of a value must also come back
    // unchanged.
    const QString values[] = {"plain value", "", "/folder with trailing blank ", "  lead",
                              "\"quoted\"", "'single'", "\"", "say \"hi\" now"};
    for (const QString& value : values) {
        ini.WriteString("S", "k", value);
        EXPECT_EQ(ini.ReadString("S", "k", "absent"), value) << value.toStdString();
    }
    ini.WriteString("S", "k", "plain value");
    // Each write replaced the same key, so the file holds a single line for it.
    EXPECT_EQ(ReadFileBytes(path), "[S]\nk=plain value\n");  // quoted only when needed
}

TEST(IniFile, LineBreaksInAValueCannotInjectKeys)
{
    TempDir dir;
    TIniFile ini(dir.file("x.ini"));
    ini.WriteString("S", "k", "a\n[Other]\r\nevil=1");
    EXPECT_FALSE(ini.SectionExists("Other"));
    // Line breaks become spaces on write, one for "\n" and two for "\r\n". No new line, section or
    // key appears.
    EXPECT_EQ(ini.ReadString("S", "k"), "a [Other]  evil=1");
    EXPECT_EQ(ini.ReadString("S", "evil", "none"), "none");
}

// Names come from the program, values from users: a name the file cannot hold
// is a mistake to report, not text to write.
TEST(IniFile, NamesTheFileCannotHoldAreRefused)
{
    TempDir dir;
    const QByteArray before = "[S]\nk=1\n";
    const QString path = dir.write("n.ini", before);
    TIniFile ini(path);
    const struct {
        const char* section;
        const char* key;
    } bad[] = {
        {"S", "a=b"}, {"S", "[T]"}, {"S", " [T"}, {"S", ";k"}, {"S", "#k"}, {"S", ""}, {"S", "  "},
        {"a]b", "k"},
    };
    // Each bad name goes through all three write paths. A key holding '=', a key starting with
    // '[', ';' or '#' (even after blanks), an empty or blank key, and a section holding ']' must
    // all raise IniNameError.
    for (const auto& name : bad) {
        EXPECT_THROW(ini.WriteString(name.section, name.key, "v"), IniNameError) << name.section << " " << name.key;
        EXPECT_THROW(ini.WriteStrings(name.section, {{name.key, "v"}}), IniNameError) << name.key;
        EXPECT_THROW(WriteIniString(path, name.section, name.key, "v"), IniNameError) << name.key;
    }
    // Each name is refused before anything is written, so the file keeps its exact bytes.
    EXPECT_EQ(ReadFileBytes(path), before);
    ini.WriteString("S", "a[b]", "c=d;e"); // brackets inside a key and any value are fine
    EXPECT_EQ(ini.ReadString("S", "a[b]"), "c=d;e");
}

TEST(IniFile, EraseSectionRemovesEveryCopyAndNothingElse)
{
    TempDir dir;
    // B appears twice, as [b] and as [B]. The comment above [b] stays with [A], while the comment
    // after x=1 is inside the erased section and goes with it.
    const QString path = dir.write("e.ini", "[A]\na=1\n; about B\n[b]\nx=1\n; in B\n[C]\nc=3\n[B]\ny=2\n");
    TIniFile ini(path);
    ini.EraseSection("B");
    EXPECT_EQ(ReadFileBytes(path), "[A]\na=1\n; about B\n[C]\nc=3\n");
    EXPECT_FALSE(ini.SectionExists("B"));
    ini.EraseSection("Nowhere");  // nothing to do is no error
    EXPECT_EQ(ReadFileBytes(path), "[A]\na=1\n; about B\n[C]\nc=3\n");
}

TEST(IniFile, UnwritableFileRaisesAndDirectWritesReturnFalse)
{
    TempDir dir;
    const std::pair<QString, QString> unwritable[] = {
        {dir.file("missing-folder/s.ini"), "No such file or directory"}, // folder is not created for the caller
        {dir.mkdir("folder.ini"), "Is a directory"},            // a folder stands where the file should be
        {dir.write("plain", "x") + "/s.ini", "Not a directory"}, // a file stands where the folder should be
    };
    for (const auto& [path, reason] : unwritable) {
        TIniFile ini(path);
        try {
            ini.WriteString("S", "k", "v");
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const IniWriteError& e) {
            // The message is "Unable to write to <path>: <reason>", and fileName gives the path
            // exactly as it was passed.
            EXPECT_EQ(QString::fromStdString(e.what()), "Unable to write to " + path + ": " + reason);
            EXPECT_EQ(e.fileName(), path);
        }
        EXPECT_THROW(ini.WriteInteger("S", "k", 1), IniWriteError);
        // The free functions report the same failure by returning false instead of throwing.
        EXPECT_FALSE(WriteIniString(path, "S", "k", "v"));
        EXPECT_FALSE(WriteIniInteger(path, "S", "k", 1));
        EXPECT_FALSE(WriteIniBool(path, "S", "k", true));
    }
    // Erasing from a file that cannot be read must not replace it.
    EXPECT_FALSE(EraseIniSection(dir.file("folder.ini"), "S"));
    // The folder still stands, because the erase failed before it touched anything.
    EXPECT_TRUE(QFileInfo(dir.file("folder.ini")).isDir());
}

// A full disk, a failing one, a quota or a file system remounted read-only,
// at each step of the save: the old file stays byte for byte and no
// temporary file is left.
TEST(IniFile, FailedSaveKeepsTheOldFileAndSaysWhy)
{
    // Three save steps times four errno values gives twelve runs, each in a fresh TempDir.
    for (const FileStep step : {FileStep::Write, FileStep::Sync, FileStep::Rename}) {
        for (const int error : {ENOSPC, EIO, EDQUOT, EROFS}) {
            SCOPED_TRACE(std::to_string(int(step)) + ": " + std::strerror(error));
            TempDir dir;
            const QString path = dir.write("s.ini", kSample);
            TIniFile ini(path);
            {
                // The fault lasts only for this block; after the block, writes go through again.
                const ScopedFileFault fault(step, 1, error);
                try {
                    ini.WriteString("Config", "Left", "300");
                    ADD_FAILURE() << "no error";
                } catch (const IniWriteError& e) {
                    // The reason is the strerror text in the local 8-bit encoding.
                    EXPECT_EQ(QString::fromStdString(e.what()),
                              "Unable to write to " + path + ": " + QString::fromLocal8Bit(std::strerror(error)));
                    EXPECT_EQ(e.fileName(), path);
                }
                EXPECT_EQ(ReadFileBytes(path), kSample);
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.ini"});
            }
            EXPECT_TRUE(WriteIniString(path, "Config", "Left", "400")); // the disk is back
            // The object made before the failure reads the value that the direct write stored
            // later.
            EXPECT_EQ(ini.ReadString("Config", "Left"), "400");
        }
    }
}

TEST(IniFile, DirectWritesReachTheFile)
{
    TempDir dir;
    const QString path = dir.file("d.ini");
    EXPECT_TRUE(WriteIniString(path, "Dlg", "Dir", "/home/ann"));
    EXPECT_TRUE(WriteIniInteger(path, "Dlg", "Width", -40));
    EXPECT_TRUE(WriteIniBool(path, "Dlg", "Files", false));
    EXPECT_TRUE(WriteIniBool(path, "Dlg", "Tree", true));
    EXPECT_TRUE(FlushIniFile(path));
    // The bytes show keys in the order they were written and booleans as 0 and 1.
    EXPECT_EQ(ReadFileBytes(path), "[Dlg]\nDir=/home/ann\nWidth=-40\nFiles=0\nTree=1\n");
    // Erasing the only section, named here in a different case, leaves no bytes behind.
    EXPECT_TRUE(EraseIniSection(path, "dlg"));
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(IniFile, ReadsUtf16WithByteOrderMarkAndWritesUtf8)
{
    TempDir dir;
    const QString text = QString::fromUtf8("[Language]\r\nLangID=de\r\nName=Größe 𝄞\r\n");
    // Files in either UTF-16 byte order with a byte-order mark can be read. The first write saves
    // the whole file as UTF-8 without a mark, keeping the CRLF endings and the character outside
    // the Basic Multilingual Plane.
    for (auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QString path = dir.write("u.ini", encoder(text));
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("language", "langid"), "de");
        EXPECT_EQ(ini.ReadString("Language", "Name"), QString::fromUtf8("Größe 𝄞"));
        ini.WriteString("Language", "LangID", "en");
        EXPECT_EQ(ReadFileBytes(path), QString::fromUtf8("[Language]\r\nLangID=en\r\nName=Größe 𝄞\r\n").toUtf8());
    }
    // Marks written more than once are still marks, not the start of the first line.
    QStringEncoder thrice(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const QString doubled = dir.write("d.ini", thrice(QString(2, QChar(0xFEFF)) + "[S]\r\nk=1\r\n"));
    TIniFile doubledIni(doubled);
    EXPECT_EQ(doubledIni.ReadString("S", "k"), "1");
    doubledIni.WriteString("S", "k", "2");
    // The rewritten file is UTF-8, and every mark is gone.
    EXPECT_EQ(ReadFileBytes(doubled), "[S]\r\nk=2\r\n");
    // A UTF-8 byte-order mark stays.
    const QString path = dir.write("b.ini", "\xEF\xBB\xBF[S]\nk=1\n");
    TIniFile(path).WriteString("S", "k", "2");
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF[S]\nk=2\n");
}

TEST(IniFile, DamagedFileReadsAndKeepsItsLinesOnTheNextSave)
{
    TempDir dir;
    QByteArray junk;
    // 512 bytes of binary noise in which any newline byte is replaced by zero, so the noise stays
    // on one line.
    for (int i = 0; i < 512; ++i)
        junk += char((i * 131 + 7) % 256 == '\n' ? 0 : (i * 131 + 7) % 256);
    // A value of 1 MiB: reads are cut to MaxValueLength, but a save must keep the whole line.
    const QByteArray longLine = "Long=" + QByteArray(1 << 20, 'L');
    const QByteArray original = "[Config]\n"
                                "Left=10\n"
                                + junk + "\n"
                                "left=99\n"          // duplicate key: the first wins
                                + longLine + "\n"
                                "Latin=M\xFCller\n"  // not UTF-8: read as Latin-1
                                "[config]\n"         // duplicate section: the first wins
                                "Top=5\n"
                                "[Other]\n"
                                "Keep=me";            // no final newline
    const QString path = dir.write("bad.ini", original);
    TIniFile ini(path);
    // Left=10 comes first, so it wins over left=99. Top is in the second [config] and is not seen.
    EXPECT_EQ(ini.ReadInteger("Config", "Left", 0), 10);
    EXPECT_EQ(ini.ReadInteger("Config", "Top", -1), -1);
    EXPECT_EQ(ini.ReadString("Config", "Long").size(), TIniFile::MaxValueLength);
    // The byte after M is not valid UTF-8, so the line is read as Latin-1.
    EXPECT_EQ(ini.ReadString("Config", "Latin"), QString::fromUtf8("Müller"));
    EXPECT_EQ(ini.ReadString("Other", "Keep"), "me");

    ini.WriteInteger("Config", "Left", 11);
    ini.WriteString("Other", "New", "v");
    const QByteArray expected = "[Config]\n"
                                "Left=11\n"
                                + junk + "\n"
                                "left=99\n"
                                + longLine + "\n"
                                "Latin=M\xFCller\n"
                                "[config]\n"
                                "Top=5\n"
                                "[Other]\n"
                                "Keep=me\n"
                                "New=v\n";
    // Only the Left line changed and New was added. The noise, the long line, the Latin-1 byte and
    // both duplicates are written back unchanged, and Keep=me gains a final newline.
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(IniFile, WritesThroughASymbolicLink)
{
#ifdef _WIN32
    GTEST_SKIP() << "QFile::link makes a shortcut on Windows; a symbolic link there takes a privilege";
#endif
    TempDir dir;
    const QString target = dir.write("real.ini", "[S]\nk=1\n");
    const QString link = dir.file("link.ini");
    // Fails the test if no link can be made here.
    ASSERT_TRUE(QFile::link(target, link));
    TIniFile(link).WriteString("S", "k", "2");
    // The save goes through the link to the target and leaves the link in place rather than
    // turning it into a plain file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFileBytes(target), "[S]\nk=2\n");
}

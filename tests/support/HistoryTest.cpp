/*
 * Tests history lists that are kept as numbered keys in one INI section, used both by file path
 * and through a TIniFile. A load replaces the list, skips keys that are missing or empty, and
 * stops at a given count. A save either keeps or erases the later keys and is capped by a limit.
 * AddToHistory moves an entry to the top or inserts it there.
 */
#include "support/History.h"

#include "support/IniFile.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vexelto;

namespace {

// Gives stem0 up to stem(n-1): numbered("/d", 3) is /d0, /d1, /d2.
QStringList numbered(const QString& stem, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << stem + QString::number(i);
    return list;
}

} // namespace

TEST(History, LoadClosesGapsAndStopsAtCount)
{
    TempDir dir;
    const QString path = dir.write("h.ini", "[Source]\nHistory0=/a\nHistory2=/c\nhistory3=/d\n"
                                            "History4=\nHistory5=/f\n"
                                            "[Mask]\nItem0=*.png\nItem1=x#y\n");
    QStringList list{"old"};
    // The section is found with letter case ignored, and history3 counts as History3. History1 is
    // missing and History4 is empty, so both are skipped, and "old" is replaced rather than kept.
    LoadHistory(path, "source", "", list, 8);
    EXPECT_EQ(list, (QStringList{"/a", "/c", "/d", "/f"}));
    // History1 is missing, so only two entries come back; no later key takes its place.
    LoadHistory(path, "Source", "", list, 3);  // History0..History2 only
    EXPECT_EQ(list, (QStringList{"/a", "/c"}));

    LoadHistory(TIniFile(path), "Mask", "Item", list, 5);
    EXPECT_EQ(list, (QStringList{"*.png", "x#y"}));
    // With the last flag set, '#' is read back as '"'.
    LoadHistory(TIniFile(path), "Mask", "Item", list, 5, true);
    EXPECT_EQ(list, (QStringList{"*.png", "x\"y"}));
}

TEST(History, LoadLeavesTheListAloneWithoutASection)
{
    TempDir dir;
    const QString path = dir.write("h.ini", "[Empty]\n; no keys\n[Other]\nHistory0=x\n");
    const QStringList before{"kept", "as is"};
    // Checked both for an absent file and for a section that is empty or missing.
    for (const QString& file : {path, dir.file("absent.ini")}) {
        for (const char* section : {"Empty", "Nowhere"}) {
            QStringList list = before;
            LoadHistory(file, section, "", list, 8);
            EXPECT_EQ(list, before) << section;
        }
    }
}

TEST(History, SaveWithoutEraseKeepsLaterKeys)
{
    TempDir dir;
    const QString path = dir.file("h.ini");
    SaveHistory(path, "Dest", "", false, numbered("/old", 8));
    // Without erase, History0 to History2 are rewritten and History3 to History7 stay.
    SaveHistory(path, "Dest", "", false, {"/new0", "", "/new2"});
    QStringList list;
    LoadHistory(path, "Dest", "", list, 8);
    // The empty entry was written as an empty value and is skipped on load.
    EXPECT_EQ(list, (QStringList{"/new0", "/new2", "/old3", "/old4", "/old5", "/old6", "/old7"}));
    EXPECT_TRUE(ReadFileBytes(path).contains("History1=\n"));

    // Erase drops the whole section before writing, so the old keys are gone.
    SaveHistory(path, "Dest", "", true, {"/only"});
    LoadHistory(path, "Dest", "", list, 8);
    EXPECT_EQ(list, QStringList{"/only"});
}

TEST(History, SaveWritesAtMostTheLimit)
{
    TempDir dir;
    const QString path = dir.file("h.ini");
    SaveHistory(path, "Files", "F", true, numbered("m", 60));
    QStringList list;
    LoadHistory(path, "Files", "F", list, 100);
    // Only the first HistorySaveLimit entries come back, although the load asks for up to 100.
    EXPECT_EQ(list, numbered("m", HistorySaveLimit));

    TIniFile ini(path);
    // The final 2 limits this save to History0 and History1.
    SaveHistory(ini, "Few", "", true, numbered("x", 5), 2);
    EXPECT_EQ(ini.ReadString("Few", "History1"), "x1");
    EXPECT_EQ(ini.ReadString("Few", "History2", "absent"), "absent");
}

TEST(History, QuoteExchangeRoundTrips)
{
    TempDir dir;
    const QString path = dir.file("q.ini");
    // The true after the list writes each '"' as '#' in the file.
    SaveHistory(path, "S", "", true, {"say \"hi\""}, true);
    EXPECT_TRUE(ReadFileBytes(path).contains("History0=say #hi#\n"));
    QStringList list;
    LoadHistory(path, "S", "", list, 8, true);
    EXPECT_EQ(list, QStringList{"say \"hi\""});
}

TEST(History, SaveRaisesWhenTheFileCannotBeWritten)
{
    TempDir dir;
    // The folder "no" does not exist, and SaveHistory raises an error instead of returning false.
    EXPECT_THROW(SaveHistory(dir.file("no/h.ini"), "S", "", true, {"x"}), IniWriteError);
}

TEST(History, AddToHistoryMovesOrInsertsOnTop)
{
    struct Case {
        const char* name;
        QStringList list;
        QString text;
        int maxCount;
        QStringList expected;
    };
    const QStringList eight = numbered("/d", 8);
    QStringList ninthAdded = eight.mid(0, 7);
    ninthAdded.prepend("/new");
    // When the list already holds more than the limit, each insertion drops only one entry. Ten
    // entries with a limit of eight become /new followed by /d0 to /d8, still ten.
    QStringList tenPlusOne = numbered("/d", 9);
    tenPlusOne.prepend("/new");
    const Case cases[] = {
        {"empty text", {"a"}, "", 8, {"a"}},
        {"into empty list", {}, "a", 8, {"a"}},
        {"ninth drops the oldest", eight, "/new", 8, ninthAdded},
        {"one dropped per insertion", numbered("/d", 10), "/new", 8, tenPlusOne},
        {"moves up keeping its case", {"/x", "C:\\Pics", "/y"}, "c:\\pics", 8, {"C:\\Pics", "/x", "/y"}},
        {"already on top", {"C:\\Pics", "/x"}, "C:\\PICS", 8, {"C:\\Pics", "/x"}},
        {"existing entry drops nothing", eight, "/D7", 8, {"/d7", "/d0", "/d1", "/d2", "/d3", "/d4", "/d5", "/d6"}},
        {"limit below one acts as one", {"a", "b"}, "c", 0, {"c", "a"}},
    };
    // Text is matched with letter case ignored. An existing entry moves to the top in its stored
    // spelling and nothing is dropped.
    for (const Case& c : cases) {
        QStringList list = c.list;
        AddToHistory(list, c.text, c.maxCount);
        EXPECT_EQ(list, c.expected) << c.name;
    }
}

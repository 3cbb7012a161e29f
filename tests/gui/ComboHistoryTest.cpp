/*
 * Checks how a combo box keeps a history of entries in an INI section. Loading caps the list at a
 * count. Adding puts an entry first and drops the oldest entry past the box's visible count.
 * Saving writes what the box holds. Entries that differ only in case count as one entry and keep
 * their stored spelling.
 */
#include "gui/ComboHistory.h"

#include "support/IniFile.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>

using namespace vexelto;

namespace {

QStringList items(const QComboBox& box)
{
    QStringList list;
    for (int i = 0; i < box.count(); ++i)
        list << box.itemText(i);
    return list;
}

QStringList numbered(const QString& stem, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << stem + QString::number(i);
    return list;
}

} // namespace

TEST(ComboHistory, ComboBoxHistoryUsesItsDropDownCount)
{
    TempDir dir;
    const QString path = dir.file("h.ini");
    // Ten entries, /d0 to /d9, more than any count loaded below.
    SaveHistory(path, "Source", "", true, numbered("/d", 10));

    QComboBox box;
    box.setEditable(true);
    box.setMaxVisibleItems(HistoryDropDownCount);
    LoadHistory(path, "Source", &box);
    EXPECT_EQ(items(box), numbered("/d", 8));
    LoadHistory(path, "Source", &box, 9);
    EXPECT_EQ(items(box), numbered("/d", 9));
    LoadHistory(path, "Nowhere", &box);  // no section: the box keeps its items
    EXPECT_EQ(items(box), numbered("/d", 9));

    LoadHistory(path, "Source", &box);
    // Index 7 is /d7, which the add below pushes out of the list, yet the box still shows it as
    // its text.
    box.setCurrentIndex(7);  // the oldest entry stands in the box
    AddToHistory(&box, "/new");
    QStringList expected = numbered("/d", 7);
    expected.prepend("/new");
    EXPECT_EQ(items(box), expected);
    EXPECT_EQ(box.currentText(), "/d7");

    box.setEditText("/typed");
    // Differs from the stored /d3 only in case, so /d3 moves to the front with its own spelling,
    // the count stays 8 and the typed text is left alone.
    AddToHistory(&box, "/D3");
    EXPECT_EQ(box.itemText(0), "/d3");
    EXPECT_EQ(box.count(), 8);
    EXPECT_EQ(box.currentText(), "/typed");

    SaveHistory(path, "Source", true, &box);
    QStringList saved;
    LoadHistory(path, "Source", "", saved, 50);
    EXPECT_EQ(saved, items(box));
}

TEST(ComboHistory, NonEditableBoxKeepsShowingItsEntry)
{
    QComboBox box;
    box.setMaxVisibleItems(3);
    box.addItems({"a", "b", "c"});
    box.setCurrentIndex(2);
    AddToHistory(&box, "C");
    EXPECT_EQ(items(box), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(box.currentText(), "c");
    AddToHistory(&box, "d");
    EXPECT_EQ(items(box), (QStringList{"d", "c", "a"}));
    EXPECT_EQ(box.currentText(), "c");
}

TEST(ComboHistory, SaveRaisesWhenTheFileCannotBeWritten)
{
    TempDir dir;
    QComboBox box;
    box.addItem("x");
    EXPECT_THROW(SaveHistory(dir.file("no/h.ini"), "S", true, &box), IniWriteError);
}

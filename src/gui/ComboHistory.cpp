/*
 * Connects combo boxes to the list-based history functions of support/History.h. Items are read
 * out with ComboItems, passed through LoadHistory or SaveHistory, and written back into the box.
 * AddToHistory keeps the newest text on top without changing what the box shows.
 */
#include "gui/ComboHistory.h"

#include "support/IniFile.h"

#include <QComboBox>

#include <algorithm>

namespace vexelto {
QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

void LoadHistory(const QString& fileName, const QString& section, QComboBox* box, int count,
                 bool replaceQuotes)
{
    // The box's current items are the starting list handed to the list-based LoadHistory. If the
    // ini file has no such section, the box is left untouched.
    QStringList items = ComboItems(box);
    const TIniFile ini(fileName);
    if (!ini.SectionExists(section))
        return;
    LoadHistory(ini, section, QString(), items,
                count == 0 ? box->maxVisibleItems() : count, replaceQuotes);
    box->clear();
    box->addItems(items);
}

void SaveHistory(const QString& fileName, const QString& section, bool erase,
                 const QComboBox* box, bool replaceQuotes)
{
    SaveHistory(fileName, section, QString(), erase, ComboItems(box), replaceQuotes);
}

void AddToHistory(QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        return;
    // Removing the current item would make the box show another entry.
    const QString shown = box->currentText();
    const int at = FindHistoryEntry(ComboItems(box), text);
    if (at < 0) {
        // Using max with 1 keeps at least one slot. A full box drops its last item to make room
        // for the new one.
        if (box->count() >= std::max(box->maxVisibleItems(), 1))
            box->removeItem(box->count() - 1);
        box->insertItem(0, text);
    } else if (at > 0) {
        const QString entry = box->itemText(at);
        const QVariant data = box->itemData(at);
        box->removeItem(at);
        box->insertItem(0, entry, data);
    }
    // Restores the text that was shown. A box that is not editable selects it again by exact,
    // case-sensitive match, or selects nothing (index -1) if it was removed.
    if (box->isEditable())
        box->setEditText(shown);
    else
        box->setCurrentIndex(box->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace vexelto

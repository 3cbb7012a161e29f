#include "support/History.h"

#include "support/IniFile.h"

#include <QComboBox>

#include <algorithm>

namespace vexelto {
namespace {

QString historyKey(const QString& keyPrefix, int index)
{
    return (keyPrefix.isEmpty() ? QStringLiteral("History") : keyPrefix) + QString::number(index);
}

QStringList boxItems(const QComboBox* box)
{
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Where `text` stands in the list, letter case ignored, or -1.
int findEntry(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

void LoadHistory(const TIniFile& ini, const QString& section, const QString& keyPrefix,
                 QStringList& list, int count, bool replaceQuotes)
{
    if (!ini.SectionExists(section))
        return;
    list.clear();
    for (int i = 0; i < count; ++i) {
        QString value = ini.ReadString(section, historyKey(keyPrefix, i));
        if (value.isEmpty())
            continue;
        if (replaceQuotes)
            value.replace(u'#', u'"');
        list << value;
    }
}

void LoadHistory(const QString& fileName, const QString& section, const QString& keyPrefix,
                 QStringList& list, int count, bool replaceQuotes)
{
    LoadHistory(TIniFile(fileName), section, keyPrefix, list, count, replaceQuotes);
}

void LoadHistory(const QString& fileName, const QString& section, QComboBox* box, int count,
                 bool replaceQuotes)
{
    QStringList items = boxItems(box);
    const TIniFile ini(fileName);
    if (!ini.SectionExists(section))
        return;
    LoadHistory(ini, section, QString(), items,
                count == 0 ? box->maxVisibleItems() : count, replaceQuotes);
    box->clear();
    box->addItems(items);
}

void SaveHistory(TIniFile& ini, const QString& section, const QString& keyPrefix, bool erase,
                 const QStringList& list, int maxCount, bool replaceQuotes)
{
    const int n = std::min<qsizetype>(std::max(maxCount, 0), list.size());
    QList<std::pair<QString, QString>> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString value = list.at(i);
        if (replaceQuotes)
            value.replace(u'"', u'#');
        values.emplace_back(historyKey(keyPrefix, i), value);
    }
    // One save for the whole list: never half of it on disk.
    ini.WriteStrings(section, values, erase);
}

void SaveHistory(const QString& fileName, const QString& section, const QString& keyPrefix,
                 bool erase, const QStringList& list, bool replaceQuotes)
{
    TIniFile ini(fileName);
    SaveHistory(ini, section, keyPrefix, erase, list, HistorySaveLimit, replaceQuotes);
}

void SaveHistory(const QString& fileName, const QString& section, bool erase,
                 const QComboBox* box, bool replaceQuotes)
{
    SaveHistory(fileName, section, QString(), erase, boxItems(box), replaceQuotes);
}

void AddToHistory(QStringList& list, const QString& text, int maxCount)
{
    if (text.isEmpty())
        return;
    const int at = findEntry(list, text);
    if (at < 0) {
        if (list.size() >= std::max(maxCount, 1))
            list.removeLast();
        list.prepend(text);
    } else if (at > 0) {
        list.move(at, 0);
    }
}

void AddToHistory(QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        return;
    // Removing the current item would make the box show another entry.
    const QString shown = box->currentText();
    const int at = findEntry(boxItems(box), text);
    if (at < 0) {
        if (box->count() >= std::max(box->maxVisibleItems(), 1))
            box->removeItem(box->count() - 1);
        box->insertItem(0, text);
    } else if (at > 0) {
        const QString entry = box->itemText(at);
        const QVariant data = box->itemData(at);
        box->removeItem(at);
        box->insertItem(0, entry, data);
    }
    if (box->isEditable())
        box->setEditText(shown);
    else
        box->setCurrentIndex(box->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace vexelto

/*
 * Keeps most-recently-used lists in memory and moves them to and from an INI section through
 * TIniFile. AddToHistory and FindHistoryEntry touch only the list. LoadHistory and SaveHistory map
 * list index i to key historyKey(prefix, i): loading reads each key with its own ReadString call,
 * while saving hands every key to a single WriteStrings call.
 */
#include "support/History.h"

#include "support/IniFile.h"

#include <algorithm>

namespace vexelto {
namespace {

QString historyKey(const QString& keyPrefix, int index)
{
    // For example, prefix "" and index 3 give "History3", and prefix "Find" and index 0 give
    // "Find0".
    return (keyPrefix.isEmpty() ? QStringLiteral("History") : keyPrefix) + QString::number(index);
}

} // namespace

int FindHistoryEntry(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i) {
        // The first match wins, so any later entries that differ only in case are never found.
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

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

void SaveHistory(TIniFile& ini, const QString& section, const QString& keyPrefix, bool erase,
                 const QStringList& list, int maxCount, bool replaceQuotes)
{
    // A negative maxCount writes nothing. maxCount 50 with a 3-entry list writes keys 0 to 2.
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

void AddToHistory(QStringList& list, const QString& text, int maxCount)
{
    if (text.isEmpty())
        return;
    const int at = FindHistoryEntry(list, text);
    if (at < 0) {
        // With maxCount 8 and 8 entries, the last one goes before the new one is prepended, so the
        // size stays 8. A list already longer than maxCount loses only one entry.
        if (list.size() >= std::max(maxCount, 1))
            list.removeLast();
        list.prepend(text);
    } else if (at > 0) {
        // Index 0 is already on top, so it needs no move.
        list.move(at, 0);
    }
}

} // namespace vexelto

#pragma once

#include <QString>
#include <QStringList>

namespace vexelto {

class TIniFile;

// Most-recently-used lists (entry 0 the most recent), kept in a section of an
// INI file as keyPrefix + index (0, 1, …); an empty prefix means "History".
// With replaceQuotes, '"' is stored as '#' and every '#' read back becomes '"'.

// Largest number of entries the file-name forms of SaveHistory write.
constexpr int HistorySaveLimit = 50;
// Drop-down count of the history boxes, which is also their history limit.
constexpr int HistoryDropDownCount = 8;

// Reads up to `count` entries, skipping empty ones (gaps close up). A section
// without keys leaves `list` exactly as it was.
void LoadHistory(const TIniFile& ini, const QString& section, const QString& keyPrefix,
                 QStringList& list, int count, bool replaceQuotes = false);
void LoadHistory(const QString& fileName, const QString& section, const QString& keyPrefix,
                 QStringList& list, int count, bool replaceQuotes = false);

// Writes the first entries of `list`, at most `maxCount`, empty ones too. With
// `erase` the section is deleted first; without it, keys beyond the ones
// written stay. Raises IniWriteError when the file cannot be written.
void SaveHistory(TIniFile& ini, const QString& section, const QString& keyPrefix, bool erase,
                 const QStringList& list, int maxCount, bool replaceQuotes = false);
void SaveHistory(const QString& fileName, const QString& section, const QString& keyPrefix,
                 bool erase, const QStringList& list, bool replaceQuotes = false);

// Puts `text` on top. An entry equal to it apart from letter case moves up
// and keeps its own spelling; a new one drops the last entry when the list
// already holds `maxCount` (at least 1) entries — one entry per call.
void AddToHistory(QStringList& list, const QString& text, int maxCount);

// Where `text` stands in the list, letter case ignored, or -1.
int FindHistoryEntry(const QStringList& list, const QString& text);

} // namespace vexelto

#pragma once

#include <QList>
#include <QString>

#include <utility>
#include <stdexcept>

namespace vexelto {

// Raised when a settings file cannot be written: "Unable to write to <path>",
// then the reason when the system gave one ("...: No space left on device").
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& fileName, const QString& reason = QString());
    const QString& fileName() const { return m_fileName; }
    const QString& reason() const { return m_reason; }

private:
    QString m_fileName;
    QString m_reason;
};

// Raised for a section or key name that the file cannot hold: a key that
// holds "=", is empty or begins with "[", ";" or "#", or a section name that
// holds "]". Names come from the program, so this is a mistake in it.
class IniNameError : public std::invalid_argument {
public:
    explicit IniNameError(const QString& name);
};

// An INI settings file with the rules of the Windows profile-string functions:
// section and key names match without regard to letter case, values are raw
// text (no escaping; blanks around them and one pair of surrounding quotes
// are dropped on read), the first of duplicate sections or keys wins, and
// lines the program does not touch survive a write byte for byte.
//
// Nothing is cached: every read looks at the file as it is now, and every
// write goes to the file at once through a temporary file in the same folder
// that is renamed over it, so a failed write never leaves a half-written file.
// A missing or unreadable file reads as the defaults. Files are written in
// UTF-8; UTF-16 files with a byte-order mark are read too.
class TIniFile {
public:
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return m_fileName; }

    // At most MaxValueLength characters; the default when the key is absent.
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Decimal, or hexadecimal after "0x"; the default when absent or no integer.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Any integer other than 0 is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool SectionExists(const QString& section) const;

    // Throw IniWriteError when the file cannot be written, IniNameError for a
    // name it cannot hold.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);
    // Several keys of one section in a single save, after erasing the
    // section first when asked: the file holds all of them or none.
    void WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values,
                      bool eraseFirst = false);

    // Writes go to the file at once, so there is nothing left to write here;
    // kept so that callers can mark the end of a series of writes.
    void UpdateFile() {}

    static constexpr int MaxValueLength = 2047;

private:
    QString m_fileName;
};

// Single writes straight to a file; false instead of an error when the file
// cannot be written.
bool WriteIniString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value);
bool WriteIniInteger(const QString& fileName, const QString& section, const QString& key,
                     int value);
bool WriteIniBool(const QString& fileName, const QString& section, const QString& key,
                  bool value);
bool EraseIniSection(const QString& fileName, const QString& section);
// Every write has already reached the file: true.
bool FlushIniFile(const QString& fileName);

} // namespace vexelto

#include "support/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/NativePath.h"

#include "support/BuiltInText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace vexelto {
namespace {

// One line of the file as it was read, with its own line ending, so that
// lines nobody touches are written back exactly.
struct Line {
    QByteArray text;
    QByteArray ending;
};

struct IniText {
    bool unreadable = false; // exists but cannot be read: never overwrite it
    QString whyUnreadable;
    bool utf8Bom = false;
    QByteArray eol = "\n";
    std::vector<Line> lines;
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QByteArray name;
    QByteArray value;
};

// Names and values are UTF-8; a line that is not valid UTF-8 is taken as
// Latin-1 so that older 8-bit files still give readable text.
QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool sameName(const QByteArray& raw, const QString& name)
{
    return decode(raw).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

Parsed parse(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
        return {};
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        return {Kind::Section, text.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}};
    }
    const qsizetype eq = text.indexOf('=');
    if (eq <= 0)
        return {};
    const QByteArray name = text.left(eq).trimmed();
    if (name.isEmpty())
        return {};
    return {Kind::Key, name, text.mid(eq + 1).trimmed()};
}

QByteArray unquote(const QByteArray& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QByteArray toUtf8Text(const QByteArray& data, bool& utf8Bom)
{
    utf8Bom = false;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        const auto encoding =
            data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE;
        QStringDecoder utf16(encoding, QStringDecoder::Flag::Stateless);
        QString text = utf16(data.mid(2));
        // Editors that prepend a mark without looking leave several; none is text.
        while (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text.toUtf8();
    }
    if (data.startsWith("\xEF\xBB\xBF")) {
        utf8Bom = true;
        return data.mid(3);
    }
    return data;
}

std::vector<Line> splitLines(const QByteArray& text)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({text.mid(start), {}});
            break;
        }
        const bool crlf = nl > start && text.at(nl - 1) == '\r';
        const qsizetype end = crlf ? nl - 1 : nl;
        lines.push_back({text.mid(start, end - start), crlf ? "\r\n" : "\n"});
        start = nl + 1;
    }
    return lines;
}

IniText load(const QString& fileName)
{
    IniText ini;
    const QFileInfo info(fileName);
    if (!info.exists())
        return ini;
    QFile file(fileName);
    if (!info.isFile()) {
        ini.unreadable = true;
        ini.whyUnreadable = QString::fromLocal8Bit(std::strerror(info.isDir() ? EISDIR : EINVAL));
        return ini;
    }
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        ini.unreadable = true;
        ini.whyUnreadable = file.errorString();
        return ini;
    }
    ini.lines = splitLines(toUtf8Text(data, ini.utf8Bom));
    for (const Line& line : ini.lines) {
        if (!line.ending.isEmpty()) {
            ini.eol = line.ending;
            break;
        }
    }
    return ini;
}

// Index of the header of the first section with this name.
std::optional<size_t> findSection(const IniText& ini, const QString& section)
{
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const Parsed p = parse(ini.lines[i].text);
        if (p.kind == Kind::Section && sameName(p.name, section))
            return i;
    }
    return std::nullopt;
}

// One past the last line of the section whose header is at `header`.
size_t sectionEnd(const IniText& ini, size_t header)
{
    size_t i = header + 1;
    while (i < ini.lines.size() && parse(ini.lines[i].text).kind != Kind::Section)
        ++i;
    return i;
}

std::optional<size_t> findKey(const IniText& ini, size_t header, const QString& key)
{
    const size_t end = sectionEnd(ini, header);
    for (size_t i = header + 1; i < end; ++i) {
        const Parsed p = parse(ini.lines[i].text);
        if (p.kind == Kind::Key && sameName(p.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QByteArray> lookup(const IniText& ini, const QString& section, const QString& key)
{
    const auto header = findSection(ini, section);
    if (!header)
        return std::nullopt;
    const auto line = findKey(ini, *header, key);
    if (!line)
        return std::nullopt;
    return parse(ini.lines[*line].text).value;
}

// A line break inside a name or value would end the line early and let the
// rest be read as keys or sections of its own.
QByteArray singleLine(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\r', ' ');
    bytes.replace('\n', ' ');
    return bytes;
}

// Reading drops surrounding blanks and one pair of quotes; quoting such a
// value keeps it intact, and readers of the format see the same text.
QByteArray valueText(const QString& value)
{
    const QByteArray bytes = singleLine(value);
    if (bytes.isEmpty())
        return bytes;
    const bool padded = bytes.trimmed().size() != bytes.size();
    if (padded || unquote(bytes).size() != bytes.size())
        return '"' + bytes + '"';
    return bytes;
}

void save(const QString& fileName, IniText& ini)
{
    QByteArray data;
    if (ini.utf8Bom)
        data += "\xEF\xBB\xBF";
    for (const Line& line : ini.lines)
        data += line.text + line.ending;
    try {
        WriteFileAtomically(NativePath(fileName),
                            std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                      std::size_t(data.size())));
    } catch (const FileWriteError& e) {
        throw IniWriteError(fileName, QString::fromLocal8Bit(std::strerror(e.error())));
    }
}

IniText loadForWrite(const QString& fileName)
{
    IniText ini = load(fileName);
    if (ini.unreadable) // writing would replace contents we could not see
        throw IniWriteError(fileName, ini.whyUnreadable);
    return ini;
}

void appendLine(IniText& ini, QByteArray text)
{
    if (!ini.lines.empty() && ini.lines.back().ending.isEmpty())
        ini.lines.back().ending = ini.eol;
    ini.lines.push_back({std::move(text), ini.eol});
}

// A name that would be read back as something else (a section, a comment, a
// key with part of the name in its value) would corrupt the file.
void checkNames(const QString& section, const QString& key)
{
    const QByteArray keyText = singleLine(key.trimmed());
    if (keyText.isEmpty() || keyText.contains('=') || keyText.startsWith('[') || keyText.startsWith(';')
        || keyText.startsWith('#'))
        throw IniNameError(key);
    if (section.contains(u']'))
        throw IniNameError(section);
}

// Sets the key in the text; false when it already held that value.
bool setValue(IniText& ini, const QString& section, const QString& key, const QString& value)
{
    checkNames(section, key);
    const QByteArray text = singleLine(key.trimmed()) + '=' + valueText(value);
    const auto header = findSection(ini, section);
    if (!header) {
        appendLine(ini, '[' + singleLine(section.trimmed()) + ']');
        appendLine(ini, text);
    } else if (const auto line = findKey(ini, *header, key)) {
        const QByteArray keep = parse(ini.lines[*line].text).name; // the key's own spelling
        const QByteArray replacement = keep + '=' + valueText(value);
        if (ini.lines[*line].text == replacement)
            return false;
        ini.lines[*line].text = replacement;
    } else {
        // After the section's last key, so that comments and blank lines
        // before the next section stay where they are.
        size_t at = *header + 1;
        const size_t end = sectionEnd(ini, *header);
        for (size_t i = at; i < end; ++i) {
            if (parse(ini.lines[i].text).kind == Kind::Key)
                at = i + 1;
        }
        if (at == ini.lines.size()) {
            appendLine(ini, text);
        } else {
            if (ini.lines[at - 1].ending.isEmpty())
                ini.lines[at - 1].ending = ini.eol;
            ini.lines.insert(ini.lines.begin() + qsizetype(at), Line{text, ini.eol});
        }
    }
    return true;
}

// Removes every section of that name, so none of its keys can resurface.
// One pass over the lines: a damaged file may repeat a section thousands of
// times, and searching again from the top for each copy would freeze us.
bool eraseSection(IniText& ini, const QString& section)
{
    std::vector<Line> kept;
    bool inside = false;
    bool erased = false;
    for (Line& line : ini.lines) {
        const Parsed p = parse(line.text);
        if (p.kind == Kind::Section) {
            inside = sameName(p.name, section);
            erased = erased || inside;
        }
        if (!inside)
            kept.push_back(std::move(line));
    }
    ini.lines = std::move(kept);
    return erased;
}

std::optional<int> parseInteger(const QString& text)
{
    const bool hex = text.size() > 2 && text.at(0) == u'0'
                     && (text.at(1) == u'x' || text.at(1) == u'X');
    qint64 value = 0;
    qsizetype i = hex ? 2 : 0;
    bool negative = false;
    if (!hex && i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    if (i == text.size())
        return std::nullopt;
    const qint64 limit = hex ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (hex) // 0xFFFFFFFF is -1, as a 32-bit value written in hexadecimal
        return static_cast<int>(static_cast<quint32>(value));
    return static_cast<int>(negative ? -value : value);
}

} // namespace

IniWriteError::IniWriteError(const QString& fileName, const QString& reason)
    : std::runtime_error((BuiltInText("Unable to write to %s").replace(QLatin1String("%s"), fileName)
                          + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason))
                             .toStdString()),
      m_fileName(fileName), m_reason(reason)
{
}

IniNameError::IniNameError(const QString& name)
    : std::invalid_argument("not a valid INI name: '" + name.toStdString() + "'")
{
}

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& defaultValue) const
{
    const auto raw = lookup(load(m_fileName), section, key);
    if (!raw)
        return defaultValue;
    QString value = decode(unquote(*raw));
    if (value.size() > MaxValueLength) {
        value.truncate(MaxValueLength);
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    return parseInteger(ReadString(section, key)).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const
{
    const IniText ini = load(m_fileName);
    const auto header = findSection(ini, section);
    if (!header)
        return false;
    const size_t end = sectionEnd(ini, *header);
    for (size_t i = *header + 1; i < end; ++i) {
        if (parse(ini.lines[i].text).kind == Kind::Key)
            return true;
    }
    return false;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    IniText ini = loadForWrite(m_fileName);
    if (setValue(ini, section, key, value))
        save(m_fileName, ini);
}

void TIniFile::WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values,
                            bool eraseFirst)
{
    IniText ini = loadForWrite(m_fileName);
    bool changed = eraseFirst && eraseSection(ini, section);
    for (const auto& [key, value] : values)
        changed = setValue(ini, section, key, value) || changed;
    if (changed)
        save(m_fileName, ini);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString& section)
{
    IniText ini = loadForWrite(m_fileName);
    if (eraseSection(ini, section))
        save(m_fileName, ini);
}

namespace {

template <typename Write>
bool tryWrite(Write write)
{
    try {
        write();
        return true;
    } catch (const IniWriteError&) {
        return false;
    }
}

} // namespace

bool WriteIniString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value)
{
    return tryWrite([&] { TIniFile(fileName).WriteString(section, key, value); });
}

bool WriteIniInteger(const QString& fileName, const QString& section, const QString& key,
                     int value)
{
    return tryWrite([&] { TIniFile(fileName).WriteInteger(section, key, value); });
}

bool WriteIniBool(const QString& fileName, const QString& section, const QString& key,
                  bool value)
{
    return tryWrite([&] { TIniFile(fileName).WriteBool(section, key, value); });
}

bool EraseIniSection(const QString& fileName, const QString& section)
{
    return tryWrite([&] { TIniFile(fileName).EraseSection(section); });
}

bool FlushIniFile(const QString& /*fileName*/)
{
    return true;
}

} // namespace vexelto

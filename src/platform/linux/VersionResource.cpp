/*
 * Reads named version strings from a program file, kept there as a record in the ELF section named
 * by kRecordSection. ElfReader walks the file's section header table to find that section by name
 * and returns its bytes. parseRecord splits those bytes into NUL-terminated name/value pairs and
 * checks the leading magic pair. ReadVersionStrings then reads the translation entry to build the
 * string-table prefix and looks each requested name up below it.
 */
#include "platform/VersionResource.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>
#include <vector>

namespace vexelto {
namespace {

constexpr char kRecordSection[] = ".vexelto_version";
constexpr char kRecordMagic[] = "VexeltoVersionRecord";
// Far above any real record; keeps a damaged header from making us read megabytes.
constexpr quint64 kMaxRecordSize = 64 * 1024;
constexpr quint64 kMaxNameTableSize = 16 * 1024 * 1024;

// Reads fields of an ELF file of either class and byte order.
class ElfReader {
public:
    explicit ElfReader(QFile& file) : m_file(file), m_size(quint64(file.size())) {}

    std::optional<QByteArray> section(const char* wanted)
    {
        const QByteArray header = read(0, 64);
        // 52 bytes is the size of a 32-bit ELF header; a 64-bit one needs all 64, checked below
        // once the class is known.
        if (header.size() < 52 || !header.startsWith("\x7F" "ELF"))
            return std::nullopt;
        // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order (1 little, 2
        // big); any other value rejects the file.
        m_is64 = header.at(4) == 2;
        m_bigEndian = header.at(5) == 2;
        if ((header.at(4) != 1 && !m_is64) || (header.at(5) != 1 && !m_bigEndian)
            || (m_is64 && header.size() < 64))
            return std::nullopt;

        // Section header table offset, entry size, entry count and the index of the entry holding
        // the section names, read at their ELF header offsets for each class.
        const quint64 tableOffset = m_is64 ? number(header, 0x28, 8) : number(header, 0x20, 4);
        const quint64 entrySize = number(header, m_is64 ? 0x3A : 0x2E, 2);
        const quint64 count = number(header, m_is64 ? 0x3C : 0x30, 2);
        const quint64 namesIndex = number(header, m_is64 ? 0x3E : 0x32, 2);
        // An entry smaller than the class's section header could not hold the fields read below.
        // entrySize and count are at most 65535 each, so their product cannot overflow.
        if (entrySize < (m_is64 ? 0x40u : 0x28u) || count == 0 || namesIndex >= count
            || !fits(tableOffset, entrySize * count))
            return std::nullopt;
        const QByteArray table = read(tableOffset, entrySize * count);
        if (quint64(table.size()) != entrySize * count)
            return std::nullopt;

        const auto names = contents(table, namesIndex * entrySize, kMaxNameTableSize);
        if (!names)
            return std::nullopt;
        // The first section whose name matches wins. nameOffset is checked against the table size,
        // and the NUL that contents appends keeps qstrcmp inside the table.
        for (quint64 i = 0; i < count; ++i) {
            const quint64 at = i * entrySize;
            const quint64 nameOffset = number(table, at, 4);
            if (nameOffset < quint64(names->size())
                && qstrcmp(names->constData() + nameOffset, wanted) == 0)
                return contents(table, at, kMaxRecordSize);
        }
        return std::nullopt;
    }

private:
    bool fits(quint64 offset, quint64 length) const
    {
        // Written as a subtraction so that a huge offset plus length cannot wrap around and pass.
        return offset <= m_size && length <= m_size - offset;
    }

    QByteArray read(quint64 offset, quint64 length)
    {
        if (!fits(offset, length) || !m_file.seek(qint64(offset)))
            return {};
        return m_file.read(qint64(length));
    }

    // The bytes of the section whose header starts at `at` in the table;
    // NUL-terminated so that names in it can be compared safely.
    std::optional<QByteArray> contents(const QByteArray& table, quint64 at, quint64 limit)
    {
        constexpr quint32 kNoBits = 8;
        // A section of type 8 (SHT_NOBITS) takes no bytes in the file, so its offset and size do
        // not describe readable data.
        if (number(table, at + 4, 4) == kNoBits)
            return std::nullopt;
        const quint64 offset = m_is64 ? number(table, at + 0x18, 8) : number(table, at + 0x10, 4);
        const quint64 length = m_is64 ? number(table, at + 0x20, 8) : number(table, at + 0x14, 4);
        if (length > limit || !fits(offset, length))
            return std::nullopt;
        QByteArray bytes = read(offset, length);
        if (quint64(bytes.size()) != length)
            return std::nullopt;
        bytes.append('\0');
        return bytes;
    }

    // Callers keep `at + width` inside `bytes`.
    quint64 number(const QByteArray& bytes, quint64 at, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            // For little-endian the highest-addressed byte is shifted in first: bytes 0x34 0x12 at
            // width 2 give 0x1234.
            const int index = m_bigEndian ? i : width - 1 - i;
            value = (value << 8) | quint8(bytes.at(qsizetype(at) + index));
        }
        return value;
    }

    QFile& m_file;
    quint64 m_size;
    bool m_is64 = false;
    bool m_bigEndian = false;
};

using Record = std::vector<std::pair<QByteArray, QByteArray>>;

// Name/value pairs of NUL-terminated texts; nullopt when the magic is missing.
std::optional<Record> parseRecord(const QByteArray& bytes)
{
    Record record;
    qsizetype at = 0;
    auto next = [&]() -> std::optional<QByteArray> {
        const qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            return std::nullopt;
        QByteArray text = bytes.mid(at, end - at);
        at = end + 1;
        return text;
    };
    // Pairs stop at an empty name, at a text without a terminating NUL, or at a name left without
    // a value; such a trailing name is dropped.
    while (true) {
        const auto name = next();
        if (!name || name->isEmpty())
            break;
        const auto value = next();
        if (!value)
            break;
        record.emplace_back(*name, *value);
    }
    // The magic pair must come first with the value "1", and it stays in the returned record.
    if (record.empty() || record.front().first != kRecordMagic || record.front().second != "1")
        return std::nullopt;
    return record;
}

std::optional<QString> query(const Record& record, const QString& path)
{
    for (const auto& [name, value] : record) {
        // Names match without regard to case, and the first of several equal names wins.
        if (QString::fromUtf8(name).compare(path, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

// "LLLLCCCC" of the first translation entry, upper case; nullopt if malformed.
std::optional<QString> stringTableKey(const QString& translation)
{
    // Only the first space-separated word counts: "00ab12cd 0001" gives language 0x00AB and code
    // page 0x12CD, hence the key "00AB12CD". The length check below also rejects words such as
    // "12345", whose halves would parse.
    const QString first = translation.section(u' ', 0, 0, QString::SectionSkipEmpty);
    bool okLanguage = false;
    bool okCodePage = false;
    const uint language = first.left(4).toUInt(&okLanguage, 16);
    const uint codePage = first.mid(4).toUInt(&okCodePage, 16);
    if (first.size() != 8 || !okLanguage || !okCodePage)
        return std::nullopt;
    return QStringLiteral("%1%2")
        .arg(language, 4, 16, QLatin1Char('0'))
        .arg(codePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

std::optional<QStringList> ReadVersionStrings(const QString& fileName, const QStringList& names)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto section = ElfReader(file).section(kRecordSection);
    const auto record = section ? parseRecord(*section) : std::nullopt;
    if (!record)
        return std::nullopt;
    const auto translation = query(*record, QStringLiteral("\\VarFileInfo\\Translation"));
    const auto key = translation ? stringTableKey(*translation) : std::nullopt;
    if (!key) // without a language there is no string table to look in
        return std::nullopt;

    const QString table = QStringLiteral("\\StringFileInfo\\") + *key + u'\\';
    QStringList values;
    // One value per requested name, in the same order, with an empty string where the record has
    // no such entry.
    for (const QString& name : names)
        values << query(*record, table + name).value_or(QString());
    return values;
}

} // namespace vexelto

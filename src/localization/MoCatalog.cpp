#include "localization/MoCatalog.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdint>

namespace vexelto {
namespace {

constexpr std::uint32_t Magic = 0x950412de;
constexpr std::uint32_t SwappedMagic = 0xde120495;
constexpr qsizetype HeaderSize = 28;

// Reads 32-bit fields in the byte order the catalogue was written in.
class Reader {
public:
    Reader(const QByteArray& bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    std::optional<std::uint32_t> word(std::uint64_t offset) const
    {
        if (offset + 4 > std::uint64_t(m_bytes.size()))
            return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.constData()) + offset;
        if (m_bigEndian)
            return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

    // The string described by the descriptor (length, offset) at tableOffset.
    // The format stores a NUL after each string; requiring it also catches
    // lengths that run into the next string.
    std::optional<QByteArray> string(std::uint64_t tableOffset) const
    {
        const auto length = word(tableOffset);
        const auto offset = word(tableOffset + 4);
        if (!length || !offset)
            return std::nullopt;
        const std::uint64_t end = std::uint64_t(*offset) + *length; // no overflow in 64 bits
        if (end >= std::uint64_t(m_bytes.size()) || m_bytes.at(qsizetype(end)) != '\0')
            return std::nullopt;
        return QByteArray(m_bytes.constData() + *offset, qsizetype(*length));
    }

private:
    const QByteArray& m_bytes;
    bool m_bigEndian;
};

// The charset named in the header entry; UTF-8 when none or an unknown one.
QStringConverter::Encoding encodingOf(const QByteArray& header)
{
    const QByteArray marker = "charset=";
    const qsizetype at = header.indexOf(marker);
    if (at < 0)
        return QStringConverter::Utf8;
    const qsizetype start = at + marker.size();
    qsizetype end = start;
    while (end < header.size() && !QByteArrayView("\n; ").contains(header.at(end)))
        ++end;
    return QStringConverter::encodingForName(header.mid(start, end - start).constData())
        .value_or(QStringConverter::Utf8);
}

// Plural entries hold their forms separated by NULs: keep the first.
QByteArray firstForm(const QByteArray& s)
{
    const qsizetype nul = s.indexOf('\0');
    return nul < 0 ? s : s.left(nul);
}

} // namespace

std::optional<MoCatalog> MoCatalog::parse(const QByteArray& bytes)
{
    if (bytes.size() < HeaderSize || bytes.size() > MaxFileSize)
        return std::nullopt;
    const std::optional<std::uint32_t> magic = Reader(bytes, false).word(0);
    if (magic != Magic && magic != SwappedMagic)
        return std::nullopt;
    const Reader in(bytes, magic == SwappedMagic);
    const std::uint32_t revision = *in.word(4);
    const std::uint32_t count = *in.word(8);
    const std::uint64_t idTable = *in.word(12);
    const std::uint64_t textTable = *in.word(16);
    if (revision != 0)
        return std::nullopt;
    // Both descriptor tables must lie inside the file before any entry is read,
    // which also bounds the number of entries by the file size.
    const std::uint64_t tableBytes = std::uint64_t(count) * 8;
    if (idTable + tableBytes > std::uint64_t(bytes.size())
        || textTable + tableBytes > std::uint64_t(bytes.size()))
        return std::nullopt;

    struct Raw {
        QByteArray id, text;
    };
    QList<Raw> raw;
    QByteArray header;
    // Strings of a sound catalogue do not overlap, so together they fit in the
    // file; descriptors sharing one long string would be copied once each.
    std::uint64_t stringBytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto id = in.string(idTable + std::uint64_t(i) * 8);
        const auto text = in.string(textTable + std::uint64_t(i) * 8);
        if (!id || !text)
            return std::nullopt;
        stringBytes += std::uint64_t(id->size()) + std::uint64_t(text->size());
        if (stringBytes > std::uint64_t(bytes.size()))
            return std::nullopt;
        if (id->isEmpty())
            header = *text;
        else
            raw.append({firstForm(*id), firstForm(*text)});
    }

    MoCatalog catalog;
    catalog.m_entries.reserve(raw.size());
    const QStringConverter::Encoding encoding = encodingOf(header);
    for (const Raw& entry : raw) {
        // Undecodable bytes become replacement characters; only the
        // structure of the file decides whether it is accepted.
        QString id = QStringDecoder(encoding).decode(entry.id);
        catalog.m_entries.insert(std::move(id), QStringDecoder(encoding).decode(entry.text));
    }
    return catalog;
}

std::optional<MoCatalog> MoCatalog::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return std::nullopt;
    return parse(file.read(MaxFileSize + 1));
}

} // namespace vexelto

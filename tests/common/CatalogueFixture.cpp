#include "common/CatalogueFixture.h"

#include "localization/CatalogueLocations.h"

#include <QMap>
#include <QProcess>
#include <stdexcept>

namespace {

QString quoted(QString text)
{
    text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n").replace("\t", "\\t");
    return '"' + text + '"';
}

} // namespace

QString PoText(const Entries& entries)
{
    QString po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const auto& [id, text] : entries)
        po += "msgid " + quoted(id) + "\nmsgstr " + quoted(text) + "\n\n";
    return po;
}

#ifdef _WIN32

namespace {

// The text of one quoted .po string, as quoted() wrote it.
QByteArray Unquoted(const QString& line, qsizetype from)
{
    const QString text = line.mid(from).trimmed();
    if (text.size() < 2 || !text.startsWith('"') || !text.endsWith('"'))
        throw std::runtime_error("not a quoted string: " + line.toStdString());
    QString plain;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        if (c == '\\' && i + 2 < text.size()) {
            c = text[++i];
            c = c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c;
        }
        plain += c;
    }
    return plain.toUtf8();
}

void AppendWord(QByteArray& bytes, quint32 value, ByteOrder order)
{
    for (int i = 0; i < 4; ++i) {
        const int shift = order == ByteOrder::Big ? 8 * (3 - i) : 8 * i;
        bytes += char((value >> shift) & 0xff);
    }
}

} // namespace

// A Windows program cannot start the host's msgfmt under wine, so the
// catalogue is laid out here as msgfmt lays it out (with no hash table,
// which readers may go without): header, the sorted ids' descriptors, the
// texts' descriptors, then the strings. Only what PoText writes is read;
// the reader meets msgfmt's own output in the Linux runs.
QByteArray CompileCatalogue(const QString& poText, ByteOrder order)
{
    QMap<QByteArray, QByteArray> entries; // sorted by their bytes, as msgfmt sorts
    QByteArray id;
    for (const QString& line : poText.split('\n')) {
        if (line.startsWith("msgid "))
            id = Unquoted(line, 6);
        else if (line.startsWith("msgstr ")) {
            const QByteArray text = Unquoted(line, 7);
            if (!text.isEmpty()) // msgfmt leaves untranslated entries out
                entries.insert(id, text);
        } else if (!line.trimmed().isEmpty())
            throw std::runtime_error("a .po line this writer does not know: " + line.toStdString());
    }
    const quint32 count = quint32(entries.size());
    const quint32 ids = 28, texts = ids + 8 * count;
    QByteArray mo, strings;
    for (const quint32 word : {0x950412deu, 0u, count, ids, texts, 0u, texts + 8 * count})
        AppendWord(mo, word, order);
    const quint32 stringsStart = texts + 8 * count;
    QByteArray idTable, textTable;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        AppendWord(idTable, quint32(it.key().size()), order);
        AppendWord(idTable, stringsStart + quint32(strings.size()), order);
        strings += it.key() + '\0';
    }
    for (const QByteArray& text : entries) {
        AppendWord(textTable, quint32(text.size()), order);
        AppendWord(textTable, stringsStart + quint32(strings.size()), order);
        strings += text + '\0';
    }
    return mo + idTable + textTable + strings;
}

#else

QByteArray CompileCatalogue(const QString& poText, ByteOrder order)
{
    TempDir dir;
    const QString po = dir.write("in.po", poText.toUtf8());
    const QString mo = dir.file("out.mo");
    QProcess msgfmt;
    msgfmt.start("msgfmt", {order == ByteOrder::Big ? "--endianness=big" : "--endianness=little",
                            "-o", mo, po});
    if (!msgfmt.waitForFinished(30000) || msgfmt.exitStatus() != QProcess::NormalExit
        || msgfmt.exitCode() != 0)
        throw std::runtime_error("msgfmt failed: " + msgfmt.readAllStandardError().toStdString());
    QFile file(mo);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("msgfmt wrote no catalogue");
    return file.readAll();
}

#endif

LocaleFixture::LocaleFixture()
{
    m_dir.mkdir("locale");
    vexelto::SetLocaleFolder(folder());
}

LocaleFixture::~LocaleFixture()
{
    vexelto::SetLocaleFolder(QString());
}

void LocaleFixture::add(const QString& code, const QString& domain, const Entries& entries)
{
    m_dir.write("locale/" + code + "/LC_MESSAGES/" + domain + ".mo",
                CompileCatalogue(PoText(entries)));
}

#include "common/CatalogueFixture.h"

#include "localization/CatalogueLocations.h"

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

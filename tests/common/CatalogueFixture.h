#pragma once

#include "common/TempDir.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Message catalogues made by GNU msgfmt, so the reader is tested against the
// real tool's output rather than our own idea of the format (on Windows,
// where msgfmt cannot be started, laid out the way msgfmt lays them out).
using Entries = QList<QPair<QString, QString>>;

enum class ByteOrder { Little, Big };

// A .po text with a UTF-8 header and the given entries (LF breaks kept).
QString PoText(const Entries& entries);
// Runs msgfmt over the .po text; throws when msgfmt fails. On Windows only
// the lines PoText writes are understood.
QByteArray CompileCatalogue(const QString& poText, ByteOrder order = ByteOrder::Little);

// A "locale" folder laid out like the one beside the executable, made active
// for the test's lifetime.
class LocaleFixture {
public:
    LocaleFixture();
    ~LocaleFixture();
    // Writes locale/<code>/LC_MESSAGES/<domain>.mo.
    void add(const QString& code, const QString& domain, const Entries& entries);
    QString folder() const { return m_dir.file("locale"); }

private:
    TempDir m_dir;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vexelto {

// One GNU gettext message catalogue (.mo), read into memory. Every offset and
// length in the file is checked before it is used, so a damaged or hostile
// file is rejected as a whole instead of being half read.
class MoCatalog {
public:
    // Files larger than this are not catalogues we would ever ship; refusing
    // them keeps a stray file from costing a huge allocation.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

    // nullopt when the bytes are not a valid revision-0 catalogue.
    static std::optional<MoCatalog> parse(const QByteArray& bytes);
    // nullopt when the file is missing, unreadable, too large or invalid.
    static std::optional<MoCatalog> load(const QString& path);

    // The translation of a message id, or a null QString when there is none.
    // Plural entries answer with their first form under their singular id.
    QString find(const QString& id) const { return m_entries.value(id); }
    qsizetype size() const { return m_entries.size(); }
    QList<QString> translations() const { return m_entries.values(); }

private:
    QHash<QString, QString> m_entries;
};

} // namespace vexelto

/*
 * Rewrites the Size and Date Modified texts of a QFileSystemModel in the program's locale.
 * TFileColumnsProxy asks LocalizedFileColumn first and falls back to the source model whenever it
 * gets a null variant.
 */
#include "gui/FileColumns.h"

#include <QFileSystemModel>
#include <QLocale>

namespace vexelto {

namespace {
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;
} // namespace

QString FileSizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes);
}

QString FileDateText(const QDateTime& modified)
{
    return QLocale().toString(modified, QLocale::ShortFormat);
}

QVariant LocalizedFileColumn(const QModelIndex& sourceIndex, int role)
{
    // Indexes from any other model give a null variant.
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceIndex.model());
    if (!files || role != Qt::DisplayRole)
        return QVariant();
    if (sourceIndex.column() == kDateColumn)
        return FileDateText(files->lastModified(sourceIndex));
    // Folders fall through, so their size column keeps the source model's text.
    if (sourceIndex.column() == kSizeColumn && !files->isDir(sourceIndex))
        return FileSizeText(files->size(sourceIndex));
    return QVariant();
}

QVariant TFileColumnsProxy::data(const QModelIndex& index, int role) const
{
    const QVariant localized = LocalizedFileColumn(mapToSource(index), role);
    return localized.isValid() ? localized : QIdentityProxyModel::data(index, role);
}

} // namespace vexelto

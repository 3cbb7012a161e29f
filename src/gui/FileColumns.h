#pragma once

#include <QDateTime>
#include <QIdentityProxyModel>
#include <QString>

namespace vexelto {

// Qt's file-system model writes sizes and dates in the system's locale,
// whatever language the program speaks; file views show them in the
// program's locale (QLocale()) instead, through these.
QString FileSizeText(qint64 bytes);
QString FileDateText(const QDateTime& modified);

// The columns of a QFileSystemModel as they are, but Size and Date Modified
// in the program's locale. For views that take a proxy model of their own,
// such as QFileDialog.
class TFileColumnsProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// The Size (1) or Date Modified (3) text of a file-system model's row in the
// program's locale; a null variant for other columns, roles and folders.
QVariant LocalizedFileColumn(const QModelIndex& sourceIndex, int role);

} // namespace vexelto

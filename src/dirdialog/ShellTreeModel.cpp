#include "dirdialog/ShellTreeModel.h"

#include <QDir>
#include <QFileSystemModel>
#include <QScopedValueRollback>

namespace vexelto {

namespace {

// Internal pointers of the nodes that have no source parent: the top-level
// rows and the rows below the virtual node.
char topLevelTag;
char belowVirtualTag;

void* TopLevel()
{
    return &topLevelTag;
}

void* BelowVirtual()
{
    return &belowVirtualTag;
}

} // namespace

TShellTreeModel::TShellTreeModel(QFileSystemModel* files, QObject* parent)
    : QAbstractProxyModel(parent), files_(files)
{
    QAbstractProxyModel::setSourceModel(files);
    connectSource();
}

TShellTreeModel::~TShellTreeModel() = default;

void TShellTreeModel::connectSource()
{
    connect(files_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &TShellTreeModel::sourceRowsAboutToBeInserted);
    connect(files_, &QAbstractItemModel::rowsInserted, this, &TShellTreeModel::sourceRowsInserted);
    connect(files_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &TShellTreeModel::sourceRowsAboutToBeRemoved);
    connect(files_, &QAbstractItemModel::rowsRemoved, this, &TShellTreeModel::sourceRowsRemoved);
    connect(files_, &QAbstractItemModel::dataChanged, this, &TShellTreeModel::sourceDataChanged);
    connect(files_, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &TShellTreeModel::sourceLayoutAboutToBeChanged);
    connect(files_, &QAbstractItemModel::layoutChanged, this, &TShellTreeModel::sourceLayoutChanged);
    connect(files_, &QAbstractItemModel::modelAboutToBeReset, this, &TShellTreeModel::sourceAboutToBeReset);
    connect(files_, &QAbstractItemModel::modelReset, this, &TShellTreeModel::sourceReset);
}

void TShellTreeModel::setTops(const std::vector<Top>& tops, const QString& virtualName,
                              const QIcon& virtualIcon)
{
    beginResetModel();
    topFolders_ = tops;
    virtualName_ = virtualName;
    virtualIcon_ = virtualIcon;
    resolveTops();
    endResetModel();
}

void TShellTreeModel::resolveTops()
{
    // Looking the tops up may add their folders to the source model; the
    // reset in progress covers that.
    const QScopedValueRollback rebuilding(rebuilding_, true);
    tops_.clear();
    sourceParents_.clear();
    sourceParentOf_.clear();
    std::vector<Top> kept;
    for (const Top& top : topFolders_) {
        const QModelIndex source = files_->index(QDir::cleanPath(top.folder));
        // A top below another top would appear twice.
        if (source.isValid() && topRow(source) < 0 && !isBelowTop(source)) {
            tops_.emplace_back(source);
            kept.push_back(top);
        }
    }
    topFolders_ = kept;
}

bool TShellTreeModel::isVirtual(const QModelIndex& index) const
{
    return index.isValid() && hasVirtualNode() && index.internalPointer() == TopLevel();
}

QString TShellTreeModel::folderPath(const QModelIndex& index) const
{
    QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return QString();
    // QFileSystemModel::filePath may resolve a link; the names of the chain never do.
    QStringList names;
    for (; source.isValid(); source = source.parent())
        names.prepend(files_->fileName(source));
    if (names.first() == QLatin1String("/"))
        names.first().clear();
    const QString path = names.join(QLatin1Char('/'));
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QModelIndex TShellTreeModel::indexOfFolder(const QString& path) const
{
    if (path.isEmpty())
        return QModelIndex();
    return mapFromSource(files_->index(QDir::cleanPath(path)));
}

int TShellTreeModel::topRow(const QModelIndex& source) const
{
    for (size_t i = 0; i < tops_.size(); ++i) {
        if (tops_[i] == source)
            return int(i);
    }
    return -1;
}

bool TShellTreeModel::isBelowTop(const QModelIndex& source) const
{
    for (QModelIndex up = source.parent(); up.isValid(); up = up.parent()) {
        if (topRow(up) >= 0)
            return true;
    }
    return false;
}

TShellTreeModel::SourceParent* TShellTreeModel::sourceParentFor(const QModelIndex& source) const
{
    const void* key = source.internalPointer();
    SourceParent* known = sourceParentOf_.value(key);
    if (known) {
        // A node the source freed may have left its address to a new one.
        if (known->index != source)
            known->index = source;
        return known;
    }
    sourceParents_.push_back(std::make_unique<SourceParent>(SourceParent{source}));
    sourceParentOf_.insert(key, sourceParents_.back().get());
    return sourceParents_.back().get();
}

QModelIndex TShellTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, column, TopLevel());
    if (isVirtual(parent))
        return createIndex(row, column, BelowVirtual());
    return createIndex(row, column, sourceParentFor(mapToSource(parent)));
}

QModelIndex TShellTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalPointer() == TopLevel())
        return QModelIndex();
    if (child.internalPointer() == BelowVirtual())
        return createIndex(0, 0, TopLevel());
    const auto* sourceParent = static_cast<const SourceParent*>(child.internalPointer());
    return mapFromSource(sourceParent->index);
}

int TShellTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return hasVirtualNode() ? 1 : int(tops_.size());
    if (isVirtual(parent))
        return int(tops_.size());
    const QModelIndex source = mapToSource(parent);
    return source.isValid() ? files_->rowCount(source) : 0;
}

int TShellTreeModel::columnCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : 1;
}

bool TShellTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid() || isVirtual(parent))
        return rowCount(parent) > 0;
    const QModelIndex source = mapToSource(parent);
    return source.isValid() && files_->hasChildren(source);
}

QVariant TShellTreeModel::data(const QModelIndex& index, int role) const
{
    if (isVirtual(index)) {
        if (role == Qt::DisplayRole)
            return virtualName_;
        if (role == Qt::DecorationRole)
            return virtualIcon_;
        return QVariant();
    }
    const QModelIndex source = mapToSource(index);
    const int top = topRow(source);
    if (role == Qt::DisplayRole && top >= 0 && !topFolders_[size_t(top)].label.isEmpty())
        return topFolders_[size_t(top)].label;
    return files_->data(source, role);
}

Qt::ItemFlags TShellTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isVirtual(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return files_->flags(mapToSource(index)) & (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

bool TShellTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const QModelIndex source = mapToSource(parent);
    return source.isValid() && files_->canFetchMore(source);
}

void TShellTreeModel::fetchMore(const QModelIndex& parent)
{
    const QModelIndex source = mapToSource(parent);
    if (source.isValid())
        files_->fetchMore(source);
}

QModelIndex TShellTreeModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || isVirtual(proxyIndex))
        return QModelIndex();
    const void* pointer = proxyIndex.internalPointer();
    if (pointer == TopLevel() || pointer == BelowVirtual()) {
        const size_t row = size_t(proxyIndex.row());
        return row < tops_.size() ? QModelIndex(tops_[row]) : QModelIndex();
    }
    const auto* sourceParent = static_cast<const SourceParent*>(pointer);
    if (!sourceParent->index.isValid())
        return QModelIndex();
    return files_->index(proxyIndex.row(), 0, sourceParent->index);
}

QModelIndex TShellTreeModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.column() != 0)
        return QModelIndex();
    const int top = topRow(sourceIndex);
    if (top >= 0)
        return createIndex(top, 0, hasVirtualNode() ? BelowVirtual() : TopLevel());
    if (!isBelowTop(sourceIndex))
        return QModelIndex();
    return createIndex(sourceIndex.row(), 0, sourceParentFor(sourceIndex.parent()));
}

void TShellTreeModel::sourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
    const QModelIndex proxyParent = parent.isValid() && !rebuilding_ ? mapFromSource(parent) : QModelIndex();
    const bool shown = proxyParent.isValid();
    forwarding_.push_back(shown);
    if (shown)
        beginInsertRows(proxyParent, first, last);
}

void TShellTreeModel::sourceRowsInserted()
{
    const bool shown = !forwarding_.empty() && forwarding_.back();
    if (!forwarding_.empty())
        forwarding_.pop_back();
    if (shown)
        endInsertRows();
}

bool TShellTreeModel::removesATop(const QModelIndex& parent, int first, int last) const
{
    for (const QPersistentModelIndex& top : tops_) {
        for (QModelIndex node = top; node.isValid(); node = node.parent()) {
            if (node.parent() == parent && node.row() >= first && node.row() <= last)
                return true;
        }
    }
    return false;
}

void TShellTreeModel::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (rebuilding_) {
        forwarding_.push_back(false);
        return;
    }
    if (removesATop(parent, first, last)) {
        // A top folder went away: rebuild without it.
        forwarding_.push_back(false);
        resetting_ = true;
        beginResetModel();
        return;
    }
    const QModelIndex proxyParent = parent.isValid() ? mapFromSource(parent) : QModelIndex();
    const bool shown = proxyParent.isValid();
    forwarding_.push_back(shown);
    if (shown)
        beginRemoveRows(proxyParent, first, last);
}

void TShellTreeModel::sourceRowsRemoved()
{
    const bool shown = !forwarding_.empty() && forwarding_.back();
    if (!forwarding_.empty())
        forwarding_.pop_back();
    if (resetting_) {
        resetting_ = false;
        resolveTops();
        endResetModel();
    } else if (shown) {
        endRemoveRows();
    }
}

void TShellTreeModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles)
{
    if (rebuilding_ || !topLeft.isValid() || topLeft.column() > 0)
        return;
    const QModelIndex parent = topLeft.parent();
    const QModelIndex proxyParent = parent.isValid() ? mapFromSource(parent) : QModelIndex();
    if (proxyParent.isValid()) {
        emit dataChanged(index(topLeft.row(), 0, proxyParent), index(bottomRight.row(), 0, proxyParent),
                         roles);
        return;
    }
    // Rows of a folder that is not shown, apart from the tops among them.
    for (const QPersistentModelIndex& top : tops_) {
        if (top.parent() == parent && top.row() >= topLeft.row() && top.row() <= bottomRight.row()) {
            const QModelIndex node = mapFromSource(top);
            emit dataChanged(node, node, roles);
        }
    }
}

void TShellTreeModel::sourceLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
    layoutProxy_ = persistentIndexList();
    layoutSource_.clear();
    for (const QModelIndex& proxy : std::as_const(layoutProxy_))
        layoutSource_.append(QPersistentModelIndex(mapToSource(proxy)));
}

void TShellTreeModel::sourceLayoutChanged()
{
    QModelIndexList moved;
    moved.reserve(layoutProxy_.size());
    for (qsizetype i = 0; i < layoutProxy_.size(); ++i) {
        const QModelIndex& before = layoutProxy_.at(i);
        moved.append(isVirtual(before) ? before : mapFromSource(layoutSource_.at(i)));
    }
    changePersistentIndexList(layoutProxy_, moved);
    layoutProxy_.clear();
    layoutSource_.clear();
    emit layoutChanged();
}

void TShellTreeModel::sourceAboutToBeReset()
{
    beginResetModel();
}

void TShellTreeModel::sourceReset()
{
    resolveTops();
    endResetModel();
}

} // namespace vexelto

#pragma once

#include <QAbstractProxyModel>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStringList>

#include <memory>
#include <vector>

class QFileSystemModel;

namespace vexelto {

// The folder tree's view of a file-system model: one or more real folders as
// top nodes with their sub-folders below, optionally gathered under one
// virtual node (the network root, whose top nodes are the mount points of
// the network shares). One column. The file-system model does the reading,
// in its own thread; this model only maps its rows.
class TShellTreeModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TShellTreeModel(QFileSystemModel* files, QObject* parent = nullptr);
    ~TShellTreeModel() override;

    struct Top {
        QString folder;
        QString label;  // shown instead of the folder's name when not empty
    };
    // Rebuilds the model. Folders that do not exist are left out. With a
    // virtual name, the tops sit below one virtual node of that name.
    void setTops(const std::vector<Top>& tops, const QString& virtualName = QString(),
                 const QIcon& virtualIcon = QIcon());

    QFileSystemModel* files() const { return files_; }
    bool isVirtual(const QModelIndex& index) const;
    // The folder's path as the tree reaches it, links not resolved (a link's
    // own path, not its target's); empty for the virtual node.
    QString folderPath(const QModelIndex& index) const;
    // The node of a folder below one of the tops; invalid when there is none.
    QModelIndex indexOfFolder(const QString& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    struct SourceParent {
        QPersistentModelIndex index;
    };

    void connectSource();
    bool hasVirtualNode() const { return !virtualName_.isEmpty(); }
    int topRow(const QModelIndex& source) const;
    bool isBelowTop(const QModelIndex& source) const;
    bool removesATop(const QModelIndex& parent, int first, int last) const;
    SourceParent* sourceParentFor(const QModelIndex& source) const;
    void resolveTops();

    void sourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsInserted();
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();
    void sourceAboutToBeReset();
    void sourceReset();

    QFileSystemModel* files_;
    std::vector<Top> topFolders_;
    std::vector<QPersistentModelIndex> tops_;
    QString virtualName_;
    QIcon virtualIcon_;
    // Proxy indices point at these: one per source folder whose rows are shown.
    mutable std::vector<std::unique_ptr<SourceParent>> sourceParents_;
    mutable QHash<const void*, SourceParent*> sourceParentOf_;
    // Whether the source change in progress is passed on (begin/end pairs).
    std::vector<bool> forwarding_;
    bool resetting_ = false;
    bool rebuilding_ = false;
    QModelIndexList layoutProxy_;
    QList<QPersistentModelIndex> layoutSource_;
};

} // namespace vexelto

#pragma once

#include "gui/BackgroundJobs.h"

#include <QAbstractItemModel>
#include <QCollatorSortKey>
#include <QIcon>
#include <QString>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vexelto {

struct ReadFolder;

// The folder tree's model: one or more folders as top nodes with their
// sub-folders below, optionally gathered under one virtual node (the network
// root, whose top nodes are the mount points of the network shares). One
// column. Folders are known by their names' bytes, so one whose name is not
// UTF-8 is listed too (shown with replacement marks); paths in and out are
// exact text (platform/NativePath.h: ExactText), which keeps every byte.
// A folder's sub-folders are read when asked for (fetchMore, refresh) on a
// thread of their own, so nothing here waits for a slow folder; the file
// system is not watched.
class TShellTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TShellTreeModel(QObject* parent = nullptr);
    ~TShellTreeModel() override;

    struct Top {
        QString folder; // exact text
        QString label;  // shown instead of the folder's name when not empty
    };
    // Rebuilds the model. Folders that do not exist are left out, and so is
    // one at or below an earlier top. With a virtual name, the tops sit
    // below one virtual node of that name.
    void setTops(const std::vector<Top>& tops, const QString& virtualName = QString(),
                 const QIcon& virtualIcon = QIcon());
    // Whether dot folders are listed; the tree is rebuilt when it changes.
    void setShowHidden(bool show);

    bool isVirtual(const QModelIndex& index) const;
    // Whether the node's folder is reached through a symbolic link.
    bool isLink(const QModelIndex& index) const;
    // The folder's path as the tree reaches it, links not resolved (a link's
    // own path, not its target's), as exact text; empty for the virtual node.
    QString folderPath(const QModelIndex& index) const;
    // The node of an existing folder at or below one of the tops (exact
    // text), the nodes on the way made where their folders are not read yet;
    // invalid when there is none.
    QModelIndex indexOfFolder(const QString& path);
    // Reads the node's sub-folders again.
    void refresh(const QModelIndex& index);
    // Readings asked for that have not come back.
    int pendingReads() const { return pendingReads_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A folder's sub-folders have been read (its exact text).
    void folderLoaded(const QString& path);

private:
    struct Node;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    std::string pathOf(const Node* node) const;
    Node* findNode(const std::string& path) const;
    Node* childNamed(Node* parent, const std::string& name) const;
    Node* addPathNode(Node* parent, const std::string& name);
    void read(Node* node);
    void startReading();
    void arrive(const std::string& path, quint64 generation, ReadFolder& read);
    void merge(Node* node, ReadFolder& read);
    void removeRows(Node* parent, int first, int last);
    void insertRows(Node* parent, int at, std::vector<std::unique_ptr<Node>> nodes);
    void renumber(Node* parent, std::size_t from);
    void rebuild();

    std::vector<Top> topFolders_;
    QString virtualName_;
    QIcon virtualIcon_;
    QIcon folderIcon_;
    bool showHidden_ = false;
    std::unique_ptr<Node> root_; // invisible: its children are the tops, or the virtual node
    std::vector<Node*> tops_;
    // Readings that come back after a rebuild are dropped.
    quint64 generation_ = 0;
    int pendingReads_ = 0;
    // Folders to read, a few at a time: a view may ask for thousands at once.
    std::deque<std::string> toRead_;
    int reading_ = 0;
    BackgroundJobs jobs_{this};
};

} // namespace vexelto

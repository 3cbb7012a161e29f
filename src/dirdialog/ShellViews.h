#pragma once

#include <QString>
#include <QTimer>
#include <QTreeView>

namespace vexelto {

class TShellTreeModel;
class TShellListModel;

// The root names of the folder tree. Desktop and documents are the XDG
// folders, the computer is the file-system root "/", and the network is a
// virtual node over the mount points of the mounted network shares.
inline const QString rfDesktop = QStringLiteral("rfDesktop");
inline const QString rfPersonal = QStringLiteral("rfPersonal");
inline const QString rfMyComputer = QStringLiteral("rfMyComputer");
inline const QString rfNetwork = QStringLiteral("rfNetwork");

class TShellListView;

// The folder tree: folders only (hidden ones on request), sorted by name,
// under one root. The selected node is the current one. Folders are read on
// threads of their own, so nothing here waits for a folder. Paths in and out
// are exact text (platform/NativePath.h: ExactText), so that a folder whose
// name is not UTF-8 can be chosen too.
class TShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TShellTreeView(QWidget* parent = nullptr);

    // A root name or a folder (one that does not exist gives the computer).
    // The tree is rebuilt under it with its top node selected; root() reads
    // back the text as set.
    void setRoot(const QString& root);
    const QString& root() const { return root_; }

    // Selects an existing folder below the root, opening the tree down to
    // it; false (selection unchanged) when it is missing or lies outside.
    bool setPath(const QString& path);
    // The selected folder; empty for no selection or a virtual node.
    QString path() const;

    QModelIndex selectedNode() const;
    bool isFileSystemNode(const QModelIndex& node) const;
    bool isLink(const QModelIndex& node) const;
    QString pathOf(const QModelIndex& node) const;
    // Reads the node's sub-folders again (for the network node: the mounts).
    void refreshNode(const QModelIndex& node);
    void makeSelectedVisible();
    void setShowHidden(bool show);

    // The file list that follows the selection, or none.
    void setLinkedList(TShellListView* list);
    TShellListView* linkedList() const { return linkedList_; }

    TShellTreeModel* shellModel() const { return model_; }

signals:
    void selectedFolderChanged();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void revealWhenLoaded(const QString& directory);
    void keepRevealing();
    void showSelectionInList();

    TShellTreeModel* model_;
    TShellListView* linkedList_ = nullptr;
    QString root_;
    // A folder just selected whose parents are still being read: kept in
    // view as they arrive, for a few seconds at most.
    QString pendingReveal_;
    QTimer revealTimer_;
    bool revealQueued_ = false;
};

// The files of one folder in report view (Name, Size, Type, Modified), sorted,
// renamed in place with F2 or a second click.
class TShellListView : public QTreeView {
    Q_OBJECT
public:
    explicit TShellListView(QWidget* parent = nullptr);

    // Exact text; empty: shows nothing (a virtual node is selected).
    void setFolder(const QString& folder);
    const QString& folder() const { return folder_; }
    void setShowHidden(bool show);
    // Whether zip archives are listed (otherwise they count as folders).
    void setShowZip(bool show);
    // Column widths in widths of the letter "X" in the list's font.
    void SetColWidths(const QList<int>& widths);
    void refresh();

    TShellListModel* listModel() const { return model_; }

private:
    TShellListModel* model_;
    QString folder_;
};

} // namespace vexelto

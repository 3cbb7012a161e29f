/*
 * Connects the folder tree and the file list to their models. setRoot picks the top folders for a
 * root name or a folder and has the tree model rebuild under them. setPath selects a folder and
 * keeps it scrolled into view while its parents are still being read: folderLoaded, rowsInserted
 * and layoutChanged each lead to keepRevealing until revealTimer_ clears pendingReveal_. A change
 * of the current node sends its path to the linked list view and emits selectedFolderChanged. The
 * list view passes its folder, cleaned to exact bytes, and its display options on to its model.
 */
#include "dirdialog/ShellViews.h"

#include "dirdialog/FolderReading.h"
#include "dirdialog/ShellIcons.h"
#include "dirdialog/ShellListModel.h"
#include "dirdialog/ShellTreeModel.h"
#include "localization/Translation.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/ProgramLocations.h"
#include "support/PathUtils.h"

#include <QDir>
#include <QHeaderView>

namespace vexelto {

namespace {

// How long a folder chosen by setPath keeps being scrolled back into view; once the timer ends,
// pendingReveal_ is cleared.
constexpr int kRevealMilliseconds = 3000;

QString ExistingFolderOr(const QString& folder, const QString& fallback)
{
    return IsExistingFolder(folder) ? folder : fallback;
}

std::vector<TShellTreeModel::Top> NetworkTops()
{
    std::vector<TShellTreeModel::Top> tops;
    for (const MountEntry& mount : NetworkMounts())
        tops.push_back({mount.mountPoint, mount.source + QStringLiteral(" (") + mount.mountPoint + QLatin1Char(')')});
    return tops;
}

// The drives on Windows, under a "Computer" node; "/" alone on Linux.
std::vector<TShellTreeModel::Top> ComputerTops()
{
    std::vector<TShellTreeModel::Top> tops;
    for (const MountEntry& root : ComputerRoots()) {
        QString drive = root.mountPoint;
        // The trailing slash is dropped from the label only, and never from "/" itself (size 1);
        // for example "C:/" gives "C:".
        if (drive.size() > 1 && drive.endsWith(QLatin1Char('/')))
            drive.chop(1);
        // A root whose source differs from its mount point is labelled as a share. Otherwise the
        // label is the shortened drive, or empty when nothing was dropped, so the folder's own
        // name is shown.
        const bool share = root.source != root.mountPoint;
        tops.push_back({root.mountPoint, share ? root.source + QStringLiteral(" (") + drive + QLatin1Char(')')
                                         : (drive == root.mountPoint ? QString() : drive)});
    }
    return tops;
}

// The path cleaned as QDir::cleanPath cleans text; every byte kept.
QString CleanExact(const QString& exactPath)
{
    // Cleaning the bytes rather than the text keeps names that are not UTF-8 intact.
    return ExactText(AbsoluteCleanPath(ExactBytes(exactPath), std::string()));
}

} // namespace

// --- tree ---------------------------------------------------------------

TShellTreeView::TShellTreeView(QWidget* parent) : QTreeView(parent), model_(new TShellTreeModel(this))
{
    setModel(model_);
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);

    revealTimer_.setSingleShot(true);
    // Once the timer fires, later loads and inserted rows no longer scroll.
    connect(&revealTimer_, &QTimer::timeout, this, [this] { pendingReveal_.clear(); });
    connect(model_, &TShellTreeModel::folderLoaded, this, &TShellTreeView::revealWhenLoaded);
    // Rows read or sorted above the selection move it out of view.
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TShellTreeView::keepRevealing);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TShellTreeView::keepRevealing);
}

void TShellTreeView::setRoot(const QString& root)
{
    root_ = root;
    const QString home = QDir::homePath();
    // Root names are checked first; a folder that does not exist, like rfMyComputer, falls through
    // to the computer's roots.
    if (root == rfNetwork) {
        model_->setTops(NetworkTops(), dgettext("dialogs", "Network"),
                        ShellIconOf(ShellIcon::Network));
    } else if (root == rfDesktop) {
        // Falls back to the home folder when the special folder is missing.
        model_->setTops({{ExistingFolderOr(SpecialFolderPath(CSIDL_DESKTOP), home), {}}});
    } else if (root == rfPersonal) {
        model_->setTops({{ExistingFolderOr(SpecialFolderPath(CSIDL_PERSONAL), home), {}}});
    } else if (root != rfMyComputer && IsExistingFolder(root)) {
        model_->setTops({{root, {}}});
    } else {
        const std::vector<TShellTreeModel::Top> tops = ComputerTops();
        // The virtual node is made only for more than one root, so a single "/" is itself the top.
        model_->setTops(tops, tops.size() > 1 ? dgettext("dialogs", "Computer") : QString(),
                        ShellIconOf(ShellIcon::Computer));
    }
    // The old pending folder belonged to the tree just replaced.
    pendingReveal_.clear();
    // Opens the first level: each top, or the one virtual node.
    for (int row = 0; row < model_->rowCount(); ++row)
        expand(model_->index(row, 0));
    setCurrentIndex(model_->index(0, 0));
}

bool TShellTreeView::setPath(const QString& path)
{
    // Checked first, because indexOfFolder makes the nodes on the way to the folder.
    if (!IsExistingFolder(path))
        return false;
    const QModelIndex node = model_->indexOfFolder(path);
    if (!node.isValid())
        return false;
    setCurrentIndex(node);
    scrollTo(node);
    // Cleaned so that it can be compared with path() in keepRevealing.
    pendingReveal_ = CleanExact(path);
    revealTimer_.start(kRevealMilliseconds);
    return true;
}

void TShellTreeView::revealWhenLoaded(const QString& directory)
{
    // Acts only when the pending folder is at or below the folder just loaded, as IsSameOrBelow
    // judges.
    if (!pendingReveal_.isEmpty() && IsSameOrBelow(pendingReveal_, directory))
        keepRevealing();
}

void TShellTreeView::keepRevealing()
{
    // A burst of inserted rows queues a single scroll.
    if (pendingReveal_.isEmpty() || revealQueued_)
        return;
    // Once the view has laid out what arrived, in one go for a burst of rows.
    revealQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        revealQueued_ = false;
        // Scrolls only while the selection is still the pending folder, so a node the user chose
        // in the meantime stays where it is.
        if (!pendingReveal_.isEmpty() && path() == pendingReveal_)
            scrollTo(currentIndex());
    });
}

QString TShellTreeView::path() const
{
    return pathOf(selectedNode());
}

QModelIndex TShellTreeView::selectedNode() const
{
    return currentIndex();
}

bool TShellTreeView::isFileSystemNode(const QModelIndex& node) const
{
    // The invalid index and the virtual node both have no folder.
    return node.isValid() && !model_->isVirtual(node);
}

bool TShellTreeView::isLink(const QModelIndex& node) const
{
    return model_->isLink(node);
}

QString TShellTreeView::pathOf(const QModelIndex& node) const
{
    return model_->folderPath(node);
}

void TShellTreeView::refreshNode(const QModelIndex& node)
{
    if (!node.isValid())
        return;
    // The virtual node has no folder to read, so the whole root is set again, which lists its tops
    // anew.
    if (model_->isVirtual(node)) {
        setRoot(root_);
        return;
    }
    model_->refresh(node);
}

void TShellTreeView::makeSelectedVisible()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void TShellTreeView::setShowHidden(bool show)
{
    model_->setShowHidden(show);
}

void TShellTreeView::setLinkedList(TShellListView* list)
{
    linkedList_ = list;
    // The new list shows the current selection at once.
    showSelectionInList();
}

void TShellTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base call runs first so that path() reads the new current node.
    QTreeView::currentChanged(current, previous);
    showSelectionInList();
    emit selectedFolderChanged();
}

void TShellTreeView::showSelectionInList()
{
    // A virtual node gives an empty path, and the list then shows nothing.
    if (linkedList_)
        linkedList_->setFolder(path());
}

// --- list ---------------------------------------------------------------

TShellListView::TShellListView(QWidget* parent) : QTreeView(parent), model_(new TShellListModel(this))
{
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(true);
    sortByColumn(TShellListModel::Name, Qt::AscendingOrder);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TShellListView::setFolder(const QString& folder)
{
    // A missing folder becomes empty, so folder() reads back either the cleaned path or nothing.
    folder_ = IsExistingFolder(folder) ? CleanExact(folder) : QString();
    model_->setFolder(ExactBytes(folder_));
}

void TShellListView::setShowHidden(bool show)
{
    model_->setShowHidden(show);
}

void TShellListView::setShowZip(bool show)
{
    model_->setShowZip(show);
}

void TShellListView::SetColWidths(const QList<int>& widths)
{
    // With an "X" 7 pixels wide, widths {30, 10} give sections of 210 and 70 pixels.
    const int x = fontMetrics().horizontalAdvance(QLatin1Char('X'));
    // Widths beyond the header's columns are ignored.
    for (qsizetype i = 0; i < widths.size() && i < header()->count(); ++i)
        header()->resizeSection(int(i), widths.at(i) * x);
}

void TShellListView::refresh()
{
    model_->refresh();
}

} // namespace vexelto

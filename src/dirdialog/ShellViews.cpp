#include "dirdialog/ShellViews.h"

#include "dirdialog/ShellIcons.h"
#include "dirdialog/ShellTreeModel.h"
#include "gui/FileColumns.h"
#include "localization/Translation.h"
#include "platform/Mounts.h"
#include "platform/ProgramLocations.h"
#include "support/PathUtils.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSortFilterProxyModel>

namespace vexelto {

namespace {

constexpr int kRevealMilliseconds = 3000;

QString ExistingFolderOr(const QString& folder, const QString& fallback)
{
    return FolderExists(folder) ? folder : fallback;
}

std::vector<TShellTreeModel::Top> NetworkTops()
{
    std::vector<TShellTreeModel::Top> tops;
    for (const MountEntry& mount : NetworkMounts())
        tops.push_back({mount.mountPoint, mount.source + QStringLiteral(" (") + mount.mountPoint + QLatin1Char(')')});
    return tops;
}

} // namespace

void RereadFolder(QFileSystemModel& files, const QString& folder)
{
    if (!FolderExists(folder))
        return;
    // The model reads a folder again when it becomes the root path after
    // having been it before (leaving the root path marks it unread).
    QString elsewhere = QDir::cleanPath(folder + QLatin1String("/.."));
    if (elsewhere == QDir::cleanPath(folder))
        elsewhere = QDir::homePath() != QLatin1String("/") ? QDir::homePath() : QDir::tempPath();
    files.setRootPath(folder);
    files.setRootPath(elsewhere);
    files.setRootPath(folder);
}

// --- tree ---------------------------------------------------------------

TShellTreeView::TShellTreeView(QWidget* parent)
    : QTreeView(parent), files_(new QFileSystemModel(this)), model_(new TShellTreeModel(files_, this))
{
    files_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    files_->setReadOnly(true);
    // Without a root path the model reads no folder at all.
    files_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);

    revealTimer_.setSingleShot(true);
    connect(&revealTimer_, &QTimer::timeout, this, [this] { pendingReveal_.clear(); });
    connect(files_, &QFileSystemModel::directoryLoaded, this, &TShellTreeView::revealWhenLoaded);
    // Rows read or sorted above the selection move it out of view.
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TShellTreeView::keepRevealing);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TShellTreeView::keepRevealing);
}

void TShellTreeView::setRoot(const QString& root)
{
    root_ = root;
    const QString home = QDir::homePath();
    if (root == rfNetwork) {
        model_->setTops(NetworkTops(), dgettext("dialogs", "Network"),
                        ShellIconOf(ShellIcon::Network));
    } else if (root == rfDesktop) {
        model_->setTops({{ExistingFolderOr(SpecialFolderPath(CSIDL_DESKTOP), home), {}}});
    } else if (root == rfPersonal) {
        model_->setTops({{ExistingFolderOr(SpecialFolderPath(CSIDL_PERSONAL), home), {}}});
    } else if (root != rfMyComputer && FolderExists(root)) {
        model_->setTops({{root, {}}});
    } else {
        model_->setTops({{QStringLiteral("/"), {}}});
    }
    pendingReveal_.clear();
    for (int row = 0; row < model_->rowCount(); ++row)
        expand(model_->index(row, 0));
    setCurrentIndex(model_->index(0, 0));
}

bool TShellTreeView::setPath(const QString& path)
{
    if (!FolderExists(path))
        return false;
    const QModelIndex node = model_->indexOfFolder(path);
    if (!node.isValid())
        return false;
    setCurrentIndex(node);
    scrollTo(node);
    pendingReveal_ = QDir::cleanPath(path);
    revealTimer_.start(kRevealMilliseconds);
    return true;
}

void TShellTreeView::revealWhenLoaded(const QString& directory)
{
    if (!pendingReveal_.isEmpty() && IsSameOrBelow(pendingReveal_, QDir::cleanPath(directory)))
        keepRevealing();
}

void TShellTreeView::keepRevealing()
{
    if (pendingReveal_.isEmpty() || revealQueued_)
        return;
    // Once the view has laid out what arrived, in one go for a burst of rows.
    revealQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        revealQueued_ = false;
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
    return node.isValid() && !model_->isVirtual(node);
}

bool TShellTreeView::isLink(const QModelIndex& node) const
{
    return isFileSystemNode(node) && QFileInfo(pathOf(node)).isSymLink();
}

QString TShellTreeView::pathOf(const QModelIndex& node) const
{
    return model_->folderPath(node);
}

void TShellTreeView::refreshNode(const QModelIndex& node)
{
    if (!node.isValid())
        return;
    if (model_->isVirtual(node)) {
        setRoot(root_);
        return;
    }
    RereadFolder(*files_, pathOf(node));
}

void TShellTreeView::makeSelectedVisible()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void TShellTreeView::setShowHidden(bool show)
{
    QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot;
    if (show)
        filter |= QDir::Hidden;
    files_->setFilter(filter);
}

void TShellTreeView::setLinkedList(TShellListView* list)
{
    linkedList_ = list;
    showSelectionInList();
}

void TShellTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    showSelectionInList();
    emit selectedFolderChanged();
}

void TShellTreeView::showSelectionInList()
{
    if (linkedList_)
        linkedList_->setFolder(path());
}

// --- list ---------------------------------------------------------------

// The rows of the list's folder that are files, with the list's own column
// titles and sizes and dates in the program's locale; sorting is left to the file-system model, which knows
// sizes and dates as numbers.
class TShellListModel : public QSortFilterProxyModel {
public:
    explicit TShellListModel(QFileSystemModel* files, QObject* parent)
        : QSortFilterProxyModel(parent), files_(files)
    {
        setSourceModel(files);
    }

    void setFolder(const QModelIndex& folder)
    {
        folder_ = folder;
        invalidateFilter();
    }

    void setShowZip(bool show)
    {
        if (showZip_ == show)
            return;
        showZip_ = show;
        invalidateFilter();
    }

    void sort(int column, Qt::SortOrder order) override { files_->sort(column, order); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QSortFilterProxyModel::headerData(section, orientation, role);
        switch (section) {
        case 0: return dgettext("dialogs", "Name");
        case 1: return dgettext("dialogs", "Size");
        case 2: return dgettext("dialogs", "Type");
        case 3: return dgettext("dialogs", "Modified");
        default: return QVariant();
        }
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant localized = LocalizedFileColumn(mapToSource(index), role);
        return localized.isValid() ? localized : QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // The folders above the list's folder stay, so that it can be reached.
        if (parent != folder_)
            return true;
        const QModelIndex entry = files_->index(row, 0, parent);
        if (files_->isDir(entry))
            return false;
        return showZip_ || !files_->fileName(entry).endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    }

private:
    QFileSystemModel* files_;
    QPersistentModelIndex folder_;
    bool showZip_ = false;
};

TShellListView::TShellListView(QWidget* parent)
    : QTreeView(parent), files_(new QFileSystemModel(this)), model_(new TShellListModel(files_, this))
{
    files_->setReadOnly(false);
    setShowHidden(false);
    files_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setFolder(QString());
}

void TShellListView::setFolder(const QString& folder)
{
    folder_ = FolderExists(folder) ? QDir::cleanPath(folder) : QString();
    QModelIndex source;
    if (!folder_.isEmpty()) {
        files_->setRootPath(folder_);
        source = files_->index(folder_);
    }
    model_->setFolder(source);
    // Without a folder the root shows only the file system's root, which is
    // no file: the list stays empty.
    setRootIndex(model_->mapFromSource(source));
}

void TShellListView::setShowHidden(bool show)
{
    QDir::Filters filter = QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot;
    if (show)
        filter |= QDir::Hidden | QDir::System;
    files_->setFilter(filter);
}

void TShellListView::setShowZip(bool show)
{
    model_->setShowZip(show);
}

void TShellListView::SetColWidths(const QList<int>& widths)
{
    const int x = fontMetrics().horizontalAdvance(QLatin1Char('X'));
    for (qsizetype i = 0; i < widths.size() && i < header()->count(); ++i)
        header()->resizeSection(int(i), widths.at(i) * x);
}

void TShellListView::refresh()
{
    if (!folder_.isEmpty())
        RereadFolder(*files_, folder_);
}

} // namespace vexelto

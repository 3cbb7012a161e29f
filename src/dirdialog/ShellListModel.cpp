/*
 * Lists the files of one folder in four columns for the folder dialog. setFolder and refresh start
 * a background read through jobs_, whose worker builds a Row per entry with its kind guessed from
 * the name alone. arrive accepts those rows only when they come from the newest read of the
 * current folder. read_ owns every row as read, while rows_ holds pointers into read_ for the rows
 * that pass the hidden and zip filters, in sort order. show rebuilds rows_ and order sorts it, so
 * read_ must not change while rows_ points into it. setData renames the file on disk and updates
 * its row in place.
 */
#include "dirdialog/ShellListModel.h"

#include "dirdialog/FolderReading.h"

#include "gui/FileColumns.h"
#include "gui/MessageDialogs.h"
#include "localization/SystemErrorText.h"
#include "localization/Translation.h"
#include "platform/HiddenEntries.h"
#include "platform/NativePath.h"
#include "support/SafeFormat.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>

namespace vexelto {

struct TShellListModel::Row {
    ReadEntry file;
    QString type;     // the kind of file, in the program's language
    QString iconName; // of the kind, in the desktop's icon theme
};

namespace {

QDateTime DateOf(const FileTime& time)
{
    // Seconds and nanoseconds become milliseconds: seconds 10 with nanoseconds 250 000 000 gives
    // 10 250 ms, and anything below a millisecond is dropped.
    return QDateTime::fromMSecsSinceEpoch(time.seconds * 1000 + time.nanoseconds / 1000000);
}

} // namespace

TShellListModel::TShellListModel(QObject* parent) : QAbstractTableModel(parent) {}

TShellListModel::~TShellListModel() = default;

void TShellListModel::setFolder(const std::string& folder)
{
    // Asking for the same folder again does not read it again; refresh does that.
    if (folder == folder_)
        return;
    folder_ = folder;
    // rows_ is cleared together with read_ inside one reset, because its pointers would dangle
    // otherwise. The list stays empty until the new read arrives.
    beginResetModel();
    rows_.clear();
    read_.clear();
    endResetModel();
    read();
}

void TShellListModel::refresh()
{
    read();
}

void TShellListModel::read()
{
    // Every read takes a new generation, even when the folder is empty, so the result of any
    // earlier read that is still running is ignored by arrive.
    const quint64 generation = ++generation_;
    reading_ = !folder_.empty();
    if (!reading_)
        return;
    jobs_.start<std::vector<Row>>(
        "file list",
        [folder = folder_](std::stop_token) {
            // The kind by the name alone: reading thousands of files to tell would take long.
            const QMimeDatabase kinds;
            std::vector<Row> rows;
            for (ReadEntry& file : ReadFolderEntries(folder, false).entries) {
                const QMimeType kind = kinds.mimeTypeForFile(file.shown, QMimeDatabase::MatchExtension);
                // When the kind has no readable comment, its MIME name stands as the type text.
                rows.push_back(Row{std::move(file), kind.comment().isEmpty() ? kind.name() : kind.comment(), kind.iconName()});
            }
            return rows;
        },
        [this, folder = folder_, generation](std::vector<Row>& rows) { arrive(folder, generation, rows); });
}

void TShellListModel::arrive(const std::string& folder, quint64 generation, std::vector<Row>& rows)
{
    // Both the generation and the folder must still match; otherwise a newer read or another
    // folder has taken over and these rows are dropped.
    if (generation != generation_ || folder != folder_)
        return;
    reading_ = false;
    beginResetModel();
    // The rows are moved in and rows_ is rebuilt from them before endResetModel, so a view never
    // sees pointers into the old read_.
    read_ = std::move(rows);
    show();
    endResetModel();
    emit folderLoaded();
}

bool TShellListModel::isShown(const Row& row) const
{
    // The zip test ignores case, so "A.ZIP" is left out as well while showZip_ is false.
    return (showHidden_ || !row.file.hidden)
           && (showZip_ || !row.file.shown.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive));
}

// The rows shown, in the order asked for.
void TShellListModel::show()
{
    rows_.clear();
    for (Row& row : read_)
        if (isShown(row))
            rows_.push_back(&row);
    order();
}

// Ascending by the sort column, names after; descending the other way round.
void TShellListModel::order()
{
    // Ties in the sort column fall back to name order inside before. Reversing for descending also
    // reverses those ties: sizes a 10, b 10, c 20 sort as a, b, c ascending and c, b, a
    // descending.
    std::stable_sort(rows_.begin(), rows_.end(), [this](const Row* a, const Row* b) { return before(*a, *b); });
    if (sortOrder_ == Qt::DescendingOrder)
        std::reverse(rows_.begin(), rows_.end());
}

void TShellListModel::setShowHidden(bool show)
{
    if (show == showHidden_)
        return;
    beginResetModel();
    showHidden_ = show;
    this->show();
    endResetModel();
}

void TShellListModel::setShowZip(bool show)
{
    if (show == showZip_)
        return;
    beginResetModel();
    showZip_ = show;
    this->show();
    endResetModel();
}

bool TShellListModel::before(const Row& a, const Row& b) const
{
    const FileStatus& x = a.file.entry.status;
    const FileStatus& y = b.file.entry.status;
    switch (sortColumn_) {
    case Size:
        if (x.size != y.size)
            return x.size < y.size;
        break;
    case Type:
        if (const int order = QString::localeAwareCompare(a.type, b.type); order != 0)
            return order < 0;
        break;
    case Modified:
        if (x.modified != y.modified)
            return x.modified < y.modified;
        break;
    default:
        break;
    }
    return ShownBefore(a.file, b.file);
}

void TShellListModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the view's selection, are remembered by the Row they point at,
    // since Rows in read_ do not move during a sort. After ordering, each is found again and moved
    // to its new row with its old column; a selected row that ends up third moves to row 2.
    const QModelIndexList before = persistentIndexList();
    std::vector<const Row*> kept;
    for (const QModelIndex& index : before)
        kept.push_back(rows_[std::size_t(index.row())]);
    sortColumn_ = column;
    sortOrder_ = order;
    this->order();
    QModelIndexList after;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto at = std::find(rows_.begin(), rows_.end(), kept[i]);
        after << index(int(at - rows_.begin()), before.at(qsizetype(i)).column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TShellListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TShellListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QIcon TShellListModel::iconOf(const Row& row) const
{
    // Icons are cached by theme name in a mutable hash so that const data() can fill it. A name
    // the theme lacks gets the generic file icon.
    auto known = icons_.constFind(row.iconName);
    if (known == icons_.constEnd())
        known = icons_.insert(row.iconName,
                              QIcon::fromTheme(row.iconName, QFileIconProvider().icon(QFileIconProvider::File)));
    return *known;
}

QVariant TShellListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= rows_.size())
        return QVariant();
    const Row& row = *rows_[std::size_t(index.row())];
    const FileStatus& status = row.file.entry.status;
    // The exact path is answered for any column, before the role and column checks below.
    if (role == ExactPathRole)
        return ExactText(JoinedPath(folder_, row.file.entry.name));
    if (role == Qt::DecorationRole && index.column() == Name)
        return iconOf(row);
    if (role == Qt::TextAlignmentRole && index.column() == Size)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Beyond the icon and the size alignment, only display and edit text are served.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case Name:
        return row.file.shown;
    case Size:
        return FileSizeText(qint64(status.size));
    case Type:
        return row.type;
    case Modified:
        return FileDateText(DateOf(status.modified));
    default:
        return QVariant();
    }
}

QVariant TShellListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Name: return dgettext("dialogs", "Name");
    case Size: return dgettext("dialogs", "Size");
    case Type: return dgettext("dialogs", "Type");
    case Modified: return dgettext("dialogs", "Modified");
    default: return QVariant();
    }
}

Qt::ItemFlags TShellListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the Name column can be edited, which starts a rename through setData.
    return index.column() == Name ? flags | Qt::ItemIsEditable : flags;
}

// Renaming in place: the file keeps its folder, and no other file is replaced.
bool TShellListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != Name || std::size_t(index.row()) >= rows_.size())
        return false;
    Row& row = *rows_[std::size_t(index.row())];
    const QString name = value.toString();
    // An empty or unchanged name leaves the file alone and reports no change.
    if (name.isEmpty() || name == row.file.shown)
        return false;
    const std::string bytes = NativePath(name);
    // A name holding "/" or being "." or ".." is refused with EINVAL and reported like a system
    // error, so a rename never leaves the folder.
    const int error = name.contains(u'/') || bytes == "." || bytes == ".."
                          ? EINVAL
                          : RenameWithoutReplacing(JoinedPath(folder_, row.file.entry.name), JoinedPath(folder_, bytes));
    if (error != 0) {
        ErrorDialog(SafeFormat(dgettext("dialogs", "%s cannot be renamed to %s:\r\n%s"),
                               {row.file.shown, name, SystemErrorText(error)}));
        return false;
    }
    // After a successful rename, the row's bytes, text, sort key and hidden flag follow the new
    // name. The row keeps its place until the next sort or read.
    row.file.entry.name = bytes;
    row.file.shown = DisplayPath(bytes);
    row.file.key = NameOrder().keyOf(row.file.shown);
    row.file.hidden = IsHiddenEntry(folder_, bytes);
    // The change is announced across all four columns, Name through Modified.
    emit dataChanged(index.siblingAtColumn(Name), index.siblingAtColumn(Modified));
    return true;
}

} // namespace vexelto

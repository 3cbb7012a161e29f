#include "dirdialog/FolderCommands.h"

#include "dirdialog/ShellDirDlg.h"
#include "dirdialog/ShellViews.h"
#include "gui/InputBox.h"
#include "gui/MessageDialogs.h"
#include "gui/SelectDlg.h"
#include "localization/Translation.h"
#include "platform/Mounts.h"
#include "platform/ProgramLocations.h"
#include "support/PathUtils.h"
#include "support/SafeFormat.h"
#include "support/VisibleText.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>

namespace vexelto {

namespace {

bool IsRealFolder(const QFileInfo& entry)
{
    return entry.isDir() && !entry.isSymLink();
}

// On Linux the folder's write permission decides whether its entries can
// be deleted, as the read-only attribute does elsewhere.
void MakeOwnerAccessible(const QString& folder)
{
    const QFile::Permissions needed = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions now = QFile::permissions(folder);
    if ((now & needed) != needed)
        QFile::setPermissions(folder, now | needed);
}

void DeleteTree(const QString& baseDir, const QString& subPath, bool deleteBase, quint64 device,
                TDeleteCounts& counts)
{
    const QString dir = subPath.isEmpty() ? baseDir : AppendPathDelimiter(baseDir) + subPath;
    MakeOwnerAccessible(dir);
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                          | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (IsRealFolder(entry) && DeviceOf(entry.filePath()) == device)
            DeleteTree(baseDir, AppendPathDelimiter(subPath) + entry.fileName(), deleteBase, device, counts);
    }
    bool filesGone = true;
    for (const QFileInfo& entry : entries) {
        if (IsRealFolder(entry))
            continue;
        if (QFile::remove(entry.filePath())) {
            ++counts.Files;
        } else {
            ++counts.Errors;
            filesGone = false;
        }
    }
    if (!filesGone)
        return;
    if (deleteBase || !subPath.isEmpty()) {
        if (QDir().rmdir(dir))
            ++counts.Dirs;
        else
            ++counts.Errors;
    }
}

QString CanonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

QStringList UserFolders()
{
    QStringList folders{QDir::homePath(), SpecialFolderPath(CSIDL_PROFILE)};
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation,
          QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation})
        folders.append(QStandardPaths::writableLocation(location));
    QStringList canonical;
    for (const QString& folder : std::as_const(folders)) {
        if (!folder.isEmpty())
            canonical.append(CanonicalOrClean(folder));
    }
    return canonical;
}

QString Shown(const QString& path)
{
    return ShowControlCharacters(path);
}

} // namespace

void DeleteFolderTree(const QString& BaseDir, bool DeleteBase, TDeleteCounts& Counts)
{
    const QString base = QDir::cleanPath(BaseDir);
    const QFileInfo info(base);
    if (BaseDir.isEmpty() || !info.isDir())
        return;
    if (info.isSymLink()) {
        if (DeleteBase) {
            if (QFile::remove(base))
                ++Counts.Dirs;
            else
                ++Counts.Errors;
        }
        return;
    }
    if (const std::optional<quint64> device = DeviceOf(base))
        DeleteTree(base, QString(), DeleteBase, *device, Counts);
}

int ShellItemDelete(const QString& Folder, bool AllowUndo)
{
    const QString folder = QDir::cleanPath(Folder);
    if (!AllowUndo) {
        TDeleteCounts counts;
        DeleteFolderTree(folder, true, counts);
        return int(counts.Errors);
    }
    QFile file(folder);
    if (file.moveToTrash())
        return 0;
    return file.error() != QFileDevice::NoError ? int(file.error()) : int(QFileDevice::UnspecifiedError);
}

bool IsProtectedFolder(const QString& path)
{
    if (path.isEmpty())
        return true;
    const QString folder = QDir::cleanPath(path);
    if (QFileInfo(folder).isSymLink())
        return false;
    const QString real = CanonicalOrClean(folder);
    if (real == QLatin1String("/") || IsMountPoint(folder) || IsMountPoint(real))
        return true;
    const QStringList userFolders = UserFolders();
    return std::any_of(userFolders.begin(), userFolders.end(),
                       [&](const QString& userFolder) { return IsSameOrBelow(userFolder, real); });
}

bool IsNameInsideFolder(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// --- the dialog's commands -------------------------------------------------

void TShellDirDialog::spbNewClick()
{
    const QString folder = ShellTreeView->path();
    QString name;
    if (InputQuery(folder, dgettext("dialogs", "New subdirectory:"), name)) {
        const QString full = AppendPathDelimiter(folder) + name;
        // A folder is only made inside the selected one.
        if (!folder.isEmpty() && IsNameInsideFolder(name) && CreateFolderPath(full)) {
            ShellTreeView->setRoot(rfMyComputer);
            ShellTreeView->setPath(QDir::cleanPath(full));
            ShellTreeView->makeSelectedVisible();
        } else {
            ErrorDialog(SafeFormat(dgettext("dialogs", "Could not create directory:\r\n%s!"), {Shown(full)}));
        }
    }
    ShellTreeView->setFocus();
}

bool TShellDirDialog::MoveSelectionOff(const QString& doomed)
{
    spbUpClick();
    if (!IsSameOrBelow(ShellTreeView->path(), doomed))
        return true;
    ShellTreeView->setRoot(rfMyComputer);
    return ShellTreeView->setPath(QDir::cleanPath(doomed + QLatin1String("/..")));
}

void TShellDirDialog::itmDeleteClick()
{
    const QModelIndex node = ShellTreeView->selectedNode();
    if (!node.isValid())
        return;
    const QString path = ShellTreeView->pathOf(node);
    const QString shown = Shown(path.isEmpty() ? node.data().toString() : path);
    const QString failure = SafeFormat(dgettext("dialogs", "Error deleting directory:\r\n%s!"), {shown});
    if (!ShellTreeView->isFileSystemNode(node) || IsProtectedFolder(path)) {
        ErrorDialog(failure);
        return;
    }
    const int answer = SelectOption(dgettext("dialogs", "Delete directory"),
                                    SafeFormat(dgettext("dialogs", "Delete \"%s\""), {shown}), mtConfirmation,
                                    fsBold, {dgettext("dialogs", "Definitely"), dgettext("dialogs", "To recycle bin")},
                                    QString(), 0, -1, QString());
    if (answer < 0)
        return;
    MoveSelectionOff(path);
    bool failed = false;
    if (answer == 0) {
        TDeleteCounts counts;
        DeleteFolderTree(path, true, counts);
        failed = counts.Errors > 0;
        if (!failed)
            InfoDialog(SafeFormat(dgettext("dialogs", "%u directories with %u files deleted!"),
                                  {counts.Dirs, counts.Files}));
    } else {
        failed = ShellItemDelete(path, true) != 0;
        if (!failed)
            InfoDialog(SafeFormat(dgettext("dialogs", "%s moved to Recycle Bin!"), {shown}));
    }
    if (failed)
        ErrorDialog(failure);
    itmUpdateClick();
}

void TShellDirDialog::itmUpdateClick()
{
    const QModelIndex node = ShellTreeView->selectedNode();
    if (node.isValid())
        ShellTreeView->refreshNode(node);
    if (ShellTreeView->linkedList())
        ShellListView->refresh();
}

void TShellDirDialog::PopupMenuPopup(const QPoint& pos)
{
    const QModelIndex under = ShellTreeView->indexAt(pos);
    if (under.isValid())
        ShellTreeView->setCurrentIndex(under);
    itmUpdateClick();
    const bool folder = ShellTreeView->isFileSystemNode(ShellTreeView->selectedNode());
    itmCreate->setEnabled(folder);
    itmDelete->setEnabled(folder);
    PopupMenu->popup(ShellTreeView->viewport()->mapToGlobal(pos));
}

} // namespace vexelto

/*
 * Commands of the folder dialog's tree: creating a subfolder, deleting the selected folder for
 * good or to the recycle bin, refreshing, and the context menu that enables these. For a deletion,
 * the chosen folder is opened once as a ChosenFolder, and that same object is used for the
 * protection check, the trash move and the recursive delete. Empty paths, mount points and folders
 * that IsKeptFolder matches against the user's standard folders are refused. Failures are shown as
 * a message followed by at most five "path: reason" lines, with EXDEV and ESTALE given a meaning
 * that fits each command.
 */
#include "dirdialog/FolderCommands.h"

#include "dirdialog/ShellDirDlg.h"
#include "dirdialog/ShellViews.h"
#include "gui/InputBox.h"
#include "gui/MessageDialogs.h"
#include "gui/SelectDlg.h"
#include "localization/SystemErrorText.h"
#include "localization/Translation.h"
#include "platform/FolderTree.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/SystemErrors.h"
#include "platform/ProgramLocations.h"
#include "platform/Trash.h"
#include "support/PathUtils.h"
#include "support/SafeFormat.h"
#include "support/VisibleText.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>


namespace vexelto {

namespace {

constexpr std::size_t kFailuresShown = 5;

QStringList UserFolders()
{
    // Home, the profile folder and the writable standard locations; any location that comes back
    // empty is dropped.
    QStringList folders{QDir::homePath(), SpecialFolderPath(CSIDL_PROFILE)};
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation,
          QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation})
        folders.append(QStandardPaths::writableLocation(location));
    folders.removeAll(QString());
    return folders;
}

// A path in a message as its box shows it: with the system's delimiters.
QString Shown(const QString& path)
{
    return ShowControlCharacters(QDir::toNativeSeparators(path));
}

QString Shown(const std::string& path)
{
    return Shown(DisplayPath(path));
}

// "file: reason"; EXDEV stands for the reason given, ESTALE for a folder
// put in the place of the one chosen or walked.
QString FailureLine(const PathError& failure, const QString& exdevReason)
{
    // EXDEV's meaning is chosen by the caller: another mount in a delete, a name leading outside
    // the folder in a create, or the system's own text.
    const QString reason = failure.error == EXDEV    ? exdevReason
                           : failure.error == ESTALE ? dgettext("dialogs", "another folder has taken its place")
                                                     : SystemErrorText(failure.error);
    return Shown(failure.path) + QStringLiteral(": ") + reason;
}

// The failures under a message, the first few of them.
QString WithFailures(const QString& message, const std::vector<PathError>& failures, const QString& exdevReason)
{
    QStringList lines{message, QString()};
    // Example: 8 failures show the first 5 lines, then "… and 3 more".
    for (std::size_t i = 0; i < failures.size() && i < kFailuresShown; ++i)
        lines.append(FailureLine(failures[i], exdevReason));
    if (failures.size() > kFailuresShown)
        lines.append(SafeFormat(dgettext("dialogs", "… and %u more"), {quint32(failures.size() - kFailuresShown)}));
    // Lines are joined with CR LF, like the dialogs' other texts.
    return lines.join(QStringLiteral("\r\n"));
}

QString DeleteFailure(const QString& shown)
{
    return SafeFormat(dgettext("dialogs", "Error deleting directory:\r\n%s!"), {shown});
}

void DeleteForGood(const ChosenFolder& folder, const QString& shown)
{
    // Success is judged by result.errors alone; the lines shown on failure come from
    // result.failures.
    const TreeDeletion result = DeleteFolderTree(folder, true);
    if (result.errors == 0) {
        InfoDialog(SafeFormat(dgettext("dialogs", "%u directories with %u files deleted!"),
                              {result.dirs, result.files}));
        return;
    }
    ErrorDialog(WithFailures(DeleteFailure(shown), result.failures,
                             dgettext("dialogs", "another file system is mounted here")));
}

} // namespace

bool IsProtectedFolder(const QString& path)
{
    // An empty path is protected outright. Otherwise the cleaned path is opened as a ChosenFolder
    // and checked the same way.
    return path.isEmpty() || IsProtectedFolder(ChosenFolder(NativePath(QDir::cleanPath(path))));
}

bool IsProtectedFolder(const ChosenFolder& folder)
{
    // An empty path, as built for a node that is not a file-system folder, counts as protected.
    if (folder.path().empty())
        return true;
    // A link is not protected, even one that leads to a user folder or a mount point.
    if (folder.status() && folder.status()->isLink())
        return false;
    std::vector<std::string> kept;
    for (const QString& userFolder : UserFolders())
        kept.push_back(NativePath(userFolder));
    return IsMountPoint(DisplayPath(folder.path())) || IsKeptFolder(folder, kept);
}

// --- the dialog's commands -------------------------------------------------

void TShellDirDialog::spbNewClick()
{
    const QString folder = ShellTreeView->path();
    QString name;
    if (InputQuery(DisplayText(folder), dgettext("dialogs", "New subdirectory:"), name)) {
        // The full path is built only for the error message; on success the tree selects
        // made.path, the path MakeFolderBeneath reports.
        const std::string full = JoinedPath(ExactBytes(folder), NativePath(name));
        // A node with no file-system path cannot hold a new folder, and is reported as ENOENT.
        const PathError made = folder.isEmpty() ? PathError{NativePath(name), ENOENT}
                                                : MakeFolderBeneath(ExactBytes(folder), NativePath(name));
        if (made.error == 0) {
            // On success the tree goes back to its top root and then selects the new folder.
            ShellTreeView->setRoot(rfMyComputer);
            ShellTreeView->setPath(ExactText(made.path));
            ShellTreeView->makeSelectedVisible();
        } else {
            const QString message = SafeFormat(dgettext("dialogs", "Could not create directory:\r\n%s!"), {Shown(full)});
            ErrorDialog(WithFailures(message, {made}, dgettext("dialogs", "the name leads outside the selected folder")));
        }
    }
    ShellTreeView->setFocus();
}

bool TShellDirDialog::MoveSelectionOff(const QString& doomed)
{
    // Going up once is enough unless the selection is still at or below the doomed folder. In that
    // case the tree is reset and the folder's parent is selected, and the result tells whether
    // that selection succeeded.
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
    const QString shown = path.isEmpty() ? Shown(node.data().toString()) : Shown(ExactBytes(path));
    // Opened once: the folder checked is the one asked about and deleted.
    const ChosenFolder chosen(ShellTreeView->isFileSystemNode(node) ? ExactBytes(path) : std::string());
    if (IsProtectedFolder(chosen)) {
        ErrorDialog(DeleteFailure(shown));
        return;
    }
    const QString title = dgettext("dialogs", "Delete directory");
    // Answer 0 is Definitely and 1 is the recycle bin; a negative answer cancels.
    const int answer = SelectOption(title, SafeFormat(dgettext("dialogs", "Delete \"%s\""), {shown}), mtConfirmation,
                                    fsBold, {dgettext("dialogs", "Definitely"), dgettext("dialogs", "To recycle bin")},
                                    QString(), 0, -1, QString());
    if (answer < 0)
        return;
    // Moves the tree's selection off the folder before anything is deleted.
    MoveSelectionOff(path);
    if (answer == 0) {
        DeleteForGood(chosen, shown);
    } else if (!chosen.isStillThere()) {
        ErrorDialog(WithFailures(DeleteFailure(shown), {{chosen.path(), ESTALE}}, SystemErrorText(EXDEV)));
    } else {
        const TrashMove move = MoveToTrash(chosen);
        const PathError failure{move.failure, move.error};
        switch (move.outcome) {
        case TrashMove::Outcome::Moved:
            // The Windows shell keeps its recycle bin's names to itself.
            InfoDialog(move.trashedAs.empty()
                           ? SafeFormat(dgettext("dialogs", "%s moved to Recycle Bin!"), {shown})
                           : SafeFormat(dgettext("dialogs", "%s moved to the recycle bin:\r\n%s"),
                                        {shown, Shown(move.trashedAs)}));
            break;
        case TrashMove::Outcome::NoTrash:
            // Never somewhere the user did not ask for: for good, or not at all.
            if (ConfirmDialog(title, SafeFormat(dgettext("dialogs", "%s cannot be moved to a recycle bin:\r\n%s"
                                                                    "\r\n\r\nDelete it for good?"),
                                                {shown, FailureLine(failure, SystemErrorText(EXDEV))})))
                DeleteForGood(chosen, shown);
            else
                ShellTreeView->setPath(path);
            break;
        case TrashMove::Outcome::Failed:
            // A failed move is reported with its path and error; nothing is deleted for good.
            ErrorDialog(WithFailures(DeleteFailure(shown), {failure}, SystemErrorText(EXDEV)));
            break;
        }
    }
    // Refreshes the tree, and the list if it is linked, after every outcome that follows the
    // question.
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
    // Right-clicking a node selects it first, so the menu acts on that node.
    const QModelIndex under = ShellTreeView->indexAt(pos);
    if (under.isValid())
        ShellTreeView->setCurrentIndex(under);
    itmUpdateClick();
    // Create and Delete are enabled only on file-system folder nodes.
    const bool folder = ShellTreeView->isFileSystemNode(ShellTreeView->selectedNode());
    itmCreate->setEnabled(folder);
    itmDelete->setEnabled(folder);
    PopupMenu->popup(ShellTreeView->viewport()->mapToGlobal(pos));
}

} // namespace vexelto

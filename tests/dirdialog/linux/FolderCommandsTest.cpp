/*
 * Exercises the Linux folder commands of the directory dialog: deleting the selected folder for
 * good or to the trash, and making new subfolders. Each test builds folders below the fixture's
 * home, selects one in the tree, queues the answers the dialogs will get through
 * ScopedDialogAnswers, fires an action by its object name, and then checks the disk, the tree's
 * selected path and the dialogs that DialogAnswers recorded. The order matters: answers must be
 * queued before the action is triggered, because the command consumes them while it runs. For the
 * delete question, answer 0 picks "Definitely" and 1 picks "To recycle bin".
 */
#include "dirdialog/DirDialogFixture.h"

#include "common/LockedFolder.h"
#include "dirdialog/FolderCommands.h"
#include "dirdialog/ShellTreeModel.h"
#include "gui/DialogAnswers.h"
#include "gui/MessageDialogs.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto {
namespace {

class FolderCommandsTest : public testing::DirDialogTest {
protected:
    // Resets the root to rfMyComputer before every selection, so a path is always looked up from
    // the same root even after a test switched to another one. A path the tree cannot select stops
    // the test here.
    void Select(const QString& path)
    {
        tree()->setRoot(rfMyComputer);
        ASSERT_TRUE(tree()->setPath(path)) << path.toStdString();
    }

    // trigger() runs the command before returning, so its dialogs, disk changes and new selection
    // can be checked on the next line.
    void Trigger(const char* action) { control<QAction>(action)->trigger(); }

    // Writes a single byte. Permissions are set only after the file is closed, so a file can be
    // read-only and still have content; the empty default leaves the permissions as created.
    static void Write(const QString& path, QFile::Permissions permissions = {})
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("x");
        file.close();
        if (permissions) {
            ASSERT_TRUE(QFile::setPermissions(path, permissions));
        }
    }

    // Flattens each shown dialog to "kind:text", so a whole sequence of questions and messages can
    // be compared in one list.
    static QStringList Kinds()
    {
        QStringList kinds;
        for (const ShownDialog& shown : DialogAnswers::shown())
            kinds << shown.kind + QLatin1Char(':') + shown.text;
        return kinds;
    }
};

TEST_F(FolderCommandsTest, DeleteForGoodRemovesTheWholeTreeAndCountsIt)
{
    const QString parent = folder("Projects");
    const QString doomed = folder("Projects/old");
    folder("Projects/old/a");
    const QString b = folder("Projects/old/b");
    Write(doomed + "/top.txt");
    Write(doomed + "/a/one.txt");
    Write(doomed + "/a/read-only.txt", QFile::ReadOwner);
    Write(b + "/.hidden");
    // The pipe counts as one of the files. The tally is top.txt, one.txt, read-only.txt, .hidden,
    // pipe and the odd name, which is 6 files in old, a and b, which is 3 directories.
    ASSERT_EQ(::mkfifo(QFile::encodeName(b + "/pipe").constData(), 0600), 0);
    // A name that is no UTF-8.
    const int odd = ::open((QFile::encodeName(b) + "/caf\xe9").constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(odd, 0);
    ::close(odd);
    // b loses owner write permission; the test still expects it and everything in it to be gone.
    ASSERT_TRUE(QFile::setPermissions(b, QFile::ReadOwner | QFile::ExeOwner));
    Select(doomed);

    ScopedDialogAnswers answers{0};
    Trigger("itmDelete");
    EXPECT_FALSE(QFileInfo::exists(doomed));
    // After the delete, the selection moves up to the parent of the removed folder.
    EXPECT_EQ(tree()->path(), parent);
    const QList<ShownDialog>& shown = DialogAnswers::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].kind, QStringLiteral("option"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Delete directory"));
    EXPECT_EQ(shown[0].text, "Delete \"" + doomed + "\"");
    EXPECT_EQ(shown[0].buttons, QStringList({"Definitely", "To recycle bin", "Cancel"}));
    // The focus starts on Cancel, the third button.
    EXPECT_EQ(shown[0].focusedButton, 2);
    EXPECT_EQ(shown[1].type, mtInformation);
    EXPECT_EQ(shown[1].text, QStringLiteral("3 directories with 6 files deleted!"));
}

TEST_F(FolderCommandsTest, AFileThatStaysKeepsItsFolderAndAllAbove)
{
    const QString doomed = folder("Projects/old");
    folder("Projects/old/free");
    const QString locked = folder("Projects/old/deep/locked");
    Write(doomed + "/free/gone.txt");
    Write(doomed + "/gone-too.txt");
    Write(locked + "/kept.txt");
    LockedFolder lock(locked);
    // Without the immutable flag nothing can be made to stay, so the test has nothing to show.
    if (!lock.immutable())
        GTEST_SKIP() << "needs the immutable flag (root on a file system that has it)";
    Select(doomed);

    ScopedDialogAnswers answers{0};
    Trigger("itmDelete");
    EXPECT_TRUE(QFileInfo::exists(locked + "/kept.txt"));
    EXPECT_FALSE(QFileInfo::exists(doomed + "/free"));
    EXPECT_FALSE(QFileInfo::exists(doomed + "/gone-too.txt"));
    // The file that stayed is named with its reason; the folders above stay because of it.
    EXPECT_EQ(Kinds(), QStringList({"option:Delete \"" + doomed + "\"",
                                    "message:Error deleting directory:\r\n" + doomed + "!\r\n\r\n" + locked
                                        + "/kept.txt: Operation not permitted"}));
}

TEST_F(FolderCommandsTest, CancelChangesNothingAndRereadsNothing)
{
    const QString doomed = folder("Projects/old");
    Write(doomed + "/file.txt");
    Select(doomed);
    // Waits until the tree has finished reading, so the zero checked after Cancel shows that
    // Cancel started no read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree()->shellModel()->pendingReads() == 0; }));
    // -1 answers the question as cancelled.
    ScopedDialogAnswers answers{-1};
    Trigger("itmDelete");
    EXPECT_TRUE(QFileInfo::exists(doomed + "/file.txt"));
    EXPECT_EQ(tree()->path(), doomed);
    EXPECT_EQ(tree()->shellModel()->pendingReads(), 0);
    EXPECT_EQ(DialogAnswers::shown().size(), 1);
}

TEST_F(FolderCommandsTest, ALinkInsideGoesAsALinkAndWhatItLeadsToStays)
{
    const QString outside = folder("Keep");
    Write(outside + "/precious.txt");
    const QString doomed = folder("Projects/old");
    Write(doomed + "/own.txt");
    ASSERT_TRUE(QFile::link(outside, doomed + "/link"));
    Select(doomed);

    ScopedDialogAnswers answers{0};
    Trigger("itmDelete");
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.txt"));
    // The link is counted as a file next to own.txt, which gives 2 files, and only old is counted
    // as a directory.
    EXPECT_EQ(DialogAnswers::lastShown().text, QStringLiteral("1 directories with 2 files deleted!"));

}

// While the question is on the screen another folder takes the chosen one's
// place: neither is deleted or moved to the trash, and the message says why.
TEST_F(FolderCommandsTest, AFolderPutInTheChosenOnesPlaceIsLeftAlone)
{
    // Runs the swap once with "Definitely" and once with "To recycle bin"; moved is old0 or old1
    // depending on the answer.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        const QString doomed = folder("Projects/old");
        Write(doomed + "/chosen.txt");
        const QString moved = doomed + QString::number(answer);
        Select(doomed);
        ScopedDialogAnswers answers{answer};
        // Runs while the delete question is shown. It moves the chosen folder away and makes a
        // different folder at the same path, before the command acts.
        DialogAnswers::setWhenShown([&](const ShownDialog& shown) {
            if (shown.kind != QLatin1String("option"))
                return;
            ASSERT_TRUE(QDir().rename(doomed, moved));
            folder("Projects/old");
            Write(doomed + "/other.txt");
        });
        Trigger("itmDelete");
        EXPECT_TRUE(QFileInfo::exists(doomed + "/other.txt"));
        EXPECT_TRUE(QFileInfo::exists(moved + "/chosen.txt"));
        EXPECT_EQ(Kinds().last(), "message:Error deleting directory:\r\n" + doomed + "!\r\n\r\n" + doomed
                                      + ": another folder has taken its place");
        // Clears the path so that the next round's folder() call starts from an empty old.
        ASSERT_TRUE(QDir(doomed).removeRecursively());
    }
}

TEST_F(FolderCommandsTest, SystemAndUserFoldersAreNeverDeleted)
{
    const QString share = folder("mnt/share");
    mountNetworkShare("//nas/share", share);
    const QString holder = QFileInfo(home()).absolutePath();
    for (const QString& path : {QStringLiteral("/"), home(), holder, documents(), home() + "/Desk", share}) {
        // With no answers queued, any question would be cancelled. The single expected message
        // therefore proves that no question was asked.
        ScopedDialogAnswers answers;  // a question would be cancelled
        Select(path);
        Trigger("itmDelete");
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(Kinds(), QStringList("message:Error deleting directory:\r\n" + path + "!")) << path.toStdString();
    }

    ScopedDialogAnswers answers;
    // The network root's top node is virtual and is named "Network" in the message.
    tree()->setRoot(rfNetwork);
    Trigger("itmDelete");
    EXPECT_EQ(Kinds(), QStringList("message:Error deleting directory:\r\nNetwork!"));

    // Another name for the same folders is protected too; a link itself is not.
    const QString link = folder("Links") + "/up";
    // The link points at home's parent folder, so link/<home name> reaches home by a second path.
    ASSERT_TRUE(QFile::link(holder, link));
    const QString homeByLink = link + "/" + QFileInfo(home()).fileName();
    EXPECT_TRUE(IsProtectedFolder(homeByLink));
    EXPECT_TRUE(IsProtectedFolder(homeByLink + "/Docs"));
    EXPECT_FALSE(IsProtectedFolder(link));
    EXPECT_FALSE(IsProtectedFolder(homeByLink + "/Links"));
}

// A home without ~/.local/share: the trash is made there, never in the
// current folder, and the message says where the folder went.
TEST_F(FolderCommandsTest, ToTheTrash)
{
    const QString work = folder("work");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work);
    const QString doomed = folder("Desk/old");
    Write(doomed + "/file.txt");
    // Right below the top node of the desktop root: the selection still moves off it.
    tree()->setRoot(rfDesktop);
    ASSERT_TRUE(tree()->setPath(doomed));
    ScopedDialogAnswers answers{1};
    Trigger("itmDelete");
    // Restored right after the command, before any check runs.
    QDir::setCurrent(previous);
    const QString trashed = home() + "/.local/share/Trash/files/old";
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_TRUE(QFileInfo::exists(trashed + "/file.txt"));
    EXPECT_TRUE(QFileInfo::exists(home() + "/.local/share/Trash/info/old.trashinfo"));
    EXPECT_TRUE(QDir(work).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(DialogAnswers::lastShown().text, doomed + " moved to the recycle bin:\r\n" + trashed);
    // The selection moves to Desk, the parent of the trashed folder.
    EXPECT_EQ(tree()->path(), home() + "/Desk");
}

// No trash to be had: the user decides whether it goes for good.
TEST_F(FolderCommandsTest, WithoutATrashTheUserIsAskedToDeleteForGood)
{
    folder(".local/share");
    // A plain file at the trash's path makes the move fail with "Not a directory".
    Write(home() + "/.local/share/Trash");  // a file where the trash belongs
    const QString parent = folder("Projects");
    const QString doomed = folder("Projects/old");
    Write(doomed + "/file.txt");
    const QString question = doomed + " cannot be moved to a recycle bin:\r\n" + home()
                             + "/.local/share/Trash: Not a directory\r\n\r\nDelete it for good?";

    Select(doomed);
    {
        // The first answer picks "To recycle bin"; the second answers the follow-up question with
        // No, which keeps the folder and the selection.
        ScopedDialogAnswers answers{1, int(mrNo)};
        Trigger("itmDelete");
        EXPECT_TRUE(QFileInfo::exists(doomed + "/file.txt"));
        EXPECT_EQ(Kinds().last(), "message:" + question);
        EXPECT_EQ(tree()->path(), doomed);
    }
    ScopedDialogAnswers answers{1, int(mrYes)};
    Trigger("itmDelete");
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_EQ(Kinds(), QStringList({"option:Delete \"" + doomed + "\"", "message:" + question,
                                    "message:1 directories with 1 files deleted!"}));
    EXPECT_EQ(tree()->path(), parent);
}

TEST_F(FolderCommandsTest, NewFolderMakesNestedFoldersAndSelectsTheLast)
{
    const QString parent = folder("Projects");
    Select(parent);
    // The input dialog receives "a/b", so two levels are made in one step.
    ScopedDialogAnswers answers{QStringLiteral("a/b")};
    control<QToolButton>("spbNew")->click();
    EXPECT_TRUE(QFileInfo(parent + "/a/b").isDir());
    EXPECT_EQ(tree()->path(), parent + "/a/b");
    EXPECT_EQ(tree()->root(), rfMyComputer);
    const ShownDialog input = DialogAnswers::shown().first();
    EXPECT_EQ(input.kind, QStringLiteral("input"));
    EXPECT_EQ(input.title, parent);
    EXPECT_EQ(input.text, QStringLiteral("New subdirectory:"));
    EXPECT_EQ(DialogAnswers::shown().size(), 1);

    // An empty name selects the folder again, silently.
    ScopedDialogAnswers empty{QString(""), QVariant()};
    Trigger("itmCreate");
    EXPECT_EQ(tree()->path(), parent + "/a/b");
    Trigger("itmCreate");  // cancelled
    // Only the two input dialogs were shown: neither the empty name nor the cancel produced a
    // message.
    EXPECT_EQ(DialogAnswers::shown().size(), 2);
}

TEST_F(FolderCommandsTest, NewFolderNamesThatLeaveTheFolderAreRefused)
{
    const QString parent = folder("Projects/inner");
    const QString outside = folder("Outside");
    ASSERT_TRUE(QFile::link(outside, parent + "/link"));
    const QString leaves = "the name leads outside the selected folder";
    struct Case {
        QString name;
        QString failure;  // the line under the message
    };
    // The cases are a climb with "..", a climb hidden behind a subfolder, a path through a link
    // that points outside, and an absolute path. The absolute path is appended to parent and is
    // still refused.
    for (const Case& c : {Case{"../escape", parent + "/../escape: " + leaves},
                          Case{"x/../../escape", parent + "/x/../../escape: " + leaves},
                          Case{"link/new", parent + "/link: " + leaves},
                          Case{home() + "/escape", parent + "/" + home() + "/escape: " + leaves}}) {
        Select(parent);
        ScopedDialogAnswers answers{c.name};
        control<QToolButton>("spbNew")->click();
        // None of the places the cases aim at may exist afterwards.
        EXPECT_FALSE(QFileInfo::exists(home() + "/Projects/escape")) << c.name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home() + "/escape")) << c.name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside + "/new")) << c.name.toStdString();
        EXPECT_EQ(DialogAnswers::lastShown().text,
                  "Could not create directory:\r\n" + parent + "/" + c.name + "!\r\n\r\n" + c.failure);
        EXPECT_EQ(tree()->path(), parent);
    }
}

} // namespace
} // namespace vexelto

/*
 * Drives the real directory dialog modally: OnNextModal runs a callback once the dialog is shown,
 * which records what it shows into Seen, works its controls, and ends it with OK, Cancel, a key or
 * closing. The cases cover the start folder, network shares from a faked mount table, OK and
 * Enter, history, the file list and window width, a small work area, links, the root buttons, the
 * default folder button, names that are not UTF-8, and deleting folders from the tree's menu. Each
 * runs in the fixture's own home, with fixed monitors where the geometry matters.
 */
#include "DirDialogFixture.h"

#include "dirdialog/ShellListModel.h"
#include "dirdialog/ShellTreeModel.h"
#include "gui/DialogAnswers.h"
#include "gui/DialogDriver.h"
#include "gui/ScreenMonitors.h"
#include "platform/NativePath.h"
#include "support/IniFile.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>

#include <functional>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexelto {
namespace {

using testing::OnNextModal;
using testing::PressKey;

// What the dialog showed while it was open.
struct Seen {
    // Text of the selected-folder combo box, in the system's delimiters.
    QString box;
    // Path of the tree's selected node; empty on a virtual node such as the network root.
    QString treePath;
    // The tree's root: an rf constant or, for a mounted share, its mount point.
    QString root;
    bool okEnabled = false;
    bool homeVisible = false;
    // True once the box offers a drop-down, which happens only when there is history.
    bool dropDown = false;
    QString title;
};

class ExecuteTest : public testing::DirDialogTest {
protected:
    // The arguments of Execute that a case varies; zip-as-files is always passed as false.
    struct Call {
        QString title = QStringLiteral("Folder with PNG images");
        bool hidden = true;
        bool fileView = true;
        QString homeDir;
    };

    // Executes the dialog; `act` sees it open and ends it.
    bool Run(QString& dir, const Call& call, std::function<void(TShellDirDialog&, Seen&)> act, Seen& seen)
    {
        // Taken before Execute so the callback can check that the first modal widget is this
        // dialog and not some other box.
        TShellDirDialog* d = &dialog();
        // Captures seen by reference so the caller reads it afterwards; act must end the dialog,
        // or Execute would not return.
        OnNextModal([this, d, act, &seen](QWidget* shown) {
            EXPECT_EQ(shown, d) << "another dialog came first";
            seen.box = boxText();
            seen.treePath = tree()->path();
            seen.root = tree()->root();
            seen.okEnabled = control<QPushButton>("btbOK")->isEnabled();
            seen.homeVisible = control<QToolButton>("spbHome")->isVisible();
            seen.dropDown = static_cast<TDirComboBox*>(box())->dropDownVisible();
            seen.title = d->windowTitle();
            act(*d, seen);
        });
        // dir is changed only when the dialog is confirmed; every cancelling case checks it is
        // left as passed.
        return dialog().Execute(call.title, call.hidden, call.fileView, false, call.homeDir, dir);
    }

    bool Run(QString& dir, const Call& call, std::function<void(TShellDirDialog&, Seen&)> act)
    {
        Seen seen;
        return Run(dir, call, std::move(act), seen);
    }

    // Buttons are found by object name, so these two work from any callback.
    static void ClickOk(TShellDirDialog& d, Seen&) { d.findChild<QPushButton*>("btbOK")->click(); }
    static void Cancel(TShellDirDialog& d, Seen&) { d.findChild<QPushButton*>("btbCancel")->click(); }
};

TEST_F(ExecuteTest, OpensAtTheFolderElseTheDefaultElseTheDocuments)
{
    const QString pictures = folder("Pictures");
    const QString work = folder("Work");
    struct Case {
        const char* name;
        QString dir;
        QString homeDir;
        QString expected;
        bool homeVisible;
    };
    // Choice order: an existing dir, else homeDir, else the documents folder; the home button is
    // visible exactly when homeDir is not empty.
    const Case cases[] = {
        {"folder", pictures, work, pictures, true},
        {"folder_with_delimiter", pictures + "/", QString(), pictures, false},
        {"missing_folder", home() + "/gone", work, work, true},
        {"empty_folder", QString(), work, work, true},
        {"nothing", QString(), QString(), documents(), false},
        {"missing_default_too", home() + "/gone", home() + "/gone too", documents(), true},
    };
    for (const Case& c : cases) {
        QString dir = c.dir;
        Seen seen;
        Call call;
        call.homeDir = c.homeDir;
        EXPECT_FALSE(Run(dir, call, Cancel, seen)) << c.name;
        // Cancelling leaves dir exactly as passed, trailing delimiter included.
        EXPECT_EQ(dir, c.dir) << c.name;
        EXPECT_EQ(seen.box, QDir::toNativeSeparators(c.expected)) << c.name;
        EXPECT_EQ(seen.treePath, c.expected) << c.name;
        EXPECT_EQ(seen.root, rfMyComputer) << c.name;
        EXPECT_TRUE(seen.okEnabled) << c.name;
        EXPECT_EQ(seen.homeVisible, c.homeVisible) << c.name;
        EXPECT_EQ(seen.title, QStringLiteral("Folder with PNG images")) << c.name;
    }
}

#ifndef _WIN32 // Windows opens a share by its UNC path: no mount point stands for it
TEST_F(ExecuteTest, NetworkPathOpensBelowTheNetworkRootWhereTheShareIsMounted)
{
    const QString mountPoint = folder("mnt/photos");
    folder("mnt/photos/2024");
    // The fake mount table now lists one cifs share, which is what makes the Network button
    // appear.
    mountNetworkShare("//nas/Photos", mountPoint);
    EXPECT_TRUE(dialog().NetworkOffered());
    EXPECT_FALSE(control<QToolButton>("spbNetwork")->isHidden());

    // The UNC form and the smb URL, in other letter case and with a trailing slash, both resolve
    // to the same mount point.
    for (const QString& path : {QStringLiteral("//NAS/photos/2024"), QStringLiteral("smb://nas/Photos/2024/")}) {
        QString dir = path;
        Seen seen;
        Run(dir, Call{}, ClickOk, seen);
        EXPECT_EQ(seen.root, rfNetwork) << path.toStdString();
        EXPECT_EQ(seen.box, mountPoint + "/2024") << path.toStdString();
        EXPECT_EQ(dir, mountPoint + "/2024/");
    }
    // The network root: one virtual node over the mounted shares, not a folder to confirm.
    QString dir = mountPoint;
    Seen seen;
    // Clicking Network selects the virtual root node: no path, OK disabled, and its first child is
    // the mounted share.
    Run(dir, Call{}, [](TShellDirDialog& d, Seen& s) {
        d.findChild<QToolButton*>("spbNetwork")->click();
        auto* tree = d.findChild<TShellTreeView*>("ShellTreeView");
        s.treePath = tree->path();
        s.okEnabled = d.findChild<QPushButton*>("btbOK")->isEnabled();
        s.box = tree->selectedNode().data().toString();
        const QModelIndex share = tree->model()->index(0, 0, tree->selectedNode());
        s.root = tree->pathOf(share);
        Cancel(d, s);
    }, seen);
    EXPECT_TRUE(seen.treePath.isEmpty());
    EXPECT_FALSE(seen.okEnabled);
    EXPECT_EQ(seen.box, QStringLiteral("Network"));
    EXPECT_EQ(seen.root, mountPoint);
}
#endif

TEST_F(ExecuteTest, NetworkPathWithoutANetworkShareShowsTheErrorThenTheDefault)
{
    const QString work = folder("Work");
    EXPECT_FALSE(dialog().NetworkOffered());
    EXPECT_TRUE(control<QToolButton>("spbNetwork")->isHidden());
    QString error;
    Seen seen;
    // The error box is shown before the dialog itself; the nested OnNextModal then waits for the
    // dialog that follows it.
    OnNextModal([&](QWidget* message) {
        error = message->findChild<QTextEdit*>("Message")->toPlainText();
        message->findChild<QPushButton*>("OK")->click();
        OnNextModal([&](QWidget*) {
            seen.box = boxText();
            seen.root = tree()->root();
            dialog().reject();
        });
    });
    // A UNC path while no share is mounted.
    QString dir = QStringLiteral("//server/share/sub");
    EXPECT_FALSE(dialog().Execute("T", true, true, false, work, dir));
    EXPECT_EQ(error, QStringLiteral("Browsing the network is not supported on this system!"));
    // After the error the dialog opens at the default folder under My Computer.
    EXPECT_EQ(seen.box, QDir::toNativeSeparators(work));
    EXPECT_EQ(seen.root, rfMyComputer);
}

TEST_F(ExecuteTest, OkReturnsTheFolderWithADelimiterAndRemembersItOnce)
{
    const QString data = folder("Data");
    // DATA differs from Data only in letter case; both are created as separate folders.
    const QString upper = folder("DATA");
    Seen first;
    QString dir = data;
    EXPECT_TRUE(Run(dir, Call{}, ClickOk, first));
    EXPECT_EQ(dir, QDir::toNativeSeparators(data + "/"));
    EXPECT_FALSE(first.dropDown);  // no history yet: a plain edit field

    Seen second;
    // Second run with the folder that differs only in case.
    dir = upper;
    EXPECT_TRUE(Run(dir, Call{}, ClickOk, second));
    EXPECT_EQ(dir, QDir::toNativeSeparators(upper + "/"));
    EXPECT_TRUE(second.dropDown);
    ASSERT_EQ(box()->count(), 1);
    // The second folder matches the first without regard to case, so no entry is added and the
    // first spelling is kept.
    EXPECT_EQ(box()->itemText(0), QDir::toNativeSeparators(data));
}

TEST_F(ExecuteTest, CancelEscapeAndClosingLeaveTheFolderAsItWas)
{
    const QString data = folder("Data");
    const std::function<void(TShellDirDialog&, Seen&)> ways[] = {
        Cancel,
        [](TShellDirDialog& d, Seen&) { PressKey(&d, Qt::Key_Escape); },
        [](TShellDirDialog& d, Seen&) { d.close(); },
    };
    for (const auto& way : ways) {
        QString dir = QStringLiteral("/somewhere/else/");
        Call call;
        call.homeDir = data;
        EXPECT_FALSE(Run(dir, call, way));
        EXPECT_EQ(dir, QStringLiteral("/somewhere/else/"));
    }
    // None of the three ways of leaving adds to the history.
    EXPECT_EQ(box()->count(), 0);
}

TEST_F(ExecuteTest, OkFollowsTheTypedTextAndEnterConfirmsEvenAFolderToBeMade)
{
    const QString data = folder("Data");
    const QString other = folder("Other");
    QString dir = data;
    bool okForOther = false;
    bool okForMissing = true;
    const bool confirmed = Run(dir, Call{}, [&](TShellDirDialog& d, Seen&) {
        auto* edit = d.findChild<QComboBox*>("cbxSelectedDir")->lineEdit();
        edit->selectAll();
        // Typed over the selection, so the edit holds exactly the other folder's path.
        QTest::keyClicks(edit, other);
        okForOther = d.findChild<QPushButton*>("btbOK")->isEnabled();
        // Appending makes a path that does not exist yet: OK turns disabled, yet Return still
        // confirms it.
        QTest::keyClicks(edit, QStringLiteral("/new"));
        okForMissing = d.findChild<QPushButton*>("btbOK")->isEnabled();
        PressKey(&d, Qt::Key_Return);
    });
    EXPECT_TRUE(okForOther);
    EXPECT_FALSE(okForMissing);
    EXPECT_TRUE(confirmed);
    // The folder still to be made is returned as typed, with a delimiter.
    EXPECT_EQ(dir, QDir::toNativeSeparators(other + "/new/"));
    EXPECT_EQ(box()->count(), 0);  // only the OK button records a folder

    // Enter while OK is enabled goes through the button.
    dir = data;
    EXPECT_TRUE(Run(dir, Call{}, [](TShellDirDialog& d, Seen&) { PressKey(&d, Qt::Key_Return); }));
    EXPECT_EQ(box()->count(), 1);
}

TEST_F(ExecuteTest, ShowFilesWidensTheWindowByTheFileList)
{
    // Room for both panels at their designed widths.
    const FixedMonitorSource large({{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}});
    ScopedMonitorSource monitors(large);
    const QString data = folder("Data");
    QString dir = data;
    // Widths read while the dialog is open, before and after the files check box is clicked.
    int narrow = 0, leftNarrow = 0, wide = 0, left = 0, right = 0, handle = 0;
    bool listVisible = false;
    Run(dir, Call{}, [&](TShellDirDialog& d, Seen&) {
        auto* splitter = d.findChild<QSplitter*>("Splitter");
        narrow = d.width();
        leftNarrow = d.findChild<QWidget*>("PanelLeft")->width();
        d.findChild<QCheckBox*>("cbxFiles")->click();
        // Lets the resize and layout settle before measuring.
        QApplication::processEvents();
        wide = d.width();
        left = d.findChild<QWidget*>("PanelLeft")->width();
        right = d.findChild<QWidget*>("PanelRight")->width();
        handle = splitter->handleWidth();
        listVisible = d.findChild<QWidget*>("ShellListView")->isVisible();
        d.reject();
    });
    EXPECT_EQ(narrow, leftNarrow);
    EXPECT_TRUE(listVisible);
    EXPECT_EQ(left, leftNarrow);
    // The window grows by the splitter handle and the right panel, while the left panel keeps its
    // width.
    EXPECT_EQ(wide, left + handle + right);
    EXPECT_GT(right, 100);

    // Kept for the next call; a call without the file view hides box and list.
    bool boxVisible = true;
    bool listShown = true;
    Call noFiles;
    noFiles.fileView = false;
    Run(dir, noFiles, [&](TShellDirDialog& d, Seen&) {
        boxVisible = d.findChild<QCheckBox*>("cbxFiles")->isVisible();
        listShown = d.findChild<QWidget*>("PanelRight")->isVisible();
        EXPECT_EQ(d.width(), d.findChild<QWidget*>("PanelLeft")->width());
        d.reject();
    });
    EXPECT_FALSE(boxVisible);
    EXPECT_FALSE(listShown);
    // The check box keeps its checked state into the next call, even while hidden.
    EXPECT_TRUE(control<QCheckBox>("cbxFiles")->isChecked());
}

// A laptop screen at twice the scale: the dialog opens smaller than designed,
// inside the work area, and every control can be brought into view.
TEST_F(ExecuteTest, OnASmallWorkAreaEveryControlCanBeReached)
{
    const QRect area(0, 0, 512, 384);
    const FixedMonitorSource small({{area, area}});
    ScopedMonitorSource monitors(small);
    QString dir = folder("Data");
    Run(dir, Call{}, [&](TShellDirDialog& d, Seen&) {
        // The frame, not the client geometry, so the title bar has to fit as well.
        EXPECT_TRUE(area.contains(d.frameGeometry())) << d.width() << " x " << d.height();
        // Showing the files widens it, still inside the work area.
        d.findChild<QCheckBox*>("cbxFiles")->click();
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(d.frameGeometry())) << d.x() << ", " << d.width() << " x " << d.height();
        for (const char* name : {"spbDesktop", "spbNetwork", "ShellTreeView", "cbxFiles", "spbNew", "cbxSelectedDir",
                                 "btbOK", "btbCancel", "ShellListView"}) {
            auto* widget = d.findChild<QWidget*>(name);
            ASSERT_NE(widget, nullptr) << name;
            // Hidden controls, such as the network button without a share, are left out.
            if (!widget->isHidden()) {
                EXPECT_TRUE(testing::CanBeBroughtIntoView(widget)) << name;
            }
        }
        d.reject();
    });
}

#ifndef _WIN32
// QFile::link makes a shortcut file on Windows, not a link to a folder.
TEST_F(ExecuteTest, ALinkedFolderShowsWhereItLeads)
{
    const QString target = folder("Elsewhere/target");
    const QString parent = folder("Links");
    // A symbolic link inside Links that leads to the target folder.
    ASSERT_TRUE(QFile::link(target, parent + "/link"));
    QString dir = parent;
    Seen seen;
    Run(dir, Call{}, [&](TShellDirDialog& d, Seen& s) {
        auto* tree = d.findChild<TShellTreeView*>("ShellTreeView");
        EXPECT_TRUE(tree->setPath(parent + "/link"));
        s.treePath = tree->path();
        s.box = boxText();
        ClickOk(d, s);
    }, seen);
    EXPECT_EQ(seen.treePath, parent + "/link");  // the tree keeps the link's own path
    // The box shows where the link leads, and OK returns that folder with a delimiter.
    EXPECT_EQ(seen.box, target);
    EXPECT_EQ(dir, target + "/");
}

#ifndef _WIN32 // the roots are the desktop's folders of $HOME and "/" here; Windows takes them from the profile and lists drives
#endif
TEST_F(ExecuteTest, RootButtonsAndOneFolderUp)
{
    const QString data = folder("Data");
    QStringList paths;
    QString dir = data;
    Run(dir, Call{}, [&](TShellDirDialog& d, Seen&) {
        auto* tree = d.findChild<TShellTreeView*>("ShellTreeView");
        const auto click = [&](const char* button) {
            d.findChild<QToolButton*>(button)->click();
            // Each entry is the tree's root and the box text after one click, in click order.
            paths << tree->root() + ":" + boxText();
        };
        click("spbUp");       // a folder: its parent
        click("spbDesktop");  // the XDG desktop as the only top node
        click("spbUp");       // a top node: the whole file system, one level up
        click("spbMyFiles");
        click("spbComputer");
        click("spbUp");       // "/" has nothing above it
        d.reject();
    });
    // Up from a folder stays under My Computer; the desktop and documents buttons make their
    // folder the top node of its own root.
    EXPECT_EQ(paths, QStringList({rfMyComputer + ":" + home(), rfDesktop + ":" + home() + "/Desk",
                                  rfMyComputer + ":" + home(), rfPersonal + ":" + documents(),
                                  rfMyComputer + ":/", rfMyComputer + ":/"}));
}
#endif

#ifndef _WIN32 // a mounted share's folder as the root is Linux's; Windows opens shares by UNC path
TEST_F(ExecuteTest, GoToTheDefaultFolder)
{
    const QString work = folder("Work");
    const QString share = folder("mnt/share");
    mountNetworkShare("//nas/share", share);
    {
        // One confirmed call puts work into the history, so the later check can see it leave.
        ScopedDialogAnswers answers{work};
        QString unused;
        dialog().Execute("T", true, true, false, QString(), unused);
    }
    struct Case {
        QString homeDir;
        QString root;
        QString box;
    };
    // A mount point is shown as the root, as a drive would be. Relative
    // folders of the program stay where they were.
    const QString currentFolder = QDir::currentPath();
    // A plain folder opens under My Computer, while a mount point becomes the tree's root.
    for (const Case& c : {Case{work, rfMyComputer, work}, Case{share, share, share}}) {
        QString dir = documents();
        Seen seen;
        Call call;
        call.homeDir = c.homeDir;
        Run(dir, call, [](TShellDirDialog& d, Seen& s) {
            d.findChild<QToolButton*>("spbHome")->click();
            s.root = d.findChild<TShellTreeView*>("ShellTreeView")->root();
            s.box = d.findChild<QComboBox*>("cbxSelectedDir")->currentText();
            d.reject();
        }, seen);
        EXPECT_EQ(seen.root, c.root);
        EXPECT_EQ(seen.box, c.box);
        // Going to the default folder must not change the process's current folder.
        EXPECT_EQ(QDir::currentPath(), currentFolder);
    }

    // A default folder that has gone: an error, and it leaves the history.
    QString error;
    QString dir = documents();
    Call call;
    call.homeDir = work;
    Run(dir, call, [&](TShellDirDialog& d, Seen&) {
        // Removed while the dialog is open, so the home button finds it gone.
        QDir(work).removeRecursively();
        OnNextModal([&](QWidget* message) {
            error = message->findChild<QTextEdit*>("Message")->toPlainText();
            message->findChild<QPushButton*>("OK")->click();
        });
        d.findChild<QToolButton*>("spbHome")->click();
        d.reject();
    });
    EXPECT_EQ(error, "Directory not found:\n" + work + "!");
    // The vanished folder is dropped from the history.
    EXPECT_EQ(box()->count(), 0);
}
#endif

#ifndef _WIN32
// Names that are not UTF-8 (Latin-1 "café"): the folder has its node and
// its file a row, both shown with a replacement mark; choosing the folder
// gives its exact bytes, and "Definitely" deletes that very folder, not the
// one whose name holds the replacement mark itself.
TEST_F(ExecuteTest, NamesThatAreNotUtf8AreListedChosenAndDeletedByTheirBytes)
{
    // The folders are made by bytes through POSIX calls, so their names never pass through Qt's
    // conversion.
    const std::string base = NativePath(folder("names"));
    const std::string latin1 = base + "/caf\xE9";
    const std::string lookalike = base + "/caf\xEF\xBF\xBD"; // "caf\uFFFD", as UTF-8
    for (const std::string& made : {latin1, lookalike})
        ASSERT_EQ(::mkdir(made.c_str(), 0755), 0);
    const std::string png = latin1 + "/caf\xE9.png";
    const int file = ::open(png.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    // The shown form: the readable base plus the replacement mark.
    const QString shown = DisplayPath(base) + QStringLiteral("/caf\uFFFD");

    // ExactText carries the bytes into a QString; ExactBytes on the result later gives the same
    // bytes back.
    QString dir = ExactText(latin1);
    EXPECT_TRUE(Run(dir, Call{}, [&](TShellDirDialog& d, Seen& seen) {
        TShellTreeModel* model = tree()->shellModel();
        const QModelIndex node = model->indexOfFolder(ExactText(latin1));
        if (!node.isValid()) {
            ADD_FAILURE() << "no node";
            d.reject();
            return;
        }
        EXPECT_EQ(node.data().toString(), QStringLiteral("caf\uFFFD"));
        EXPECT_EQ(tree()->path(), ExactText(latin1));
        EXPECT_EQ(seen.box, shown);
        EXPECT_TRUE(seen.okEnabled);
        // Both folders must be read before counting; pendingReads reaching zero means that reading
        // has finished.
        model->fetchMore(node.parent());
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->pendingReads() == 0; }));
        EXPECT_EQ(model->rowCount(node.parent()), 2); // each a node of its own

        control<QCheckBox>("cbxFiles")->setChecked(true);
        QAbstractItemModel* files = control<TShellListView>("ShellListView")->model();
        EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount() == 1; }));
        EXPECT_EQ(files->index(0, 0).data().toString(), QStringLiteral("caf\uFFFD.png"));
        // The row's exact path converts back to the file's very bytes.
        EXPECT_EQ(ExactBytes(files->index(0, 0).data(TShellListModel::ExactPathRole).toString()), png);
        ClickOk(d, seen);
    }));
    EXPECT_EQ(ExactBytes(dir), latin1 + "/");
    // The history entry is the shown form, not the exact one.
    EXPECT_EQ(box()->itemText(0), shown);

    tree()->setRoot(rfMyComputer);
    ASSERT_TRUE(tree()->setPath(ExactText(latin1)));
    // Answer 0 is "Definitely", as the delete test below lists.
    ScopedDialogAnswers definitely{0};
    control<QAction>("itmDelete")->trigger();
    EXPECT_EQ(DialogAnswers::shown().value(0).text, "Delete \"" + shown + "\"");
    EXPECT_EQ(DialogAnswers::shown().value(1).text, QStringLiteral("1 directories with 1 files deleted!"));
    // Only the folder with those exact bytes is gone; the lookalike whose name holds the mark is
    // still there.
    EXPECT_NE(::access(latin1.c_str(), F_OK), 0);
    EXPECT_EQ(::access(lookalike.c_str(), F_OK), 0);
}
#endif

// After a folder command the box follows what the user clicks in the tree.
TEST_F(ExecuteTest, TheBoxFollowsClicksAfterADelete)
{
    const QString a = folder("Projects/a");
    const QString b = folder("Projects/b");
    folder("Projects/b/keep");
    for (const int answer : {0, 1}) {  // "Definitely", "To recycle bin"
        QString dir = b;
        QStringList seen;
        Run(dir, Call{}, [&](TShellDirDialog& d, Seen&) {
            auto* tree = d.findChild<TShellTreeView*>("ShellTreeView");
            // Once b has been read: a reading begun before x2 is made would drop it again.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                TShellTreeModel* model = tree->shellModel();
                return model->rowCount(model->indexOfFolder(b)) == 1 && model->pendingReads() == 0;
            }));
            // Scrolls the node into view first, so the centre of its rect is a point on the
            // viewport.
            const auto pointOf = [&](const QString& path) {
                const QModelIndex node = tree->shellModel()->indexOfFolder(path);
                tree->scrollTo(node);
                return tree->visualRect(node).center();
            };
            const auto click = [&](const QString& path) {
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pointOf(path));
                seen << boxText() + (d.findChild<QPushButton*>("btbOK")->isEnabled() ? " OK" : " no OK");
            };
            {
                // The name prompt for the new folder is answered with x2; the box then shows b/x2.
                ScopedDialogAnswers name{QStringLiteral("x2")};
                d.findChild<QToolButton*>("spbNew")->click();
                seen << boxText();
            }
            {
                // A right click on it through the window, then "Delete folder" in the menu.
                ScopedDialogAnswers deletion{answer};
                // The right click goes to the window, at the node's point mapped from the viewport
                // to the dialog.
                QTest::mouseClick(d.windowHandle(), Qt::RightButton, {},
                                  tree->viewport()->mapTo(&d, pointOf(b + "/x2")));
                auto* menu = d.findChild<QMenu*>("PopupMenu");
                // The menu appears through the event loop, hence the wait before reading its
                // geometry.
                EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
                const QRect item = menu->actionGeometry(d.findChild<QAction*>("itmDelete"));
                QTest::mouseClick(menu, Qt::LeftButton, {}, item.center());
                // The first recorded box is the deletion question; then the box text after the
                // delete.
                seen << DialogAnswers::shown().value(0).text << boxText();
            }
            click(a);
            click(b);
            d.reject();
        });
        // Both answers remove x2.
        EXPECT_FALSE(QFileInfo::exists(b + "/x2"));
        // The box and the message show the system's delimiters.
        const auto shown = [](const QString& path) { return QDir::toNativeSeparators(path); };
        // The new folder, the question, b again after the delete, then a and b, each with OK
        // enabled when clicked.
        const QStringList expected{shown(b + "/x2"), "Delete \"" + shown(b + "/x2") + "\"", shown(b),
                                   shown(a) + " OK", shown(b) + " OK"};
        EXPECT_EQ(seen.join('\n').toStdString(), expected.join('\n').toStdString());
    }
}

} // namespace
} // namespace vexelto

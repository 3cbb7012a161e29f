#include "DirDialogFixture.h"

#include "dirdialog/ShellListModel.h"
#include "dirdialog/ShellTreeModel.h"
#include "gui/DialogAnswers.h"
#include "platform/NativePath.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vexelto {
namespace {

// Collects what QAbstractItemModelTester reports, so that a broken model
// fails the test instead of ending the process.
class ModelWarnings {
public:
    ModelWarnings() { previous_ = qInstallMessageHandler(&ModelWarnings::Collect); }
    ~ModelWarnings() { qInstallMessageHandler(previous_); }
    static QStringList& All()
    {
        static QStringList warnings;
        return warnings;
    }

private:
    static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtDebugMsg && QByteArray(context.category ? context.category : "").contains("modeltest"))
            All() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

class ShellTreeModelTest : public testing::DirDialogTest {
protected:
    static void WaitForReadings(const TShellTreeModel& model)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.pendingReads() == 0; }, 10000)) << model.pendingReads();
    }

    static QStringList Names(const TShellTreeModel& model, const QModelIndex& parent)
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(parent); ++row)
            names << model.index(row, 0, parent).data().toString();
        return names;
    }
};

#ifndef _WIN32 // "/" as the root, and Linux's collation (Windows' sorts ".hidden" after "beta")
TEST_F(ShellTreeModelTest, StaysConsistentWhileFoldersAreReadMadeAndRemoved)
{
    ModelWarnings warnings;
    ModelWarnings::All().clear();
    const QString shareA = folder("net/a");
    const QString shareB = folder("net/b");
    folder("net/a/one/two");
    folder("net/b/three");
    for (const char* name : {"Zero", "alpha", "10", "9", ".hidden"})
        folder(QStringLiteral("net/a/") + name);
    TShellTreeModel model;
    // It reads every folder it meets: not to be let loose on "/".
    auto tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    model.setTops({{shareA, "//nas/a (" + shareA + ")"}, {shareB, {}}, {home() + "/missing", {}}, {shareA + "/one", {}}},
                  "Network");
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex network = model.index(0, 0);
    EXPECT_TRUE(model.isVirtual(network));
    EXPECT_EQ(network.data().toString(), QStringLiteral("Network"));
    ASSERT_EQ(model.rowCount(network), 2); // the missing folder and the one below a top are left out
    const QModelIndex a = model.index(0, 0, network);
    EXPECT_EQ(a.data().toString(), "//nas/a (" + shareA + ")");
    EXPECT_EQ(model.folderPath(a), shareA);
    EXPECT_EQ(model.parent(a), network);

    // Read when asked, in a file manager's order: numbers by their value,
    // letter case aside, dot folders only when asked for.
    model.fetchMore(a);
    WaitForReadings(model);
    EXPECT_EQ(Names(model, a), QStringList({"9", "10", "alpha", "one", "Zero"}));
    const QModelIndex one = model.index(3, 0, a);
    EXPECT_EQ(model.folderPath(one), shareA + "/one");
    // A folder asked for by its path has its node before its parent is read.
    EXPECT_EQ(model.indexOfFolder(shareA + "/one/two").parent(), one);
    EXPECT_FALSE(model.indexOfFolder(home()).isValid()); // above the tops
    EXPECT_FALSE(model.indexOfFolder(shareA + "/gone").isValid());
    EXPECT_TRUE(model.indexOfFolder(shareA + "/.hidden").isValid());

    // The file system is not watched: a change shows once the folder is read
    // again, and what is known below a folder that stays is kept.
    QDir(shareA + "/alpha").removeRecursively();
    QDir().mkpath(shareA + "/beta");
    model.refresh(a);
    WaitForReadings(model);
    EXPECT_EQ(Names(model, a), QStringList({".hidden", "9", "10", "beta", "one", "Zero"}));
    EXPECT_EQ(Names(model, model.indexOfFolder(shareA + "/one")), QStringList({"two"}));

    model.setShowHidden(true);
    model.fetchMore(model.indexOfFolder(shareA));
    WaitForReadings(model);
    EXPECT_EQ(Names(model, model.indexOfFolder(shareA)), QStringList({".hidden", "9", "10", "beta", "one", "Zero"}));
    EXPECT_TRUE(ModelWarnings::All().isEmpty()) << ModelWarnings::All().join('\n').toStdString();

    tester.reset();
    model.setTops({{"/", {}}});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.isVirtual(model.index(0, 0)));
    EXPECT_EQ(model.folderPath(model.index(0, 0)), QStringLiteral("/"));
    EXPECT_EQ(model.folderPath(model.indexOfFolder(shareA + "/one")), shareA + "/one");
}
#endif

// Renaming in the file list: the file is found by its bytes, and another
// file of the new name is never replaced.
#ifndef _WIN32
// Names as bytes that are not UTF-8 exist on Linux only.
TEST_F(ShellTreeModelTest, TheFileListRenamesByTheBytesAndNeverOverAnotherFile)
{
    const std::string base = NativePath(folder("names"));
    for (const std::string name : {"caf\xE9.png", "taken.png"}) {
        const int file = ::open((base + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    TShellListModel list;
    list.setFolder(base);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isReading(); }));
    ASSERT_EQ(list.rowCount(), 2);
    const QModelIndex latin1 = list.index(0, TShellListModel::Name);
    EXPECT_EQ(latin1.data().toString(), QStringLiteral("caf\uFFFD.png"));

    ScopedDialogAnswers answers;
    EXPECT_FALSE(list.setData(latin1, QStringLiteral("taken.png")));
    EXPECT_EQ(DialogAnswers::lastShown().text, QStringLiteral("caf\uFFFD.png cannot be renamed to taken.png:\r\nFile exists"));
    EXPECT_TRUE(list.setData(latin1, QStringLiteral("renamed.png")));
    EXPECT_EQ(::access((base + "/renamed.png").c_str(), F_OK), 0);
    EXPECT_NE(::access((base + "/caf\xE9.png").c_str(), F_OK), 0);
    EXPECT_EQ(ExactBytes(latin1.data(TShellListModel::ExactPathRole).toString()), base + "/renamed.png");
}

#endif
} // namespace
} // namespace vexelto

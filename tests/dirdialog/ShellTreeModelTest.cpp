#include "DirDialogFixture.h"

#include "dirdialog/ShellTreeModel.h"

#include <QAbstractItemModelTester>
#include <QFileSystemModel>
#include <QTest>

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

class ShellTreeModelTest : public testing::DirDialogTest {};

TEST_F(ShellTreeModelTest, StaysConsistentWhileFoldersAreReadMadeAndRemoved)
{
    ModelWarnings warnings;
    ModelWarnings::All().clear();
    const QString shareA = folder("net/a");
    const QString shareB = folder("net/b");
    folder("net/a/one/two");
    folder("net/b/three");
    QFileSystemModel files;
    files.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    files.setRootPath("/");
    TShellTreeModel model(&files);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    model.setTops({{shareA, "//nas/a (" + shareA + ")"}, {shareB, {}}, {home() + "/missing", {}}},
                  "Network");
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex network = model.index(0, 0);
    EXPECT_TRUE(model.isVirtual(network));
    EXPECT_EQ(network.data().toString(), QStringLiteral("Network"));
    ASSERT_EQ(model.rowCount(network), 2);  // the missing folder is left out
    const QModelIndex a = model.index(0, 0, network);
    EXPECT_EQ(a.data().toString(), "//nas/a (" + shareA + ")");
    EXPECT_EQ(model.folderPath(a), shareA);
    EXPECT_EQ(model.parent(a), network);

    // Reading, sorting and changes on disk arrive through the file-system model.
    model.fetchMore(a);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount(a) == 1; }, 10000)) << model.rowCount(a);
    const QModelIndex one = model.index(0, 0, a);
    EXPECT_EQ(model.folderPath(one), shareA + "/one");
    EXPECT_EQ(model.indexOfFolder(shareA + "/one/two").parent(), one);
    EXPECT_FALSE(model.indexOfFolder(home()).isValid());  // above the tops
    QDir().mkpath(shareA + "/zero");
    QDir().mkpath(shareA + "/alpha");
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount(a) == 3; }, 10000)) << model.rowCount(a);
    QDir(shareA + "/alpha").removeRecursively();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount(a) == 2; }, 10000)) << model.rowCount(a);

    // A top folder that goes away leaves the tree (once its parent is watched).
    const QModelIndex net = files.index(home() + "/net");
    files.fetchMore(net);
    EXPECT_TRUE(QTest::qWaitFor([&] { return files.rowCount(net) == 2; }, 10000));
    QDir(shareB).removeRecursively();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount(model.index(0, 0)) == 1; }, 10000)) << model.rowCount(model.index(0, 0));

    model.setTops({{"/", {}}});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.isVirtual(model.index(0, 0)));
    EXPECT_EQ(model.folderPath(model.index(0, 0)), QStringLiteral("/"));
    EXPECT_EQ(model.folderPath(model.indexOfFolder(shareA + "/one")), shareA + "/one");
    EXPECT_TRUE(ModelWarnings::All().isEmpty()) << ModelWarnings::All().join('\n').toStdString();
}

} // namespace
} // namespace vexelto

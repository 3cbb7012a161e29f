// The file views in German, whatever the system's locale: sizes, types and
// dates in the folder dialog's file list and in the PNG file picker, and Qt's
// own texts there.

#include "MainWindowFixture.h"

#include "app/Choosers.h"
#include "dirdialog/ShellListModel.h"
#include "dirdialog/ShellViews.h"

#include <QAbstractProxyModel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>

#include <functional>

namespace {

// Size, Type and Date Modified of a file as the view shows them, once the
// view's model has read them.
QStringList ShownColumns(const std::function<QModelIndex(int column)>& cell)
{
    QStringList texts;
    WaitUntil([&] {
        texts.clear();
        for (int column = 1; column <= 3; ++column)
            texts << cell(column).data().toString();
        return !texts.contains(QString());
    });
    return texts;
}

QStringList ShownColumns(const QAbstractProxyModel& shown, const QFileSystemModel& files, const QString& path)
{
    return ShownColumns([&](int column) { return shown.mapFromSource(files.index(path, column)); });
}

QStringList ShownColumns(const QAbstractItemModel& list, const QString& path)
{
    return ShownColumns([&](int column) {
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.index(row, 0).data(TShellListModel::ExactPathRole).toString() == path)
                return list.index(row, column);
        return QModelIndex();
    });
}

class GermanFileViews : public MainWindow {
protected:
    ScopedLanguage german{"de"};
    QString small = WriteDated("small.png", 30);
    QString larger = WriteDated("larger.png", 1536);

    QString WriteDated(const QString& name, int bytes)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        QByteArray png = PngBytes(image);
        png.append(QByteArray(qMax(0, bytes - int(png.size())), '\0')); // after IEND: still a PNG file
        const QString path = dir.write("art/" + name, png.left(bytes));
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime(QDate(2026, 12, 17), QTime(10, 5)), QFileDevice::FileModificationTime);
        return path;
    }

    template <typename... Model>
    void ExpectGerman(const Model&... shown)
    {
        EXPECT_EQ(ShownColumns(shown..., small), QStringList({"30 Bytes", "PNG-Bild", "17.12.26 10:05"}));
        EXPECT_EQ(ShownColumns(shown..., larger).first(), QStringLiteral("1,50 KiB"));
    }
};

TEST_F(GermanFileViews, TheFolderDialogsFileList)
{
    TShellListView list;
    list.setFolder(dir.file("art"));
    list.show();
    ExpectGerman(*list.model());
}

TEST_F(GermanFileViews, ThePngFilePicker)
{
    const auto dialog = MakePngFileDialog(nullptr, "Select PNG images", dir.file("art"), "PNG images|*.png", 0x808080);
    dialog->show();
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    ExpectGerman(*dialog->proxyModel(), *files);
    // Qt's own texts, from Qt's German catalogue.
    EXPECT_EQ(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
              QStringLiteral("Abbrechen"));
}

} // namespace

/*
 * Checks the dialog's Execute through the DialogAnswers seam, which answers in place of showing
 * the window. Queued answers give a folder or cancel, and every call is recorded with its kind,
 * title, start text and options. Chosen folders join the history combo box once each, without
 * regard to letter case.
 */
#include "dirdialog/ShellDirDlg.h"

#include "gui/DialogAnswers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QComboBox>

namespace vexelto {
namespace {

TEST(ShellDirDialogSeam, RecordsTheCallAndAnswersWithAFolderOrCancel)
{
    TShellDirDialog dialog;
    // After the folder come two answers that cancel, an empty QVariant and false; the fourth call
    // finds the queue empty.
    ScopedDialogAnswers answers{QStringLiteral("/srv/pictures"), QVariant(), false};

    QString dir = QStringLiteral("/start");
    EXPECT_TRUE(dialog.Execute("Folder with PNG images", true, true, false, "/home/me", dir));
    // The chosen folder comes back with a trailing delimiter, in the system's form.
    EXPECT_EQ(dir, QDir::toNativeSeparators("/srv/pictures/"));

    for (int cancel = 0; cancel < 3; ++cancel) {
        QString unchanged = QStringLiteral("/kept");
        EXPECT_FALSE(dialog.Execute("Again", false, false, true, QString(), unchanged)) << cancel;
        EXPECT_EQ(unchanged, QStringLiteral("/kept")) << cancel;
    }

    const QList<ShownDialog>& shown = DialogAnswers::shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].kind, QStringLiteral("directory"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Folder with PNG images"));
    // The recorded text is the dir passed in, not the home folder.
    EXPECT_EQ(shown[0].text, QStringLiteral("/start"));
    EXPECT_EQ(shown[0].details.value("hidden"), QVariant(true));
    EXPECT_EQ(shown[0].details.value("fileView"), QVariant(true));
    EXPECT_EQ(shown[0].details.value("zipAsFiles"), QVariant(false));
    EXPECT_EQ(shown[0].details.value("homeDir"), QVariant(QStringLiteral("/home/me")));
    EXPECT_EQ(shown[1].details.value("zipAsFiles"), QVariant(true));
    EXPECT_FALSE(shown[3].answered);  // nothing queued: Cancel

    // The chosen folder joins the history, once whatever its letter case.
    ScopedDialogAnswers more{QStringLiteral("/SRV/Pictures"), QStringLiteral("/srv/other")};
    QString again;
    dialog.Execute("T", true, true, false, QString(), again);
    dialog.Execute("T", true, true, false, QString(), again);
    const auto* box = dialog.findChild<QComboBox*>("cbxSelectedDir");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    // /SRV/Pictures matched the earlier entry, so the first spelling stays and only /srv/other is
    // new.
    EXPECT_EQ(box->itemText(0), QDir::toNativeSeparators("/srv/pictures"));
    EXPECT_EQ(box->itemText(1), QDir::toNativeSeparators("/srv/other"));
}

} // namespace
} // namespace vexelto

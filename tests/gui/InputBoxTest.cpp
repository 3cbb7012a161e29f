/*
 * Checks the text input dialog in three ways. The first goes through the answer seam, which
 * returns queued values and records what would have been shown. The second drives a real modal
 * dialog with keys, and the third measures its width against a fixed monitor. The value passed in
 * changes only when the dialog is accepted.
 */
#include "gui/InputBox.h"

#include "DialogDriver.h"
#include "gui/DialogAnswers.h"
#include "gui/ScreenMonitors.h"

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>

namespace vexelto {
namespace {

TEST(InputQueryTest, AnswersThroughTheSeam)
{
    // The first call gets a/b. The empty QVariant makes the second call act as a cancelled dialog,
    // so value keeps a/b.
    ScopedDialogAnswers answers{QStringLiteral("a/b"), QVariant()};
    QString value = QStringLiteral("start");
    EXPECT_TRUE(InputQuery("/home/me", "New subdirectory:", value));
    EXPECT_EQ(value, QStringLiteral("a/b"));
    EXPECT_FALSE(InputQuery("/home/me", "New subdirectory:", value));
    EXPECT_EQ(value, QStringLiteral("a/b"));

    const ShownDialog first = DialogAnswers::shown().first();
    EXPECT_EQ(first.kind, QStringLiteral("input"));
    EXPECT_EQ(first.title, QStringLiteral("/home/me"));
    EXPECT_EQ(first.text, QStringLiteral("New subdirectory:"));
    // The record keeps the value the dialog would have opened with, not the answer given.
    EXPECT_EQ(first.details.value("value"), QVariant(QStringLiteral("start")));
}

TEST(InputQueryTest, ReturnsWhatIsTypedOrNothingOnEscape)
{
    testing::OnNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Caption"));
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("old"));
        edit->setText(QStringLiteral("typed"));
        testing::PressKey(dialog, Qt::Key_Return);
    });
    QString value = QStringLiteral("old");
    EXPECT_TRUE(InputQuery("Caption", "Prompt", value));
    EXPECT_EQ(value, QStringLiteral("typed"));

    testing::OnNextModal([](QWidget* dialog) { testing::PressKey(dialog, Qt::Key_Escape); });
    EXPECT_FALSE(InputQuery("Caption", "Prompt", value));
    EXPECT_EQ(value, QStringLiteral("typed"));
    // Both dialogs are gone once they close, so none is left behind as a hidden window.
    EXPECT_EQ(testing::LiveTopLevels<QInputDialog>(), 0);
}

TEST(InputQueryTest, IsAsWideAsItsCaptionWithinTheWorkArea)
{
    // One monitor of 1024 × 768 whose work area ends 40 pixels above the bottom.
    const FixedMonitorSource monitor({{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728)}});
    ScopedMonitorSource scoped(monitor);
    const QRect workArea(0, 0, 1024, 728);
    const QString path = QStringLiteral("/tmp/home/pictures/holiday 2026/scanned pages/big");
    const QString endless(400, QLatin1Char('W'));
    for (const QString& caption : {path, endless}) {
        bool checked = false;
        testing::OnNextModal([&](QWidget* dialog) {
            QFont bold = dialog->font();
            bold.setBold(true);
            const int captionWidth = QFontMetrics(bold).horizontalAdvance(caption);
            // The dialog is as wide as the caption in bold but at most the work area less 40
            // pixels; the caption of 400 W reaches that cap.
            EXPECT_GE(dialog->width(), qMin(captionWidth, workArea.width() - 40));
            EXPECT_TRUE(workArea.contains(dialog->frameGeometry())) << dialog->width();
            EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            checked = true;
            testing::PressKey(dialog, Qt::Key_Escape);
        });
        QString value;
        EXPECT_FALSE(InputQuery(caption, "New subdirectory:", value));
        EXPECT_TRUE(checked);
    }
}

} // namespace
} // namespace vexelto

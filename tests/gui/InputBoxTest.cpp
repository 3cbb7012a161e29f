#include "gui/InputBox.h"

#include "DialogDriver.h"
#include "gui/DialogAnswers.h"

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>

namespace vexelto {
namespace {

TEST(InputQueryTest, AnswersThroughTheSeam)
{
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
    EXPECT_EQ(testing::LiveTopLevels<QInputDialog>(), 0);
}

} // namespace
} // namespace vexelto

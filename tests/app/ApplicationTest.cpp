/*
 * Checks that an exception thrown inside a handler run through RunHandler is caught there and
 * passed to the general error reporter, and that the program and its window can go on.
 */
#include "app/VexeltoApplication.h"
#include "app/VexeltoMain.h"
#include "gui/DialogAnswers.h"
#include "gui/HandlerBoundary.h"
#include "gui/MessageDialogs.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace vexelto;

namespace {

// Collects every reported message while it lives. On destruction it removes its reporter, so later
// tests see the default one.
struct ReporterCapture {
    QStringList seen;
    ReporterCapture()
    {
        SetGeneralErrorReporter([this](const QString& m) { seen << m; });
    }
    ~ReporterCapture() { SetGeneralErrorReporter({}); }
};

} // namespace

// An exception that reached Qt's dispatch would be logged as a critical
// message, which fails the test (AppTestMain).
TEST(Application, ErrorFromAHandlerIsReportedAtItsOwnBoundaryAndTheProgramRunsOn)
{
    ReporterCapture capture;
    QPushButton button(QStringLiteral("Convert"));
    int presses = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, [&] {
        RunHandler([&] {
            // Only the first press throws; the second must run normally.
            if (++presses == 1)
                throw std::runtime_error("disk on fire");
        });
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The report carries the exception's what() text exactly.
    ASSERT_EQ(capture.seen, QStringList{QStringLiteral("disk on fire")});

    // The next event reaches the same widget normally.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(capture.seen.size(), 1);
}

TEST(Application, TheWindowsHandlersCatchTheirOwnErrors)
{
    TempDir dir;
    // Settings and home point into the temporary folder, so the window reads no real settings.
    ScopedEnv config("XDG_CONFIG_HOME", dir.mkdir("config").toLocal8Bit());
    ScopedEnv home("HOME", dir.mkdir("home").toLocal8Bit());
    ScopedDialogAnswers answers{mrYes};
    ReporterCapture capture;
    TMainForm form;
    form.show();
    // "Yes, create it" for an empty BMP folder: the path helpers throw.
    form.edtImgDir->setEditText(dir.mkdir("art"));
    form.edtImgFiles->setEditText(QStringLiteral("*.png"));
    form.edtBmpDir->setEditText(QString());
    QTest::mouseClick(form.bbConvert, Qt::LeftButton);
    // There is one report, and the window leaves its running state with the button text restored.
    ASSERT_EQ(capture.seen.size(), 1);
    EXPECT_TRUE(capture.seen.first().contains(QStringLiteral("Unable to create directory")))
        << capture.seen.first().toStdString();
    EXPECT_FALSE(form.isRunning());
    EXPECT_EQ(form.bbConvert->text(), QStringLiteral("Convert"));
}

// No capture is installed here, so the default reporter shows an error dialog, which is answered
// with Ok.
TEST(Application, DefaultErrorReporterShowsErrorDialog)
{
    ScopedDialogAnswers answers{mrOk};
    ShowGeneralError(QStringLiteral("Unable to write to x.ini"));
    ASSERT_EQ(DialogAnswers::shown().size(), 1);
    EXPECT_EQ(DialogAnswers::lastShown().type, mtError);
    EXPECT_EQ(DialogAnswers::lastShown().text, QStringLiteral("Unable to write to x.ini"));
}

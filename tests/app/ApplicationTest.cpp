#include "app/VexeltoApplication.h"
#include "gui/DialogAnswers.h"
#include "gui/MessageDialogs.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <stdexcept>

using namespace vexelto;

namespace {

class ThrowingButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        if (++presses == 1)
            throw std::runtime_error("disk on fire");
    }
};

struct ReporterCapture {
    QStringList seen;
    ReporterCapture()
    {
        VexeltoApplication::setErrorReporter([this](const QString& m) { seen << m; });
    }
    ~ReporterCapture() { VexeltoApplication::setErrorReporter({}); }
};

} // namespace

TEST(Application, ErrorFromEventHandlerIsReportedAndProgramRunsOn)
{
    ReporterCapture capture;
    ThrowingButton button(QStringLiteral("Convert"));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(capture.seen, QStringList{QStringLiteral("disk on fire")});

    // The next event reaches the same widget normally.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.presses, 2);
    EXPECT_EQ(capture.seen.size(), 1);
}

TEST(Application, DefaultErrorReporterShowsErrorDialog)
{
    ScopedDialogAnswers answers{mrOk};
    VexeltoApplication::reportError(QStringLiteral("Unable to write to x.ini"));
    ASSERT_EQ(DialogAnswers::shown().size(), 1);
    EXPECT_EQ(DialogAnswers::lastShown().type, mtError);
    EXPECT_EQ(DialogAnswers::lastShown().text, QStringLiteral("Unable to write to x.ini"));
}

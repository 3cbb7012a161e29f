/*
 * Opens the confirm, error and option-selection dialogs one after another so a person can look at
 * them on a display. Each dialog call blocks until its dialog closes, so a timer set just before
 * the call closes whatever modal widget is active when the timer fires.
 */
#include "support/MessageDialogs.h"
#include "support/SelectDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace vexelto {
namespace {

// Shows the dialogs on a real display for a person (or a screenshot) to look
// at: VEXELTO_SHOW_DIALOGS=<seconds per dialog>. Skipped otherwise.
TEST(DialogsShowcase, ShowsTheDialogsOnScreen)
{
    // An unset or non-numeric variable reads as 0, which skips the test.
    const int seconds = qEnvironmentVariableIntValue("VEXELTO_SHOW_DIALOGS");
    if (seconds <= 0)
        GTEST_SKIP() << "set VEXELTO_SHOW_DIALOGS=<seconds> to look at the dialogs";

    // Must run before each dialog call, because singleShot fires only once. The timer fires inside
    // the modal dialog's own event loop.
    const auto closeSoon = [seconds] {
        QTimer::singleShot(seconds * 1000, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
    };
    closeSoon();
    ConfirmDialog(QStringLiteral("Vexelto"),
                  QStringLiteral("BMP directory: \r\n /home/user/Pictures/bmp \r\ndoes not exist - Create?"));
    closeSoon();
    SelectOption(QStringLiteral("Delete directory"), QStringLiteral("Delete \"/home/user/Pictures/old\""),
                 mtConfirmation, fsBold, {QStringLiteral("Definitely"), QStringLiteral("To recycle bin")},
                 QString(), 0, -1, QString());
    closeSoon();
    ErrorDialog(QStringLiteral("Could not create directory:\r\n/root/forbidden!"));
    closeSoon();
    SelectOption(QStringLiteral("Choose"), QStringLiteral("Several choices\r\nwith an option"), mtWarning, 0,
                 {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")},
                 QStringLiteral("Apply to all"), 0, 257, QString());
    // Reaching this line means all four dialogs were closed. None of their results is checked.
    SUCCEED();
}

} // namespace
} // namespace vexelto

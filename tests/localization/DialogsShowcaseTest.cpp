/*
 * Shows four message dialogs one after another on a real display, in the chosen language, so a
 * person or a screenshot can check them; each dialog closes itself after the given number of
 * seconds. The test has no assertion of its own: it passes once every dialog has been shown and
 * closed.
 */
#include "localization/Translation.h"
#include "support/MessageDialogs.h"
#include "support/SelectDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace vexelto {
namespace {

// Shows the dialogs on a real display for a person (or a screenshot) to look
// at: VEXELTO_SHOW_DIALOGS=<seconds per dialog>, in the language of
// VEXELTO_SHOW_LANGUAGE (default English). Skipped otherwise.
TEST(DialogsShowcase, ShowsTheDialogsOnScreen)
{
    const int seconds = qEnvironmentVariableIntValue("VEXELTO_SHOW_DIALOGS");
    if (seconds <= 0)
        GTEST_SKIP() << "set VEXELTO_SHOW_DIALOGS=<seconds> to look at the dialogs";

    AddResourceStringDomain(QStringLiteral("formkit"));
    AddResourceStringDomain(QStringLiteral("units"));
    UseLanguage(qEnvironmentVariable("VEXELTO_SHOW_LANGUAGE", QStringLiteral("en")));
    // Replaces every %s in the translated text, because the catalogue texts keep the C-style
    // placeholder.
    const auto fill = [](QString text, const QString& value) { return text.replace(QStringLiteral("%s"), value); };
    // Arms a timer before each dialog call so that it fires while that dialog is open and closes
    // whatever modal widget is active then. With VEXELTO_SHOW_DIALOGS=3 the timer waits 3000 ms.
    const auto closeSoon = [seconds] {
        QTimer::singleShot(seconds * 1000, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
    };
    closeSoon();
    ConfirmDialog(_("Vexelto"), fill(_("BMP directory: \r\n %s \r\ndoes not exist - Create?"),
                                     QStringLiteral("/home/user/Pictures/bmp")));
    closeSoon();
    SelectOption(dgettext("dialogs", "Delete directory"),
                 fill(dgettext("dialogs", "Delete \"%s\""), QStringLiteral("/home/user/Pictures/old")),
                 mtConfirmation, fsBold, {dgettext("dialogs", "Definitely"), dgettext("dialogs", "To recycle bin")},
                 QString(), 0, -1, QString());
    closeSoon();
    ErrorDialog(fill(dgettext("dialogs", "Could not create directory:\r\n%s!"), QStringLiteral("/root/forbidden")));
    closeSoon();
    SelectOption(QStringLiteral("Choose"), QStringLiteral("Several choices\r\nwith an option"), mtWarning, 0,
                 {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")},
                 QStringLiteral("Apply to all"), 0, 257, QString());
    SUCCEED();
}

} // namespace
} // namespace vexelto
